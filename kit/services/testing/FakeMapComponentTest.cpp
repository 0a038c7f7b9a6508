#include "kit/services/testing/FakeMapComponent.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "kit/testing/TestEnvironment.h"

namespace kit::testing {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;
using RouteAnswer = FakeMapComponent::RouteAnswer;

struct Routes : MapRouteSearchDelegate {
  void onGetWalkingRouteResult(MapRouteSearch&, const MapRouteResult& result,
                               int errorCode) override {
    heard.push_back("walking " + std::to_string(result.routes.size()) + " " +
                    std::to_string(errorCode));
  }
  void onGetDrivingRouteResult(MapRouteSearch&, const MapRouteResult& result,
                               int errorCode) override {
    heard.push_back("driving " + std::to_string(result.routes.size()) + " " +
                    std::to_string(errorCode));
  }
  std::vector<std::string> heard;
  WeakPtrFactory<Routes> weakFactory{this};
};

TEST(FakeMapComponentTest, RouteSearchesTakeTheScriptInOrderAndHoldWhatIsNotScripted) {
  TestEnvironment env;
  FakeMapComponent& map = FakeMapComponent::install();
  Routes routes;
  std::unique_ptr<MapRouteSearch> search = map.createRouteSearch();
  search->setDelegate(routes.weakFactory.weakPtr());
  map.scriptRouteAnswer(RouteAnswer::withDurations({600, 900}));
  map.scriptRouteAnswer(RouteAnswer::notSent());
  map.scriptRouteAnswer(RouteAnswer::error(4));
  map.scriptRouteAnswer({.routes = {}, .held = true});

  const MapRoutePlanOption option{{{30.25, 120.16}, "杭州市"}, {{30.29, 120.21}, ""}};
  EXPECT_TRUE(search->drivingSearch(option));
  EXPECT_FALSE(search->walkingSearch(option));
  EXPECT_TRUE(search->walkingSearch(option));
  EXPECT_TRUE(search->drivingSearch(option));
  EXPECT_TRUE(search->walkingSearch(option));  // nothing scripted: held
  EXPECT_THAT(routes.heard, IsEmpty());        // never during the call

  env.runUntilIdle();
  EXPECT_THAT(routes.heard, ElementsAre("driving 2 0", "walking 0 4"));
  ASSERT_EQ(map.routeSearches().size(), 5u);
  EXPECT_EQ(map.routeSearches()[1].kind, FakeMapComponent::RouteKind::kWalking);
  EXPECT_FALSE(map.routeSearches()[1].sent);
  EXPECT_EQ(map.routeSearches()[0].option.from, option.from);

  map.releaseRouteSearch(4);
  map.releaseRouteSearch(3);
  map.releaseRouteSearch(3);  // answered once
  map.releaseRouteSearch(1);  // not sent: nothing to answer
  EXPECT_THAT(routes.heard,
              ElementsAre("driving 2 0", "walking 0 4", "walking 0 0", "driving 0 0"));
}

}  // namespace
}  // namespace kit::testing
