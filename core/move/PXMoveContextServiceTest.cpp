#include "core/move/PXMoveContextService.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/PXNotification.h"
#include "core/location/PXCoorUtil.h"
#include "core/location/PXCoordinateConversion.h"
#include "core/move/PXMoveContext.h"
#include "kit/base/Json.h"
#include "kit/base/NotificationCenter.h"
#include "kit/gui/Application.h"
#include "kit/net/testing/ProgressCountingHttpClient.h"
#include "kit/services/LocalNotificationCenter.h"
#include "kit/services/NetworkMapComponent.h"
#include "kit/services/OfflineMapComponent.h"
#include "kit/services/testing/FakeMapComponent.h"
#include "testsupport/PXFakeMapServer.h"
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
    ASSERT_TRUE(env().runUntil([&] { return !service().isUploading(); }));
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

// A trip fixture: the phone at a fixed place, the destination `units` map
// units east of where the fix puts the phone.
class PXMoveContextServiceReminderTest : public PXMoveContextServiceTest {
 protected:
  void startTrip(int32_t moveId, int32_t type, int32_t secondsAgo, double units) {
    context().resetContext();
    context().setType(type);
    context().setStart_time(static_cast<int32_t>(kit::Time::now().wholeSecondsSince1970()) - secondsAgo);
    const kit::LocationCoordinate2D here = PXMoveContextService::getUserLocInfo(fixAt(30.25, 120.16)).coordinate();
    PXCoordinatePoint m = PXCoordinateConversion::fixLatLngToMercator({here.longitude, here.latitude});
    m.x += units;
    const PXCoordinatePoint there = PXCoordinateConversion::fixMercatorToLatLng(m);
    context().setTo_pos(PXUserLocInfo::create({there.y, there.x}));
    context().setMove_id(moveId);
    server().reply("move/" + std::to_string(moveId) + "/reschedule", Reply::envelope(0));
  }
  double distanceToDestination() {
    return PXCoorUtil::distanceFromCoordinate(PXMoveContextService::getUserLocInfo(fixAt(30.25, 120.16)).coordinate(),
                                              context().to_pos()->coordinate());
  }
  void fix(double speed, bool background) {
    kit::Location f = fixAt(30.25, 120.16);
    f.speed = speed;
    takeFix(f, background);
  }
  // The reminders presented so far, by message type.
  std::vector<int64_t> reminders() {
    std::vector<int64_t> types;
    for (const auto& d : notifications().delivered()) types.push_back(d.notification.userInfo["type"].intValue());
    return types;
  }
  kit::LocalNotificationCenter& notifications() { return kit::LocalNotificationCenter::current(); }
};

TEST_F(PXMoveContextServiceReminderTest, NearDestinationReminderBoundaries) {
  struct Case {
    const char* name;
    int32_t secondsAgo;
    double units;
    bool background;
    bool reminded;
  };
  const Case kCases[] = {
      {"60 s into the trip", 60, 150, false, false},
      {"61 s into the trip", 61, 150, false, true},
      {"just within 200 units", 300, 199.6, false, true},
      {"just beyond 200 units", 300, 200.4, false, false},
      {"in the background", 300, 100, true, true},
  };
  int32_t moveId = 100;
  std::vector<double> autoQuits;
  service().autoQuitInBackground = [&](double seconds) { autoQuits.push_back(seconds); };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    startTrip(++moveId, 1, c.secondsAgo, c.units);
    ASSERT_EQ(distanceToDestination() <= 200, c.units < 200);
    const size_t before = notifications().delivered().size();
    autoQuits.clear();
    fix(-1, c.background);
    fix(-1, c.background);  // at most once per trip
    const std::string reschedule = "move/" + std::to_string(moveId) + "/reschedule";
    if (!c.reminded) {
      EXPECT_EQ(notifications().delivered().size(), before);
      EXPECT_EQ(server().requestCount(reschedule), 0u);
      EXPECT_FALSE(context().will_arrive_reminded());
      continue;
    }
    ASSERT_EQ(notifications().delivered().size(), before + 1);
    const kit::LocalNotification& n = notifications().delivered().back().notification;
    EXPECT_EQ(n.alertBody, "您已接近目的地, 2分钟后将自动退出走夜路.");
    EXPECT_EQ(n.alertAction, "查看");
    EXPECT_EQ(n.applicationIconBadgeNumber, 1);
    EXPECT_EQ(n.soundName, "alarm.caf");
    EXPECT_EQ(n.userInfo["type"].intValue(), 1001);
    EXPECT_EQ(n.userInfo["mid"].intValue(), moveId);
    EXPECT_EQ(n.userInfo["time"].intValue(), kit::Time::now().wholeSecondsSince1970());
    EXPECT_EQ(n.userInfo["aps"]["alert"].asString(), n.alertBody);
    ASSERT_TRUE(env().runUntil([&] { return server().requestCount(reschedule) == 1; }));
    EXPECT_EQ(server().lastRequest(reschedule).queryValue("expect"), "120");
    EXPECT_EQ(autoQuits, c.background ? std::vector<double>{120} : std::vector<double>{});
  }
}

TEST_F(PXMoveContextServiceReminderTest, GotInCarReminderOnlyForRidesAtTwentyKilometresAnHour) {
  struct Case {
    const char* name;
    int32_t type;
    double speed;
    bool reminded;
  };
  const Case kCases[] = {
      {"a ride at 5.5 m/s", 2, 5.5, false},
      {"a ride at 5.6 m/s", 2, 5.6, true},
      {"an unknown speed", 2, -1, false},
      {"a walk, however fast", 1, 30, false},
  };
  int32_t moveId = 200;
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    startTrip(++moveId, c.type, 30, 5000);
    const size_t before = reminders().size();
    fix(c.speed, false);
    fix(c.speed, false);  // at most once per trip
    EXPECT_EQ(reminders().size() - before, c.reminded ? 1u : 0u);
    EXPECT_EQ(context().on_car_reminded(), c.reminded);
    if (!c.reminded) continue;
    const kit::LocalNotification& n = notifications().delivered().back().notification;
    EXPECT_EQ(n.alertBody, "您已上车, 向监护人报一下车牌号吧.");
    EXPECT_EQ(n.alertAction, "好的");
    EXPECT_EQ(n.userInfo["type"].intValue(), 1002);
    // A new route estimate was asked for.
    EXPECT_FALSE(map.routeSearches().empty());
  }
}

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
  takeFix(fixAt(39.90923, 116.397428));
  EXPECT_EQ(locationUpdates, 1);
  EXPECT_EQ(seenByScreens, 0);  // announced first, then the position follows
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

  // During a trip the position becomes a track point.
  env().clock().jumpBy(61s);
  context().setMove_id(57);
  context().setLocation(fixAt(39.91, 116.4));
  service().moveContextUpdate(true);
  map.answerReverseGeoCode(1, kit::MapReverseGeoCodeResult{{}, {}, PXCoorUtil::wgs2bd({39.91, 116.4})});
  // A background upload holds a background task until it is answered.
  EXPECT_TRUE(service().holdsBackgroundTask());
  EXPECT_EQ(kit::Application::shared().backgroundTaskCount(), 1u);
  flush();
  EXPECT_FALSE(service().holdsBackgroundTask());
  EXPECT_EQ(kit::Application::shared().backgroundTaskCount(), 0u);
  EXPECT_TRUE(service().isBackground());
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
  // The first upload would be answered as a success, the second as a failure.
  const std::string firstPos = server().lastRequest("loc").formValue("pos");
  server().replyBy("loc", [firstPos](const PXFakeAppServer::Request& request) {
    return request.formValue("pos") == firstPos ? Reply::envelope(0) : Reply::envelope(1, "忙");
  });
  context().setLocation(fixAt(30.3, 120.16));
  service().moveContextUpdate(false);
  map.answerReverseGeoCode(1, kit::MapReverseGeoCodeResult{{}, {}, PXCoorUtil::wgs2bd({30.3, 120.16})});
  ASSERT_TRUE(env().runUntil([&] { return server().requestCount("loc") == 2; }));
  EXPECT_NE(server().lastRequest("loc").formValue("pos"), firstPos);
  server().release("loc");
  flush();
  // Only the second upload's answer counts: the first was cancelled, so its success is never heard.
  EXPECT_FALSE(service().lastUploadedLocation().has_value());
  EXPECT_FALSE(service().isUploading());
}

TEST_F(PXMoveContextServiceTest, WithoutAFixOnlyAnnounces) {
  service().moveContextUpdate(false);
  EXPECT_EQ(locationUpdates, 1);
  EXPECT_FALSE(context().hasCurrPos());
  EXPECT_TRUE(map.reverseGeoCodes().empty());
}

// A walk on a map server whose reverse geocoding trickles its answers a
// byte at a time: the guardian's view of the walk must not wait for it.
class PXMoveContextServiceOnMapServerTest : public PXRequestTest {
 protected:
  PXMoveContextServiceOnMapServerTest() {
    server().reply("loc", Reply::envelope(0));
    maps_.server().reply("reverse", Reply::trickle(std::string(100000, ' '), 10ms));
    kit::NetworkMapComponent::Config config;
    config.searchUrl = maps_.baseUrl();
    config.routeUrl = maps_.baseUrl();
    config.userAgent = "tollan-test/1.0";
    auto offline = std::make_unique<kit::OfflineMapComponent>(
        [] { return std::vector<kit::MapPlace>{{"杭州市", PXCoorUtil::wgs2bd({30.27, 120.16})}}; });
    kit::MapComponent::install(
        std::make_unique<kit::NetworkMapComponent>(config, std::move(offline), kit::MapDatum{}, http_));
  }

  // One second of the walk: moved on once the latest byte of a trickle in
  // flight has reached the main loop (nothing in flight: at once), so an
  // inactivity time-out that bytes restart is restarted every second.
  void walkOneSecond() {
    const int seen = http_.progressReports();
    ASSERT_TRUE(env().runUntil([&] { return http_.progressReports() > seen || http_.transfersInFlight() == 0; }));
    env().fastForwardBy(1s);
  }

  PXFakeMapServer maps_;
  kit::testing::ProgressCountingHttpClient http_{kit::HttpClient::current()};
};

TEST_F(PXMoveContextServiceOnMapServerTest, PositionsGoOutWithTheOfflineNameWhileTheReverseServerTrickles) {
  PXMoveContext& context = PXMoveContext::sharedInstance();
  context.setMove_id(57);
  context.setType(1);
  // Forty seconds of a night walk, a fix every six seconds (the location
  // service's pace), each about 110 m further north.
  for (int second = 0; second < 40; ++second) {
    if (second % 6 == 0) {
      context.setLocation(fixAt(30.25 + second / 6 * 0.001, 120.16));
      PXMoveContextService::sharedInstance().moveContextUpdate(false);
    }
    walkOneSecond();
  }
  ASSERT_TRUE(env().runUntil([&] { return server().requestCount("loc") == 7; }))
      << "position uploads in 40 s: " << server().requestCount("loc");
  EXPECT_EQ(maps_.server().requestCount("reverse"), 7u);
  const kit::Value pos = kit::Json::parse(server().lastRequest("loc").formValue("pos")).value_or(kit::Value());
  EXPECT_EQ(pos["city_name"].asString(), "杭州市");
  EXPECT_EQ(server().lastRequest("loc").formValue("move_id"), "57");
}

}  // namespace
