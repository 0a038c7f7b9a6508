#include "core/move/PXMoveContextService.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/PXNotification.h"
#include "core/location/PXCoorUtil.h"
#include "core/move/PXMoveContext.h"
#include "kit/base/Json.h"
#include "kit/base/NotificationCenter.h"
#include "kit/services/testing/FakeMapComponent.h"
#include "testsupport/PXRequestTest.h"

namespace {

using Reply = PXFakeAppServer::Reply;
using namespace std::chrono_literals;

// Baidu Mercator x units per degree of longitude.
constexpr double kUnitsPerDegree = 111319.49079327357;

kit::Location fixAt(double latitude, double longitude) {
  kit::Location fix;
  fix.coordinate = {latitude, longitude};
  fix.altitude = 12.9;
  fix.horizontalAccuracy = 30.7;
  fix.verticalAccuracy = 45.2;
  fix.speed = 2;
  return fix;
}

class PXMoveContextServiceTest : public PXRequestTest {
 protected:
  PXMoveContextServiceTest() {
    // Safe: the token is a member of the fixture.
    token_ = kit::NotificationCenter::defaultCenter().addObserver(PXNotification::kLocationUpdate,
                                                                   [this](const kit::Notification&) {
                                                                     ++locationUpdates;
                                                                     // Screens read the position on this notice.
                                                                     seenByScreens = context().curr_pos().lat;
                                                                   });
    server().reply("loc", Reply::envelope(0));
  }
  PXMoveContext& context() { return PXMoveContext::sharedInstance(); }
  PXMoveContextService& service() { return PXMoveContextService::sharedInstance(); }

  // Sends a request of its own and waits for it: what was sent before it has arrived by then.
  void flush() {
    server().reply("flush", Reply::envelope(0));
    bool done = false;
    auto marker = PXGenericRequest::create("flush");
    marker->onComplete = [&](const PXResult&, int, const std::string&) { done = true; };
    marker->doGet();
    ASSERT_TRUE(env().runUntil([&] { return done; }));
    env().runUntilIdle();
  }

  // A fix handed to the service; a reverse geocoding it starts is answered
  // with a street at the fix, and the upload it makes is waited for.
  void takeFix(const kit::Location& fix, bool background = false) {
    const size_t searches = map.reverseGeoCodes().size();
    context().setLocation(fix);
    service().moveContextUpdate(background);
    if (map.reverseGeoCodes().size() > searches) {
      kit::MapReverseGeoCodeResult answer;
      answer.location = PXCoorUtil::wgs2bd(fix.coordinate);
      answer.addressDetail.city = "杭州市";
      answer.addressDetail.streetName = "文三路";
      answer.addressDetail.streetNumber = "90号";
      map.answerReverseGeoCode(map.reverseGeoCodes().size() - 1, answer);
    }
    flush();
  }

  kit::testing::FakeMapComponent& map = kit::testing::FakeMapComponent::install();
  int locationUpdates = 0;
  int32_t seenByScreens = -1;
  kit::ObserverToken token_;
};

TEST_F(PXMoveContextServiceTest, ServerFormOfAFix) {
  const PXUserLocInfo position = PXMoveContextService::getUserLocInfo(fixAt(39.90923, 116.397428));
  EXPECT_EQ(position.coordinate(),
            (kit::LocationCoordinate2D{39.910638, 116.403681}));  // GCJ-02, truncated to millionths
  EXPECT_EQ(position.alt, 12);
  EXPECT_EQ(position.degree, 45);
  EXPECT_EQ(position.time, kit::Time::now().wholeSecondsSince1970());

  // Outside China the conversion gives (0, 0).
  EXPECT_EQ(PXMoveContextService::getUserLocInfo(fixAt(35.68, 139.69)).lat, 0);
}

TEST_F(PXMoveContextServiceTest, EachFixAnnouncesThenUploadsTheGeocodedPosition) {
  int tripSteps = 0;
  service().onTripFix = [&](bool) { ++tripSteps; };

  takeFix(fixAt(39.90923, 116.397428));
  EXPECT_EQ(locationUpdates, 1);
  EXPECT_EQ(seenByScreens, 0);  // announced first, then the position follows
  EXPECT_EQ(tripSteps, 0);      // no trip
  ASSERT_EQ(map.reverseGeoCodes().size(), 1u);
  EXPECT_EQ(map.reverseGeoCodes()[0].option.reverseGeoPoint, PXCoorUtil::wgs2bd({39.90923, 116.397428}));
  EXPECT_EQ(context().curr_pos().loc_name, "文三路90号");
  EXPECT_EQ(context().curr_pos().city_name, "杭州市");
  EXPECT_EQ(context().curr_pos().alt, 12);
  EXPECT_EQ(context().curr_pos().degree, 45);
  EXPECT_EQ(context().curr_pos().coordinate(),
            PXUserLocInfo::create(PXCoorUtil::bd2gcj(PXCoorUtil::wgs2bd({39.90923, 116.397428}))).coordinate());

  const auto sent = server().lastRequest("loc");
  EXPECT_EQ(sent.method, "POST");
  EXPECT_EQ(sent.formValue("move_id"), "0");
  const kit::Value pos = kit::Json::parse(sent.formValue("pos")).value_or(kit::Value());
  EXPECT_EQ(pos["loc_name"].asString(), "文三路90号");
  EXPECT_EQ(service().lastUploadedTime(), kit::Time::now().secondsSince1970());

  // During a trip the trip step runs and the position becomes a track point.
  env().clock().jumpBy(61s);
  context().setMove_id(57);
  takeFix(fixAt(39.91, 116.4), true);
  EXPECT_TRUE(service().isBackground());
  EXPECT_EQ(tripSteps, 1);
  EXPECT_EQ(context().move_locs().size(), 1u);
  EXPECT_EQ(server().lastRequest("loc").formValue("move_id"), "57");
}

TEST_F(PXMoveContextServiceTest, UploadsAreThrottledByTimeAndPlace) {
  struct Case {
    const char* name;
    std::chrono::seconds apart;
    double units;  // east of the first fix
    size_t uploads;
  };
  const Case kCases[] = {
      {"30 s and 5 units", 30s, 5, 1},
      {"30 s and 12 units", 30s, 12, 2},
      {"61 s at one place", 61s, 0, 2},
  };
  double latitude = 30.25;
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    env().clock().jumpBy(120s);  // the previous case's throttle has run out
    latitude += 0.01;
    server().clearRequests();
    takeFix(fixAt(latitude, 120.16));
    const PXUserLocInfo first = context().curr_pos();
    env().clock().jumpBy(c.apart);
    takeFix(fixAt(latitude, 120.16 + c.units / kUnitsPerDegree));
    EXPECT_EQ(server().requestCount("loc"), c.uploads);
    if (c.uploads == 1) {
      // A throttled fix changes nothing.
      EXPECT_EQ(context().curr_pos().coordinate(), first.coordinate());
      EXPECT_EQ(map.reverseGeoCodes().size() % 2, 1u);
    }
  }
}

TEST_F(PXMoveContextServiceTest, FailedUploadDoesNotAdvanceTheThrottle) {
  server().replyOnce("loc", Reply::envelope(1, "忙"));
  takeFix(fixAt(30.25, 120.16));
  EXPECT_EQ(service().lastUploadedTime(), 0);
  EXPECT_FALSE(service().lastUploadedLocation());
  env().clock().jumpBy(10s);
  takeFix(fixAt(30.25, 120.16));
  EXPECT_EQ(server().requestCount("loc"), 2u);
  EXPECT_EQ(service().lastUploadedTime(), kit::Time::now().secondsSince1970());
}

TEST_F(PXMoveContextServiceTest, RawFixIsUsedWithoutNetworkOrAfterAGeocodingError) {
  const kit::Location fix = fixAt(30.25, 120.16);
  const PXUserLocInfo raw = PXMoveContextService::getUserLocInfo(fix);

  // A failed geocoding answers with an empty result; its (0, 0) must not
  // become the position of the trip.
  context().setMove_id(57);
  context().setLocation(fix);
  service().moveContextUpdate(false);
  ASSERT_EQ(map.reverseGeoCodes().size(), 1u);
  map.answerReverseGeoCode(0, kit::MapReverseGeoCodeResult(), 4);
  flush();
  EXPECT_EQ(context().curr_pos().coordinate(), raw.coordinate());
  EXPECT_EQ(context().curr_pos().loc_name, "");
  ASSERT_EQ(context().move_locs().size(), 1u);
  EXPECT_NE(context().move_locs()[0]["lat"].doubleValue(), 0);
  EXPECT_EQ(server().requestCount("loc"), 1u);

  // Without network no geocoding starts; the raw fix is the position.
  env().clock().jumpBy(61s);
  network().setStatus(kit::NetworkStatus::kNotReachable);
  env().runUntilIdle();
  context().setLocation(fixAt(30.26, 120.16));
  service().moveContextUpdate(false);
  EXPECT_EQ(map.reverseGeoCodes().size(), 1u);
  EXPECT_EQ(context().curr_pos().coordinate(), PXMoveContextService::getUserLocInfo(fixAt(30.26, 120.16)).coordinate());
}

TEST_F(PXMoveContextServiceTest, NewUploadCancelsTheOneInFlight) {
  server().stall("loc");
  context().setLocation(fixAt(30.25, 120.16));
  service().moveContextUpdate(false);
  map.answerReverseGeoCode(0, kit::MapReverseGeoCodeResult{{}, {}, PXCoorUtil::wgs2bd({30.25, 120.16})});
  ASSERT_TRUE(env().runUntil([&] { return server().requestCount("loc") == 1; }));
  context().setLocation(fixAt(30.3, 120.16));
  service().moveContextUpdate(false);
  map.answerReverseGeoCode(1, kit::MapReverseGeoCodeResult{{}, {}, PXCoorUtil::wgs2bd({30.3, 120.16})});
  server().release("loc");
  flush();
  // Only the second upload's answer counts: the first was cancelled.
  ASSERT_TRUE(env().runUntil([&] { return service().lastUploadedLocation().has_value(); }));
  EXPECT_EQ(service().lastUploadedLocation()->coordinate.latitude, 30.3);
}

TEST_F(PXMoveContextServiceTest, WithoutAFixOnlyAnnounces) {
  service().moveContextUpdate(false);
  EXPECT_EQ(locationUpdates, 1);
  EXPECT_FALSE(context().hasCurrPos());
  EXPECT_TRUE(map.reverseGeoCodes().empty());
}

}  // namespace
