#include "travel/PXMoveBaseViewController.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>

#include "core/db/PXDBManager.h"
#include "core/location/PXCoorUtil.h"
#include "core/location/PXMapPlaces.h"
#include "core/move/PXMoveContext.h"
#include "core/storage/PXLiteStorage.h"
#include "kit/base/AppContext.h"
#include "kit/services/OfflineMapComponent.h"
#include "kit/testing/GoldenImage.h"
#include "kit/services/testing/FakeLocationService.h"
#include "kit/services/testing/FakeMapComponent.h"
#include "kit/services/testing/FakePushService.h"
#include "testsupport/screen/PXScreenTest.h"
#include "travel/PXHistoryLocInfoManager.h"
#include "travel/testing/PXSavedTrip.h"

namespace {

using namespace std::chrono_literals;
using ::testing::ElementsAre;

// The trip screen with the route planning replaced by a record of the hand-overs.
class TestTripScreen : public PXMoveBaseViewController {
 public:
  TestTripScreen() {
    moveType = 1;
    moveName = "走夜路";
  }
  void chooseDidComplete(const PXUserBaiduLocInfo& destination, const PXUserBaiduLocInfo& startPosition) override {
    handOvers.push_back({destination, startPosition});
  }
  struct HandOver {
    PXUserBaiduLocInfo destination;
    PXUserBaiduLocInfo start;
  };
  std::vector<HandOver> handOvers;
};

// Hefei, WGS-84, where the device reports.
constexpr kit::LocationCoordinate2D kHere{31.82, 117.23};

PXUserBaiduLocInfo place(const std::string& name, kit::LocationCoordinate2D at) {
  PXUserBaiduLocInfo info = PXUserBaiduLocInfo::create(at);
  info.loc_name = name;
  info.address = name + "路";
  return info;
}

class PXMoveBaseViewControllerTest : public PXScreenTest {
 protected:
  PXMoveBaseViewControllerTest() { PXDBManager::sharedInstance().setupDatabase(); }

  TestTripScreen* open() {
    TestTripScreen* screen = push(kit::ViewController::create<TestTripScreen>());
    env().fastForwardBy(1s);
    return screen;
  }
  // Indexes of the reverse geocodings asked for `point` from search `from` on,
  // oldest first (the trip service geocodes each fix as well).
  std::vector<size_t> geocodingsOf(kit::LocationCoordinate2D point, size_t from = 0) const {
    std::vector<size_t> found;
    const auto& all = map_.reverseGeoCodes();
    for (size_t i = from; i < all.size(); ++i) {
      const kit::LocationCoordinate2D p = all[i].option.reverseGeoPoint;
      if (std::abs(p.latitude - point.latitude) < 1e-9 && std::abs(p.longitude - point.longitude) < 1e-9) {
        found.push_back(i);
      }
    }
    return found;
  }
  void answerGeocodings(kit::LocationCoordinate2D point, size_t from, const kit::MapReverseGeoCodeResult& result,
                        int errorCode = 0) {
    for (size_t i : geocodingsOf(point, from)) map_.answerReverseGeoCode(i, result, errorCode);
    env().runUntilIdle();
  }
  // A fix, and the start's reverse geocoding answered with `district`.
  void fixAndGeocode(TestTripScreen* screen, const std::string& district = "蜀山区") {
    const size_t from = map_.reverseGeoCodes().size();
    location_.deliver(kHere);
    env().runUntilIdle();
    ASSERT_TRUE(screen->start());
    ASSERT_FALSE(geocodingsOf(screen->start()->coordinate(), from).empty());
    kit::MapReverseGeoCodeResult result;
    result.location = screen->start()->coordinate();
    result.addressDetail = {"合肥市", district, "长江西路", "100号"};
    answerGeocodings(result.location, from, result);
  }
  bool panelShown(TestTripScreen* screen) {
    env().fastForwardBy(1s);
    return !screen->chooserFooterView()->isHidden() &&
           screen->chooserFooterView()->frame().maxY() <= screen->baseView()->bounds().height;
  }

  kit::testing::FakeLocationService& location_ = kit::testing::FakeLocationService::install();
  kit::testing::FakeMapComponent& map_ = kit::testing::FakeMapComponent::install();
  kit::testing::FakePushService& push_ = kit::testing::FakePushService::install();
};

TEST_F(PXMoveBaseViewControllerTest, ChoosingStartsWithHiddenPanelAndOneFixPerStart) {
  TestTripScreen* screen = open();
  EXPECT_EQ(screen->currentStatus(), PXMoveBaseViewController::kStatusChoosing);
  EXPECT_FALSE(screen->chooserView()->isHidden());
  EXPECT_TRUE(screen->movingView()->isHidden());
  EXPECT_TRUE(screen->chooserFooterView()->isHidden());
  EXPECT_TRUE(screen->delayBtn()->isHidden());
  EXPECT_EQ(screen->searchTextField()->frame().y, 40);
  EXPECT_EQ(screen->locateMeBtn()->frame().y, 95);
  EXPECT_EQ(screen->mapView()->superview(), screen->chooserView());
  EXPECT_EQ(screen->mapView()->zoomLevel(), 17);
  EXPECT_TRUE(screen->locationManager()->isUpdating());

  location_.deliver(kHere);
  env().runUntilIdle();
  EXPECT_FALSE(screen->locationManager()->isUpdating());
  ASSERT_TRUE(screen->start());
  EXPECT_EQ(screen->start()->loc_name, "地图选点");
  ASSERT_TRUE(PXMoveContext::sharedInstance().location());
  EXPECT_EQ(PXMoveContext::sharedInstance().location()->coordinate, kHere);
  ASSERT_TRUE(screen->locationAnnotation());
  EXPECT_EQ(screen->locationAnnotation()->type, 12u);  // not a man
  EXPECT_FALSE(geocodingsOf(screen->start()->coordinate()).empty());
}

TEST_F(PXMoveBaseViewControllerTest, DestinationBeforeTheFirstFixShowsThePanelOnlyWhenChosenAgain) {
  TestTripScreen* screen = open();
  screen->pickLocation(place("天鹅湖", {31.80, 117.25}));
  env().fastForwardBy(1s);
  ASSERT_TRUE(screen->end());
  EXPECT_FALSE(panelShown(screen));

  fixAndGeocode(screen);
  EXPECT_EQ(screen->start()->loc_name, "蜀山区长江西路100号");
  EXPECT_EQ(screen->start()->address, "蜀山区长江西路100号");
  EXPECT_EQ(PXLiteStorage::sharedInstance().city_name(), "合肥市");
  EXPECT_FALSE(panelShown(screen));
  EXPECT_TRUE(screen->handOvers.empty());  // nothing pressed yet

  screen->pickLocation(place("天鹅湖", {31.80, 117.25}));
  EXPECT_TRUE(panelShown(screen));
  const double h = screen->baseView()->bounds().height;
  EXPECT_EQ(screen->chooserFooterView()->frame().y, h - 70);
  EXPECT_EQ(screen->watcherBtn()->frame().y, h - 70 - 105 - screen->watcherBtn()->frame().height);
  EXPECT_EQ(screen->alarmBtn()->frame().y, h - 70 - 30 - screen->alarmBtn()->frame().height);
}

TEST_F(PXMoveBaseViewControllerTest, SearchPickArrivesThreeTenthsOfASecondAfterTheDismissal) {
  TestTripScreen* screen = open();
  screen->searchTextField()->setText("天");
  EXPECT_TRUE(tap(screen->searchTextField()));
  auto* search = dynamic_cast<PXEndSearchViewController*>(screen->presentedViewController());
  ASSERT_TRUE(search);
  EXPECT_EQ(search->text, "天");
  EXPECT_FALSE(screen->searchTextField()->isFirstResponder());

  screen->pickLocation(place("天鹅湖", {31.80, 117.25}));
  env().fastForwardBy(290ms);
  EXPECT_FALSE(screen->end());
  ASSERT_TRUE(screen->choosedLocInfo());
  env().fastForwardBy(10ms);
  ASSERT_TRUE(screen->end());
  EXPECT_FALSE(screen->choosedLocInfo());
  EXPECT_EQ(screen->searchTextField()->text(), "天鹅湖");
  ASSERT_TRUE(screen->endAnnotation());
  EXPECT_EQ(screen->endAnnotation()->type, 1u);
  EXPECT_EQ(screen->endAnnotation()->subtitle, "天鹅湖路");
}

TEST_F(PXMoveBaseViewControllerTest, LongPressProposesThenSelectionConfirmsAndNamesTheDestination) {
  struct Case {
    const char* name;
    int errorCode;
    bool matchingPoint;
    std::string field;
    bool panel;
  };
  const Case kCases[] = {
      {"named by geocoding", 0, true, "包河区芜湖路8号", true},
      {"geocoding failed", 1, true, "地图选点", false},
      {"answer for an older point", 0, false, "地图选点", false},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    TestTripScreen* screen = open();
    fixAndGeocode(screen);
    const kit::LocationCoordinate2D pressed{31.79, 117.30};
    screen->onLongClick(*screen->mapView(), pressed);
    ASSERT_TRUE(screen->endAnnotation());
    EXPECT_EQ(screen->endAnnotation()->type, 9u);
    EXPECT_FALSE(screen->end());
    EXPECT_EQ(screen->searchTextField()->text(), "地图选点");
    EXPECT_FALSE(panelShown(screen));

    kit::AnnotationView* pinView = screen->mapView()->viewForAnnotation(screen->endAnnotation().get());
    ASSERT_TRUE(pinView);
    const size_t from = map_.reverseGeoCodes().size();
    screen->didSelectAnnotationView(*screen->mapView(), pinView);
    EXPECT_EQ(screen->endAnnotation()->type, 1u);
    ASSERT_TRUE(screen->end());
    ASSERT_EQ(geocodingsOf(pressed, from).size(), 1u);
    kit::MapReverseGeoCodeResult result;
    result.location = c.matchingPoint ? pressed : kit::LocationCoordinate2D{31.70, 117.30};
    result.addressDetail = {"合肥市", "包河区", "芜湖路", "8号"};
    answerGeocodings(pressed, from, c.errorCode == 0 ? result : kit::MapReverseGeoCodeResult{}, c.errorCode);
    EXPECT_EQ(screen->searchTextField()->text(), c.field);
    EXPECT_EQ(panelShown(screen), c.panel);
    navigation().popViewController(false);
    env().runUntilIdle();
  }
}

TEST_F(PXMoveBaseViewControllerTest, NearestPointOfInterestUnderAHundredMetresNamesThePosition) {
  const kit::LocationCoordinate2D at{31.8, 117.2};
  auto metresNorth = [&](double metres) {
    return kit::LocationCoordinate2D{at.latitude + metres / 111195.0, at.longitude};
  };
  auto poi = [&](const std::string& name, double metres) {
    return kit::MapPoiInfo{name, name + "地址", metresNorth(metres), name + "市"};
  };
  struct Case {
    const char* name;
    std::vector<kit::MapPoiInfo> pois;
    std::string locName, cityName, address;
  };
  const Case kCases[] = {
      {"60 and 40 m", {poi("远", 60), poi("近", 40)}, "近", "近市", "近地址"},
      {"120 m only", {poi("远", 120)}, "蜀山区长江西路100号", "合肥市", "蜀山区长江西路100号"},
      {"equal distances", {poi("先", 50), poi("后", 50)}, "先", "先市", "先地址"},
      {"none", {}, "蜀山区长江西路100号", "合肥市", "蜀山区长江西路100号"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    PXUserBaiduLocInfo info = PXUserBaiduLocInfo::create(at);
    kit::MapReverseGeoCodeResult result;
    result.poiList = c.pois;
    result.addressDetail = {"合肥市", "蜀山区", "长江西路", "100号"};
    PXMoveBaseViewController::fillLocInfo(info, result);
    EXPECT_EQ(info.loc_name, c.locName);
    EXPECT_EQ(info.city_name, c.cityName);
    EXPECT_EQ(info.address, c.address);
  }
}

TEST_F(PXMoveBaseViewControllerTest, FixesWithinSixSecondsAreIgnoredUntilTheStartIsPressed) {
  TestTripScreen* screen = open();
  fixAndGeocode(screen);
  const double first = screen->lastUploadTime();
  EXPECT_FALSE(screen->completeChoose());  // no destination yet

  env().clock().jumpBy(4s);
  screen->didBecomeActive();  // asks for a fresh fix
  location_.deliver(kit::LocationCoordinate2D{31.83, 117.24});
  env().runUntilIdle();
  EXPECT_EQ(screen->lastUploadTime(), first);
  EXPECT_EQ(PXMoveContext::sharedInstance().location()->coordinate, kHere);

  screen->pickLocation(place("天鹅湖", {31.80, 117.25}));
  env().fastForwardBy(1s);
  EXPECT_TRUE(screen->completeChoose());
  EXPECT_TRUE(screen->fireStarted());
  EXPECT_TRUE(screen->locationManager()->isUpdating());
  const size_t from = map_.reverseGeoCodes().size();
  location_.deliver(kit::LocationCoordinate2D{31.83, 117.24});
  env().runUntilIdle();
  EXPECT_GT(screen->lastUploadTime(), first);
  EXPECT_EQ(PXMoveContext::sharedInstance().location()->coordinate, (kit::LocationCoordinate2D{31.83, 117.24}));

  // The fresh start's geocoding hands the trip over once, and the destination goes into the history.
  answerGeocodings(screen->start()->coordinate(), from, {}, 1);
  ASSERT_EQ(screen->handOvers.size(), 1u);
  EXPECT_EQ(screen->handOvers[0].destination.loc_name, "天鹅湖");
  EXPECT_EQ(screen->handOvers[0].start.loc_name, "地图选点");
  const auto history = PXHistoryLocInfoManager::sharedInstance().getHistoryLocInfos(10);
  ASSERT_EQ(history.size(), 1u);
  EXPECT_EQ(history[0].loc_name, "天鹅湖");
}

TEST_F(PXMoveBaseViewControllerTest, ClearingTheFieldForgetsTheDestination) {
  TestTripScreen* screen = open();
  fixAndGeocode(screen);
  screen->pickLocation(place("天鹅湖", {31.80, 117.25}));
  EXPECT_TRUE(panelShown(screen));

  EXPECT_FALSE(screen->searchTextField()->shouldClear(*screen->searchTextField()));
  EXPECT_EQ(screen->searchTextField()->text(), "");
  EXPECT_FALSE(screen->end());
  EXPECT_FALSE(screen->endAnnotation());
  EXPECT_EQ(screen->mapView()->annotations().size(), 1u);  // the user's own pin
  EXPECT_FALSE(panelShown(screen));
  kit::TextField other;
  EXPECT_TRUE(screen->textFieldShouldClear(other));
}

TEST_F(PXMoveBaseViewControllerTest, LongPressHintIsShownOncePerInstallation) {
  TestTripScreen* first = open();
  EXPECT_FALSE(first->tipView()->isHidden());
  EXPECT_EQ(first->tipView()->frame(), (kit::Rect{60, 100, 200, 88}));
  EXPECT_TRUE(PXLiteStorage::sharedInstance().map_tip_longpress());
  EXPECT_TRUE(tap(first->mapView()));
  env().runUntilIdle();
  EXPECT_TRUE(first->tipView()->isHidden());
  EXPECT_TRUE(first->baseView()->gestureRecognizers().empty());

  navigation().popViewController(false);
  env().runUntilIdle();
  TestTripScreen* second = open();
  EXPECT_TRUE(second->tipView()->isHidden());
}

TEST_F(PXMoveBaseViewControllerTest, NoPositionAsksForLocationServicesAndEndsAPendingStart) {
  TestTripScreen* screen = open();
  location_.fail(kit::LocationError::kDenied);
  env().runUntilIdle();
  ASSERT_EQ(alerts().size(), 1u);
  EXPECT_EQ(alerts()[0]->message(), PXMoveBaseViewController::kLocationOffText);
  EXPECT_EQ(alerts()[0]->title(), "");
  EXPECT_EQ(alerts()[0]->cancelTitle(), "设置");
  EXPECT_THAT(alerts()[0]->otherTitles(), ElementsAre("确定"));
  EXPECT_TRUE(tapAlertButton(0));
  EXPECT_EQ(push_.settingsOpened(), 1);
  EXPECT_FALSE(screen->locationPermissionAlertView());

  // With a start known, a failure geocodes it again instead.
  fixAndGeocode(screen);
  const size_t before = map_.reverseGeoCodes().size();
  screen->locationManagerDidFailWithError(*screen->locationManager(), kit::LocationError::kLocationUnknown);
  EXPECT_TRUE(alerts().empty());
  EXPECT_EQ(map_.reverseGeoCodes().size(), before + 1);
}

TEST_F(PXMoveBaseViewControllerTest, TappedPointOfInterestNearTheEdgeWidensTheMap) {
  TestTripScreen* screen = open();
  kit::MapView* map = screen->mapView();
  const kit::LocationCoordinate2D centre = map->centerCoordinate();
  const double span = map->region().span.longitudeDelta;
  const float zoom = map->zoomLevel();

  screen->onClickedMapPoi(*map, "近处", {centre.latitude, centre.longitude + span * 0.1});
  EXPECT_EQ(map->zoomLevel(), zoom);
  ASSERT_TRUE(screen->endAnnotation());
  EXPECT_EQ(screen->endAnnotation()->type, 9u);
  EXPECT_EQ(screen->searchTextField()->text(), "近处");

  screen->onClickedMapPoi(*map, "边上", {centre.latitude, centre.longitude + span * 0.45});
  EXPECT_GT(map->region().span.longitudeDelta, span * 2);
  EXPECT_NEAR(map->centerCoordinate().longitude, centre.longitude, 1e-9);
}

class PXMoveChoosingLooksTest : public PXScreenTest {
 protected:
  PXMoveChoosingLooksTest() {
    PXDBManager::sharedInstance().setupDatabase();
    PXDBManager::configInstance().setupDatabase();
    kit::MapComponent::install(
        std::make_unique<kit::OfflineMapComponent>(&PXMapPlaces::cityCentres, &PXMapPlaces::deviceFixToMap));
    PXLiteStorage::sharedInstance().setMap_tip_longpress(true);
  }
  kit::testing::FakeLocationService& location_ = kit::testing::FakeLocationService::install();
};

TEST_F(PXMoveChoosingLooksTest, ChoosingScreenWithTheOfflineMapLooksLikeTheGolden) {
  TestTripScreen* screen = push(kit::ViewController::create<TestTripScreen>());
  screen->setTitle("走夜路");
  screen->startMoveBtn()->setTitle("开始走夜路", kit::ControlState::kNormal);
  location_.deliver(kHere);
  env().fastForwardBy(1s);
  ASSERT_TRUE(screen->start());
  kit::LocationCoordinate2D hefei = PXMapPlaces::deviceFixToMap({31.86, 117.28}).value();
  for (const kit::MapPlace& city : PXMapPlaces::cityCentres()) {
    if (city.name.find("合肥") != std::string::npos) hefei = city.point;
  }
  screen->pickLocation(place("合肥市", hefei));
  env().fastForwardBy(2s);
  const kit::testing::GoldenResult result = kit::testing::matchesGolden(screenshot(), "travel/trip_choosing");
  EXPECT_TRUE(result) << result.message;
}

// Shown when it and every view it is in are shown, in a window.
bool shownOnScreen(const kit::View* view) {
  if (!view->window()) return false;
  for (; view; view = view->superview()) {
    if (view->isHidden() || view->alpha() <= 0) return false;
  }
  return true;
}

// The long-press hint is a dark card whose white text reads on the pale map,
// and it goes once a destination is chosen, by a long press or from the search.
TEST_F(PXMoveChoosingLooksTest, TheHintReadsOnTheMapAndGoesOnceADestinationIsChosen) {
  for (const bool longPress : {true, false}) {
    SCOPED_TRACE(longPress ? "long press" : "search");
    PXLiteStorage::sharedInstance().setMap_tip_longpress(false);
    TestTripScreen* screen = push(kit::ViewController::create<TestTripScreen>());
    location_.deliver(kHere);
    env().fastForwardBy(1s);
    kit::View* tip = screen->tipView();
    ASSERT_TRUE(shownOnScreen(tip));
    const kit::Rect card = tip->convertRectToView(tip->bounds(), nullptr);
    const uint32_t middle = screenshot().bitmap()->straightPixel(static_cast<int>(card.x + 10),
                                                                 static_cast<int>(card.midY()));
    EXPECT_LT(middle & 0xFF, 0x80u) << std::hex << middle;  // dark, not the map showing through

    const kit::LocationCoordinate2D there = screen->mapView()->centerCoordinate();
    if (longPress) {
      screen->onLongClick(*screen->mapView(), there);
    } else {
      screen->pickLocation(place("合肥站", there));
    }
    env().fastForwardBy(1s);
    EXPECT_FALSE(shownOnScreen(tip));
    navigation().popViewController(false);
    env().fastForwardBy(1s);
  }
}

// Framed on the start and the destination, both pins stand whole between the
// locate button on the left and the round buttons on the right.
TEST_F(PXMoveChoosingLooksTest, StartAndDestinationPinsStandBetweenTheSideButtons) {
  TestTripScreen* screen = push(kit::ViewController::create<TestTripScreen>());
  location_.deliver(kHere);
  env().fastForwardBy(1s);
  ASSERT_TRUE(screen->start());
  const kit::LocationCoordinate2D start = screen->start()->coordinate();
  screen->pickLocation(place("东边", {start.latitude + 0.004, start.longitude + 0.03}));
  env().fastForwardBy(2s);
  kit::MapView* map = screen->mapView();
  for (const kit::LocationCoordinate2D at : {start, screen->endAnnotation()->coordinate}) {
    const kit::Point p = map->convertCoordinate(at);
    const kit::Rect pin = map->convertRectToView({p.x - 15, p.y - 40, 30, 40}, screen->view());
    EXPECT_GE(pin.x, 0) << p.x;
    EXPECT_LE(pin.maxX(), map->bounds().width) << p.x;
    for (const kit::View* button : std::initializer_list<const kit::View*>{
             screen->locateMeBtn(), screen->watcherBtn(), screen->alarmBtn()}) {
      const kit::Rect frame = button->convertRectToView(button->bounds(), screen->view());
      EXPECT_FALSE(frame.intersects(pin)) << button->name() << " over " << p.x << "," << p.y;
    }
  }
}

// ---- Track ----

// A walk restored with `points` (GCJ-02 degrees) of which `drawn` were drawn before.
void saveRunningTrip(const std::vector<kit::LocationCoordinate2D>& points, int drawn) {
  px_testing::saveRunningTrip(1, 1000, points, drawn);
}

std::vector<kit::LocationCoordinate2D> line(int n, double step = 0.001) {
  std::vector<kit::LocationCoordinate2D> points;
  for (int i = 0; i < n; ++i) points.push_back({31.80 + i * step, 117.20});
  return points;
}

class PXMoveTrackTest : public PXMoveBaseViewControllerTest {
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
  const PXMoveBaseViewController::Framing frame = PXMoveBaseViewController::framing(screen->start(), *screen->end());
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

TEST_F(PXMoveBaseViewControllerTest, FramingWidensTheLatitudeSpanAndKeepsAFloor) {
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
    const auto frame = PXMoveBaseViewController::framing(c.start, PXUserBaiduLocInfo::create(c.end));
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
