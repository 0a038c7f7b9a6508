#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <string>
#include <vector>

#include "core/db/PXDBManager.h"
#include "core/location/PXUserBaiduLocInfo.h"
#include "kit/services/testing/FakeLocationService.h"
#include "kit/services/testing/FakeMapComponent.h"
#include "kit/services/testing/FakePushService.h"
#include "testsupport/screen/PXScreenTest.h"
#include "travel/PXMoveBaseViewController.h"

namespace px_testing {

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
inline constexpr kit::LocationCoordinate2D kHere{31.82, 117.23};

inline PXUserBaiduLocInfo place(const std::string& name, kit::LocationCoordinate2D at) {
  PXUserBaiduLocInfo info = PXUserBaiduLocInfo::create(at);
  info.loc_name = name;
  info.address = name + "路";
  return info;
}

// A trip screen on the test window, with scripted position, map and push.
class PXMoveScreenTest : public PXScreenTest {
 protected:
  PXMoveScreenTest() { PXDBManager::sharedInstance().setupDatabase(); }

  TestTripScreen* open() {
    TestTripScreen* screen = push(kit::ViewController::create<TestTripScreen>());
    env().fastForwardBy(std::chrono::seconds(1));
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
    env().fastForwardBy(std::chrono::seconds(1));
    return !screen->chooserFooterView()->isHidden() &&
           screen->chooserFooterView()->frame().maxY() <= screen->baseView()->bounds().height;
  }

  kit::testing::FakeLocationService& location_ = kit::testing::FakeLocationService::install();
  kit::testing::FakeMapComponent& map_ = kit::testing::FakeMapComponent::install();
  kit::testing::FakePushService& push_ = kit::testing::FakePushService::install();
};

}  // namespace px_testing
