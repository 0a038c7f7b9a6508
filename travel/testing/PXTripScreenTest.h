#pragma once

#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

#include "core/PXNotification.h"
#include "core/location/PXUserLocInfo.h"
#include "core/storage/PXLiteStorage.h"
#include "kit/base/Json.h"
#include "kit/base/NotificationCenter.h"
#include "kit/services/testing/FakeAudioService.h"
#include "travel/PXWalkNightViewController.h"
#include "travel/testing/PXMoveScreenTest.h"

namespace px_testing {

// Where the trips of these tests go: 大蜀山, GCJ-02.
inline constexpr kit::LocationCoordinate2D kDestination{31.90, 117.30};

// A real trip screen (the night walk unless told) on the test window, with
// the start answered with trip 42 and the trip id changes recorded.
class PXTripScreenTest : public PXMoveScreenTest {
 protected:
  PXTripScreenTest() {
    PXLiteStorage::sharedInstance().setMap_tip_longpress(true);
    server().reply("move/start", PXFakeAppServer::Reply::envelope(0, "", kit::Value{{"move_id", 42}}));
    moveIdChanges_ = kit::NotificationCenter::defaultCenter().addObserver(
        PXNotification::kMoveIdChange,
        [this](const kit::Notification& n) { moveIdChanges.push_back(n.userInfo["move_id"].intValue()); });
  }

  template <typename T = PXWalkNightViewController>
  T* open() {
    T* screen = push(kit::ViewController::create<T>());
    env().fastForwardBy(std::chrono::seconds(1));
    return screen;
  }
  // Answers the start geocodings asked since `from` with an error (the name stays "地图选点").
  void answerGeocodings(size_t from) {
    for (size_t i = from; i < map_.reverseGeoCodes().size(); ++i) map_.answerReverseGeoCode(i, {}, 1);
    env().runUntilIdle();
  }
  // A fix and its geocoding, then a destination from the search.
  void choose(PXMoveBaseViewController* screen) {
    const size_t from = map_.reverseGeoCodes().size();
    location_.deliver(kHere);
    env().runUntilIdle();
    answerGeocodings(from);
    PXUserBaiduLocInfo place = PXUserLocInfo::create(kDestination).toUserBaiduLocInfo();
    place.loc_name = "大蜀山";
    place.city_name = "合肥市";
    screen->pickLocation(place);
    env().fastForwardBy(std::chrono::seconds(1));
  }
  // The start pressed; the fresh fix geocoded; the route search answered as scripted.
  void pressStart(PXMoveBaseViewController* screen) {
    EXPECT_TRUE(tap(screen->startMoveBtn()));
    const size_t from = map_.reverseGeoCodes().size();
    location_.deliver(kHere);
    env().runUntilIdle();
    answerGeocodings(from);
    env().runUntilIdle();
  }
  bool startAnswered(PXMoveBaseViewController* screen) {
    return env().runUntil([&] {
      env().runUntilIdle();
      return !screen->moveStartRequest();
    });
  }
  static kit::Value json(const std::string& text) { return kit::Json::parse(text).value_or(kit::Value()); }

  kit::testing::FakeAudioService& audio_ = kit::testing::FakeAudioService::install();
  std::vector<int64_t> moveIdChanges;
  kit::ObserverToken moveIdChanges_;
};

}  // namespace px_testing
