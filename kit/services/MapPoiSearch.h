#pragma once

#include <optional>
#include <string>
#include <vector>

#include "kit/base/WeakPtr.h"
#include "kit/services/MapPoiInfo.h"

namespace kit {

class MapPoiSearch;

// A keyword search in a city, one page of the matches.
struct MapCitySearchOption {
  int pageIndex = 0;
  int pageCapacity = 10;
  std::optional<std::string> city;  // none: no city given
  std::string keyword;
};

struct MapPoiResult {
  std::vector<MapPoiInfo> poiInfoList;  // the asked page, at most pageCapacity places
};

// Hears the answers of a place search, on the main thread.
class MapPoiSearchDelegate {
 public:
  // errorCode 0 is success; otherwise the result is empty.
  virtual void onGetPoiResult(MapPoiSearch& /*searcher*/, const MapPoiResult& /*result*/, int /*errorCode*/) {}

 protected:
  ~MapPoiSearchDelegate() = default;
};

// A keyword search of the map component (MapComponent::createPoiSearch).
// Each search that starts is answered once, later, on the main loop, to the
// delegate of that moment; an answer finding no delegate, or a search object
// that is gone, is dropped. Main thread only.
class MapPoiSearch {
 public:
  virtual ~MapPoiSearch();
  MapPoiSearch(const MapPoiSearch&) = delete;
  MapPoiSearch& operator=(const MapPoiSearch&) = delete;

  void setDelegate(WeakPtr<MapPoiSearchDelegate> delegate) { delegate_ = std::move(delegate); }
  MapPoiSearchDelegate* delegate() const { return delegate_.get(); }

  // False when the search did not start.
  virtual bool poiSearchInCity(const MapCitySearchOption& option) = 0;

 protected:
  MapPoiSearch() = default;
  void didGetPoiResult(const MapPoiResult& result, int errorCode);

 private:
  WeakPtr<MapPoiSearchDelegate> delegate_;
};

}  // namespace kit
