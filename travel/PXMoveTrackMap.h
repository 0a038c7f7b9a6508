#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "core/location/PXUserBaiduLocInfo.h"
#include "kit/base/WeakPtr.h"
#include "kit/services/MapView.h"
#include "travel/PXMoveTripPlaces.h"
#include "travel/PXRouteAnnotation.h"

class PXMoveContext;

// The map of a trip screen: the map view's making and set-up, the running
// trip's track drawn as pins and two lines (the part seen at the last drawing
// and the new part), and the camera: a trip framed on its start and
// destination, or the map centred on the user. It owns the map view (in the
// content view the screen hands it), the track's pins and lines, and fills the
// trip's places from the running trip. The screen owns it, stays the map's
// delegate, passes the map's requests for pictures on to it and lays the map
// view out. It has nothing to tell the screen. Main thread only.
class PXMoveTrackMap {
 public:
  static constexpr uint32_t kLineColor = 0xF18800;
  static constexpr double kLineWidth = 5;
  static constexpr double kMinSpan = 0.006;
  static constexpr double kLatitudeSpanFactor = 1.75;
  // Room kept on each side of a framed trip for the round buttons and the pins.
  static constexpr double kPinSideMargin = 70;
  // Pins within this many map units of the previous pin are left out.
  static constexpr double kPinDistance = 20;

  PXMoveTrackMap(PXMoveContext& context, PXMoveTripPlaces& places);
  ~PXMoveTrackMap();
  PXMoveTrackMap(const PXMoveTrackMap&) = delete;
  PXMoveTrackMap& operator=(const PXMoveTrackMap&) = delete;

  kit::MapView* mapView() const { return mapView_; }
  const std::shared_ptr<kit::Polyline>& preLine() const { return preLine_; }
  const std::shared_ptr<kit::Polyline>& newLine() const { return newLine_; }
  int drawed_locs_count() const { return drawedLocsCount_; }

  // Making the map: on `content`, centred on the last known place, under a
  // pale veil; then its switches, its first zoom and its delegate.
  void addMapView(kit::View& content);
  void addGroundOverlay();
  void initMap(int zoomLevel, kit::WeakPtr<kit::MapViewDelegate> delegate);

  // The pictures of the screen's pins and lines.
  std::unique_ptr<kit::AnnotationView> viewForAnnotation(kit::MapView& map,
                                                         const std::shared_ptr<kit::PointAnnotation>& annotation);
  std::unique_ptr<kit::OverlayView> viewForOverlay(const std::shared_ptr<kit::Overlay>& overlay);

  // Draws what the trip's track gained since the last drawing; the screen
  // asks while the trip runs and it is shown. `reframe` frames the trip on the
  // next turn.
  void drawTrack(bool reframe);
  // Puts the pins of points [from, n) on the map after `lastPin`, as a whole drawing would.
  void addTrackPins(uint64_t from, uint64_t lastSeen, std::shared_ptr<PXRouteAnnotation> lastPin);
  // Adds the points drawn since the last drawing; false when that drawing
  // is not the one this continues (nothing changed then).
  bool extendTrack(uint64_t lastSeen);
  // A confirmed pin at `info`; none for a place without a usable position.
  static std::shared_ptr<PXRouteAnnotation> drawAnnotation(const PXUserBaiduLocInfo& info);
  static bool isValidLoc(const PXUserBaiduLocInfo& info);

  // Frames the trip's places, when they have a destination.
  void adjustSizeAndCenter();
  // While the trip runs: frames its start, the user's newest position and its
  // destination when either of the last two lies outside the part of the map
  // a framing puts them in (between the round buttons, above the bottom
  // panel), or always with `force`. A walker who leaves the view, or a start
  // that centred the map on the user, does not lose the destination.
  void keepTripInView(bool force);
  static void adjustSizeAndCenter(kit::MapView& map, const std::optional<PXUserBaiduLocInfo>& startPosition,
                                  const PXUserBaiduLocInfo& destination);
  // The centre and, when the start is usable, the region that frames a trip.
  struct Framing {
    kit::LocationCoordinate2D center;
    std::optional<kit::CoordinateRegion> region;
  };
  static Framing framing(const std::optional<PXUserBaiduLocInfo>& startPosition,
                         const PXUserBaiduLocInfo& destination);
  // The same for several places, the destination last: centred on their
  // bounds, with a region once there are two.
  static Framing framing(const std::vector<kit::LocationCoordinate2D>& places);
  void locateMeInMap();

 private:
  static void applyFraming(kit::MapView& map, const Framing& frame);
  // The running trip's start, the user's newest position and the
  // destination; nothing without a destination.
  std::vector<kit::LocationCoordinate2D> tripPlaces() const;
  // Whether `at` stands, once the map's move is over, where a framing puts places.
  bool inFramedPart(kit::LocationCoordinate2D at) const;

  PXMoveContext& context_;
  PXMoveTripPlaces& places_;
  kit::MapView* mapView_ = nullptr;
  int drawedLocsCount_ = 0;
  // What the last drawing of the track put on the map, so that the next fix
  // adds only what is new.
  struct DrawnTrack {
    uint64_t count = 0;
    uint64_t lastSeen = 0;
    std::shared_ptr<PXRouteAnnotation> end;
    std::vector<std::pair<uint64_t, std::shared_ptr<PXRouteAnnotation>>> pins;  // by point, in order
  };
  std::optional<DrawnTrack> drawnTrack_;
  std::shared_ptr<kit::Polyline> preLine_;
  std::shared_ptr<kit::Polyline> newLine_;
  kit::WeakPtrFactory<PXMoveTrackMap> weakFactory_{this};  // Last member.
};
