#pragma once

#include <string>
#include <vector>

#include "kit/base/WeakPtr.h"
#include "kit/services/MapPoiInfo.h"

namespace kit {

class MapGeoCodeSearch;

struct MapReverseGeoCodeOption {
  LocationCoordinate2D reverseGeoPoint;  // BD-09
};

// The address of a geocoded point, as far as it is known (empty parts are unknown).
struct MapAddressComponent {
  std::string city;
  std::string district;
  std::string streetName;
  std::string streetNumber;

  friend bool operator==(const MapAddressComponent&, const MapAddressComponent&) = default;
};

struct MapReverseGeoCodeResult {
  std::vector<MapPoiInfo> poiList;  // the places near the point, the nearest first
  MapAddressComponent addressDetail;
  LocationCoordinate2D location;  // the geocoded point, BD-09
};

// Hears the answers of a geocoder, on the main thread.
class MapGeoCodeSearchDelegate {
 public:
  // errorCode 0 is success; otherwise the result is empty.
  virtual void onGetReverseGeoCodeResult(MapGeoCodeSearch& /*searcher*/, const MapReverseGeoCodeResult& /*result*/,
                                         int /*errorCode*/) {}

 protected:
  ~MapGeoCodeSearchDelegate() = default;
};

// A reverse geocoder of the map component (MapComponent::createGeoCodeSearch).
// Each search that starts is answered once, later, on the main loop, to the
// delegate of that moment; an answer finding no delegate, or a geocoder that
// is gone, is dropped. Main thread only.
//
//   geoSearch_ = kit::MapComponent::current().createGeoCodeSearch();
//   geoSearch_->setDelegate(weakFactory_.weakPtr());
//   if (!geoSearch_->reverseGeoCode({point})) ...  // not started: no answer comes
class MapGeoCodeSearch {
 public:
  virtual ~MapGeoCodeSearch();
  MapGeoCodeSearch(const MapGeoCodeSearch&) = delete;
  MapGeoCodeSearch& operator=(const MapGeoCodeSearch&) = delete;

  void setDelegate(WeakPtr<MapGeoCodeSearchDelegate> delegate) { delegate_ = std::move(delegate); }
  MapGeoCodeSearchDelegate* delegate() const { return delegate_.get(); }

  // False when the search did not start.
  virtual bool reverseGeoCode(const MapReverseGeoCodeOption& option) = 0;

 protected:
  MapGeoCodeSearch() = default;
  void didGetReverseGeoCodeResult(const MapReverseGeoCodeResult& result, int errorCode);

 private:
  WeakPtr<MapGeoCodeSearchDelegate> delegate_;
};

}  // namespace kit
