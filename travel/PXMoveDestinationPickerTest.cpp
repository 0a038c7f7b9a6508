#include "travel/PXMoveDestinationPicker.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "core/db/PXDBManager.h"
#include "core/location/PXMapPlaces.h"
#include "core/move/PXMoveContext.h"
#include "core/storage/PXLiteStorage.h"
#include "kit/gui/Application.h"
#include "kit/gui/LocationSettingsURL.h"
#include "kit/services/OfflineMapComponent.h"
#include "kit/testing/GoldenImage.h"
#include "travel/PXHistoryLocInfoManager.h"
#include "travel/testing/PXMoveScreenTest.h"

namespace {

using namespace std::chrono_literals;
using ::testing::ElementsAre;
using px_testing::kHere;
using px_testing::place;
using px_testing::PXMoveScreenTest;
using px_testing::TestTripScreen;

class PXMoveDestinationPickerTest : public PXMoveScreenTest {};

TEST_F(PXMoveDestinationPickerTest, DestinationBeforeTheFirstFixShowsThePanelOnlyWhenChosenAgain) {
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

TEST_F(PXMoveDestinationPickerTest, SearchPickArrivesThreeTenthsOfASecondAfterTheDismissal) {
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

TEST_F(PXMoveDestinationPickerTest, LongPressProposesThenSelectionConfirmsAndNamesTheDestination) {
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

TEST_F(PXMoveDestinationPickerTest, NearestPointOfInterestUnderAHundredMetresNamesThePosition) {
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
    PXMoveDestinationPicker::fillLocInfo(info, result);
    EXPECT_EQ(info.loc_name, c.locName);
    EXPECT_EQ(info.city_name, c.cityName);
    EXPECT_EQ(info.address, c.address);
  }
}

TEST_F(PXMoveDestinationPickerTest, FixesWithinSixSecondsAreIgnoredUntilTheStartIsPressed) {
  PXLiteStorage::sharedInstance().setUser_id("L1001");  // the history keeps the person's places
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

TEST_F(PXMoveDestinationPickerTest, ClearingTheFieldForgetsTheDestination) {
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

TEST_F(PXMoveDestinationPickerTest, LongPressHintIsShownOncePerInstallation) {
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

TEST_F(PXMoveDestinationPickerTest, NoPositionAsksForLocationServicesAndAKnownStartIsLookedUpAgain) {
  // "设置" opens the desktop's location settings where it has them; elsewhere only "确定" is offered.
  kit::Application& application = kit::Application::shared();
  for (const bool settingsPage : {false, true}) {
    SCOPED_TRACE(settingsPage);
    application.setCanOpenSchemeForTesting("location-settings", settingsPage);
    TestTripScreen* screen = open();
    location_.fail(kit::LocationError::kDenied);
    env().runUntilIdle();
    ASSERT_EQ(alerts().size(), 1u);
    EXPECT_EQ(alerts()[0]->message(), PXMoveBaseViewController::kLocationOffText);
    EXPECT_EQ(alerts()[0]->title(), "");
    EXPECT_EQ(alerts()[0]->cancelTitle(), settingsPage ? "设置" : "确定");
    EXPECT_EQ(alerts()[0]->otherTitles(), settingsPage ? std::vector<std::string>{"确定"} : std::vector<std::string>{});
    const size_t opened = application.openedURLs().size();
    EXPECT_TRUE(tapAlertButton(0));
    EXPECT_EQ(application.openedURLs().size(), opened + (settingsPage ? 1 : 0));
    if (settingsPage) {
      EXPECT_EQ(application.openedURLs().back(), kit::kOpenLocationSettingsURLString);
    }
    EXPECT_EQ(push_.settingsOpened(), 0) << "the notification settings are not the location settings";
    EXPECT_FALSE(screen->locationPermissionAlertView());
    navigation().popViewController(false);
    env().runUntilIdle();
  }
  TestTripScreen* screen = open();

  // With a start known, a failure geocodes it again instead.
  fixAndGeocode(screen);
  const size_t before = map_.reverseGeoCodes().size();
  screen->destinationPicker().locationManagerDidFailWithError(*screen->locationManager(),
                                                              kit::LocationError::kLocationUnknown);
  EXPECT_TRUE(alerts().empty());
  EXPECT_EQ(map_.reverseGeoCodes().size(), before + 1);
}

TEST_F(PXMoveDestinationPickerTest, TappedPointOfInterestNearTheEdgeWidensTheMap) {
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

// While the position service runs without a fix, the screen has no own pin
// and no start panel: a dark notice over the map says that the position is
// awaited, until the first fix comes or a failure's alert says why none will.
TEST_F(PXMoveChoosingLooksTest, SaysItWaitsForThePositionUntilTheFirstFixOrAFailure) {
  for (const bool fails : {false, true}) {
    SCOPED_TRACE(fails ? "failure" : "fix");
    TestTripScreen* screen = push(kit::ViewController::create<TestTripScreen>());
    env().fastForwardBy(10s);
    kit::Label* notice = screen->destinationPicker().positionWaitingLbl();
    ASSERT_TRUE(shownOnScreen(notice));
    EXPECT_EQ(notice->text(), "正在获取当前位置...");
    EXPECT_TRUE(screen->chooserFooterView()->isHidden());
    const kit::Rect card = notice->convertRectToView(notice->bounds(), nullptr);
    EXPECT_TRUE(card.intersects(screen->mapView()->convertRectToView(screen->mapView()->bounds(), nullptr)));
    const uint32_t left = screenshot().bitmap()->straightPixel(static_cast<int>(card.x + 4),
                                                               static_cast<int>(card.midY()));
    EXPECT_LT(left & 0xFF, 0x80u) << std::hex << left;  // the card, not the map over it

    if (fails) {
      location_.fail(kit::LocationError::kDenied);
    } else {
      location_.deliver(kHere);
    }
    env().fastForwardBy(1s);
    EXPECT_FALSE(shownOnScreen(notice));
    EXPECT_EQ(alerts().size(), fails ? 1u : 0u);
    if (fails) {
      EXPECT_TRUE(tapAlertButton(0));  // "确定", alone where the desktop has no location settings
    }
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

}  // namespace
