#include "travel/PXMoveTrackMap.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "core/location/PXCoorUtil.h"
#include "core/move/PXMoveContext.h"
#include "travel/testing/PXMoveScreenTest.h"
#include "travel/testing/PXSavedTrip.h"

namespace {

using namespace std::chrono_literals;
using ::testing::ElementsAre;
using px_testing::PXMoveScreenTest;
using px_testing::TestTripScreen;

// A walk restored with `points` (GCJ-02 degrees) of which `drawn` were drawn before.
void saveRunningTrip(const std::vector<kit::LocationCoordinate2D>& points, int drawn) {
  px_testing::saveRunningTrip(1, 1000, points, drawn);
}

std::vector<kit::LocationCoordinate2D> line(int n, double step = 0.001) {
  std::vector<kit::LocationCoordinate2D> points;
  for (int i = 0; i < n; ++i) points.push_back({31.80 + i * step, 117.20});
  return points;
}

class PXMoveTrackTest : public PXMoveScreenTest {
 protected:
  // The types of the track pins (the destination's pin left out), in the order drawn.
  static std::vector<uint64_t> pinTypes(TestTripScreen* screen) {
    std::vector<uint64_t> types;
    for (const auto& a : screen->mapView()->annotations()) {
      if (a == screen->endAnnotation()) continue;
      if (auto* pin = dynamic_cast<PXRouteAnnotation*>(a.get())) types.push_back(pin->type);
    }
    return types;
  }
  static size_t points(const std::shared_ptr<kit::Polyline>& line) { return line ? line->points().size() : 0; }
};

TEST_F(PXMoveTrackTest, FirstDrawingPutsEveryPointOnTheSeenLine) {
  saveRunningTrip(line(5), 0);
  TestTripScreen* screen = open();
  ASSERT_EQ(screen->currentStatus(), PXMoveBaseViewController::kStatusRunning);
  EXPECT_EQ(screen->locNameLbl()->text(), "大蜀山");
  EXPECT_EQ(screen->locateMeBtn()->frame().y, 15);
  EXPECT_EQ(points(screen->preLine()), 5u);
  EXPECT_EQ(points(screen->newLine()), 0u);
  EXPECT_THAT(pinTypes(screen), ElementsAre(0u, 8u, 8u, 8u, 12u));
  ASSERT_TRUE(screen->endAnnotation());
  EXPECT_EQ(screen->endAnnotation()->type, 1u);
  EXPECT_EQ(screen->drawed_locs_count(), 5);
  EXPECT_EQ(PXMoveContext::sharedInstance().drawed_locs_count(), 5);
  EXPECT_EQ(screen->start()->coordinate(), PXUserLocInfo::create(line(5)[0]).toUserBaiduLocInfo().coordinate());
  // The trip is framed on the next turn: centre between start and destination.
  const PXMoveTrackMap::Framing frame = PXMoveTrackMap::framing(screen->start(), *screen->end());
  EXPECT_NEAR(screen->mapView()->centerCoordinate().latitude, frame.center.latitude, 1e-9);
}

struct NewLineCase {
  const char* name;
  int before, drawn, after;
  size_t oldPoints, newPoints;
  std::vector<uint64_t> types;
};

class PXMoveNewLineTest : public PXMoveTrackTest, public ::testing::WithParamInterface<NewLineCase> {};

TEST_P(PXMoveNewLineTest, NewPointsSinceTheLastDrawingGoOnTheNewLine) {
  const NewLineCase& c = GetParam();
  saveRunningTrip(line(c.before), c.drawn);
  TestTripScreen* screen = open();
  PXMoveContext& context = PXMoveContext::sharedInstance();
  ASSERT_EQ(context.move_locs().size(), static_cast<size_t>(c.before));
  for (int i = c.before; i < c.after; ++i) context.addMoveLoc(PXUserLocInfo::create(line(c.after)[i]));
  screen->onLocationUpdate();
  EXPECT_EQ(points(screen->preLine()), c.oldPoints);
  EXPECT_EQ(points(screen->newLine()), c.newPoints);
  EXPECT_EQ(pinTypes(screen), c.types);
  EXPECT_EQ(context.drawed_locs_count(), c.after);
}

INSTANTIATE_TEST_SUITE_P(Drawings, PXMoveNewLineTest,
                         ::testing::Values(NewLineCase{"SevenAfterFive", 5, 5, 7, 5, 3, {0, 8, 8, 8, 8, 7, 12}},
                                           NewLineCase{"ThreeAfterOne", 1, 1, 3, 0, 3, {0, 7, 12}}),
                         [](const auto& param) { return std::string(param.param.name); });

TEST_F(PXMoveTrackTest, SameCountOrNoPointLeavesTheMapAlone) {
  saveRunningTrip({}, 0);
  TestTripScreen* screen = open();
  EXPECT_TRUE(screen->mapView()->annotations().empty());  // not even the destination
  EXPECT_EQ(screen->mapView()->overlays().size(), 1u);     // the veil

  PXMoveContext::sharedInstance().addMoveLoc(PXUserLocInfo::create({31.80, 117.20}));
  PXMoveContext::sharedInstance().addMoveLoc(PXUserLocInfo::create({31.81, 117.20}));
  screen->onLocationUpdate();
  const auto drawn = screen->mapView()->annotations();
  ASSERT_EQ(drawn.size(), 3u);
  screen->onLocationUpdate();
  EXPECT_EQ(screen->mapView()->annotations(), drawn);
}

TEST_F(PXMoveTrackTest, PointCloseToThePreviousPinGetsNoPinButStaysOnTheLine) {
  // 10 map units east and 5 north of the second point, then a far one.
  std::vector<kit::LocationCoordinate2D> track = line(2, 0.01);
  const kit::LocationCoordinate2D near{track[1].latitude + 0.0000385, track[1].longitude + 0.0000898};
  auto bd = [](kit::LocationCoordinate2D p) { return PXUserLocInfo::create(p).toUserBaiduLocInfo().coordinate(); };
  ASSERT_TRUE(PXCoorUtil::isCoordinateSameTo(bd(track[1]), bd(near)));
  track.push_back(near);
  track.push_back({31.85, 117.20});
  saveRunningTrip(track, 0);
  TestTripScreen* screen = open();
  EXPECT_EQ(points(screen->preLine()), 4u);
  EXPECT_THAT(pinTypes(screen), ElementsAre(0u, 8u, 12u));
}

// What a drawing of the track shows: each pin's type and place, and both lines.
struct TrackDrawing {
  std::vector<std::pair<uint64_t, kit::LocationCoordinate2D>> pins;
  std::vector<kit::LocationCoordinate2D> seen, fresh;
  friend bool operator==(const TrackDrawing&, const TrackDrawing&) = default;
};

TrackDrawing drawingOf(TestTripScreen* screen) {
  TrackDrawing d;
  for (const auto& a : screen->mapView()->annotations()) {
    if (auto* pin = dynamic_cast<PXRouteAnnotation*>(a.get())) d.pins.emplace_back(pin->type, pin->coordinate);
  }
  if (screen->preLine()) d.seen = screen->preLine()->points();
  if (screen->newLine()) d.fresh = screen->newLine()->points();
  return d;
}

TEST_F(PXMoveTrackTest, FixByFixTheMapShowsWhatAWholeDrawingShows) {
  // Far steps and short ones back near the start, so that some points get no
  // pin of their own (fixes too close to the last one are not kept at all).
  std::vector<kit::LocationCoordinate2D> walk;
  for (int i = 0; i < 30; ++i) walk.push_back({31.80 + (i % 3 == 0 ? 0.01 : 0.0003) * i, 117.20 + 0.0002 * i});
  saveRunningTrip({walk.begin(), walk.begin() + 4}, 0);
  TestTripScreen* screen = open();
  PXMoveContext& context = PXMoveContext::sharedInstance();
  int compared = 0;
  for (size_t at = 4; at < walk.size();) {
    const size_t batch = at % 5 == 0 ? 2 : 1;  // now and then two fixes before a drawing
    const int drawnBefore = context.drawed_locs_count();
    for (size_t i = at; i < at + batch && i < walk.size(); ++i) context.addMoveLoc(PXUserLocInfo::create(walk[i]));
    at += batch;
    if (context.move_locs().size() == static_cast<size_t>(drawnBefore)) continue;
    const auto pinsBefore = screen->mapView()->annotations();
    screen->onLocationUpdate();
    const TrackDrawing grown = drawingOf(screen);
    // After the first drawing of the screen (all seen), only the newest pins
    // are made again: from the point before the one seen last time, at most
    // four points back when two fixes came together.
    const auto pinsAfter = screen->mapView()->annotations();
    for (size_t i = 0; compared > 0 && i + 4 < pinsBefore.size(); ++i) {
      ASSERT_EQ(pinsAfter.at(i), pinsBefore[i]) << "pin " << i << " after " << at << " points";
    }

    // A new screen draws the same trip whole, from the same drawn count.
    const int drawnAfter = context.drawed_locs_count();
    context.setDrawed_locs_count(drawnBefore);
    TestTripScreen* whole = open();
    ASSERT_NE(whole, screen);
    EXPECT_EQ(drawingOf(whole), grown) << "after " << at << " points";
    EXPECT_EQ(context.drawed_locs_count(), drawnAfter);
    navigation().popViewController(false);
    env().runUntilIdle();
    ++compared;
  }
  EXPECT_GT(compared, 15);
  const TrackDrawing last = drawingOf(screen);
  EXPECT_EQ(last.seen.size() + last.fresh.size(), context.move_locs().size() + 1);
}

TEST_F(PXMoveTrackTest, FramingWidensTheLatitudeSpanAndKeepsAFloor) {
  struct Case {
    const char* name;
    std::optional<PXUserBaiduLocInfo> start;
    kit::LocationCoordinate2D end;
    kit::LocationCoordinate2D center;
    std::optional<kit::CoordinateSpan> span;
  };
  const Case kCases[] = {
      {"far apart", PXUserBaiduLocInfo::create({39.90, 116.30}), {40.10, 116.40}, {40.00, 116.35}, {{0.35, 0.10}}},
      {"close", PXUserBaiduLocInfo::create({39.900, 116.300}), {39.901, 116.301}, {39.9005, 116.3005},
       {{0.006, 0.006}}},
      {"no start", std::nullopt, {40.10, 116.40}, {40.10, 116.40}, std::nullopt},
      {"start without position", PXUserBaiduLocInfo::create({0, 0}), {40.10, 116.40}, {40.10, 116.40},
       std::nullopt},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    const auto frame = PXMoveTrackMap::framing(c.start, PXUserBaiduLocInfo::create(c.end));
    EXPECT_NEAR(frame.center.latitude, c.center.latitude, 1e-9);
    EXPECT_NEAR(frame.center.longitude, c.center.longitude, 1e-9);
    ASSERT_EQ(frame.region.has_value(), c.span.has_value());
    if (!c.span) continue;
    EXPECT_NEAR(frame.region->span.latitudeDelta, c.span->latitudeDelta, 1e-9);
    EXPECT_NEAR(frame.region->span.longitudeDelta, c.span->longitudeDelta, 1e-9);
  }
}

TEST_F(PXMoveTrackTest, CentreOnMeMovesTheMapToTheCurrentPosition) {
  saveRunningTrip(line(2), 0);
  TestTripScreen* screen = open();
  PXMoveContext::sharedInstance().setCurr_pos(PXUserLocInfo::create({31.70, 117.10}));
  const float zoom = screen->mapView()->zoomLevel();
  EXPECT_TRUE(tap(screen->locateMeBtn()));
  env().fastForwardBy(1s);
  const kit::LocationCoordinate2D expected = PXUserLocInfo::create({31.70, 117.10}).toUserBaiduLocInfo().coordinate();
  EXPECT_NEAR(screen->mapView()->centerCoordinate().latitude, expected.latitude, 1e-6);
  EXPECT_NEAR(screen->mapView()->centerCoordinate().longitude, expected.longitude, 1e-6);
  EXPECT_EQ(screen->mapView()->zoomLevel(), zoom);
}

}  // namespace
