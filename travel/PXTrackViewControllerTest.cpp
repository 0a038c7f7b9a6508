#include <algorithm>
#include <cmath>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/audio/PXAmrConversion.h"
#include "core/audio/testing/PXAudioFixtures.h"
#include "core/db/PXDBManager.h"
#include "core/launch/PXScreenRegistry.h"
#include "core/location/PXMapPlaces.h"
#include "core/messages/PXMessageScreen.h"
#include "core/net/PXRequestKeeper.h"
#include "core/storage/PXLiteStorage.h"
#include "kit/gui/Application.h"
#include "kit/services/testing/FakeAudioService.h"
#include "kit/testing/EventInjector.h"
#include "kit/testing/GoldenImage.h"
#include "kit/services/NetworkMapComponent.h"
#include "testsupport/PXFakeMapServer.h"
#include "testsupport/PXRawHttpRecorder.h"
#include "testsupport/screen/PXScreenTest.h"
#include "travel/PXInviteHolderViewController.h"
#include "travel/PXTrackManager.h"
#include "travel/PXTrackViewController.h"
#include "travel/PXTravel.h"
#include "ui/alerts/PXFastServiceAlertView.h"
#include "ui/alerts/PXProgressOverlay.h"
#include "ui/base/PXBaseViewController.h"
#include "ui/base/PXViewControllerScreen.h"

namespace {

using namespace std::chrono_literals;

constexpr int32_t kLat = 31820000;
constexpr int32_t kLng = 117230000;
constexpr int32_t kFar = 1000;

kit::Value position(int64_t time, int32_t lat, int32_t lng, int ele = 80,
                    const std::string& name = "") {
  return kit::Value{
      {"time", time}, {"lat", lat},
      {"lng", lng},   {"ele", ele},
      {"degree", 30}, {"loc_name", name.empty() ? "地点" + std::to_string(time) : name}};
}

kit::Value point(int64_t time, int32_t lat, int32_t lng, kit::Dictionary extra = {}) {
  kit::Value p{{"pos", position(time, lat, lng)}, {"event_type", 0}};
  for (const auto& [key, value] : extra) p.set(key, value);
  return p;
}

kit::Value moveInfo(kit::Dictionary extra = {}) {
  const int64_t now = kit::Time::now().wholeSecondsSince1970();
  kit::Value move{{"move_id", "130"},
                  {"move_type", 1},
                  {"status", 0},
                  {"start_time", now - 1800},
                  {"arrive_time", now + 1800},
                  {"target_citycode", "0551"},
                  {"from_pos", position(now - 1800, kLat, kLng, 80, "家")},
                  {"to_pos", position(0, kLat - kFar, kLng - kFar, 0, "公司")},
                  {"target_user", kit::Value{{"user_id", "7"},
                                             {"user_name", "王小明"},
                                             {"user_phone", "13800000000"},
                                             {"gender", 1}}}};
  for (const auto& [key, value] : extra) move.set(key, value);
  return move;
}

PXFakeAppServer::Reply track(std::vector<kit::Value> points, kit::Dictionary move = {}) {
  kit::Value list = kit::Value::array();
  for (kit::Value& p : points) list.append(std::move(p));
  return PXFakeAppServer::Reply::envelope(
      0, "", {{"move_info", moveInfo(std::move(move))}, {"pos_track", list}});
}

class PXTrackViewControllerTest : public PXScreenTest {
 protected:
  PXTrackViewControllerTest() {
    PXDBManager::sharedInstance().setupDatabase();
    PXTravel::registerScreens();
    now_ = kit::Time::now().wholeSecondsSince1970();
  }

  PXTrackViewController* open(PXFakeAppServer::Reply first) {
    server().reply(kPath, std::move(first));
    auto screen = kit::ViewController::create<PXTrackViewController>();
    screen->setMoveId("130");
    track_ = push(std::move(screen));
    settle();
    return track_;
  }
  // A track seen up to five minutes ago, with newer points since and a voice note.
  void openSeenAndNewLines() {
    PXTrackManager::sharedInstance().saveTrackLastAccessTime("130", now_ - 300);
    open(track({
        point(now_ - 600, kLat, kLng),
        point(now_ - 500, kLat + 2 * kFar, kLng + kFar / 2),
        point(now_ - 300, kLat + 3 * kFar, kLng + kFar),
        point(now_ - 200, kLat + 5 * kFar, kLng + kFar, {{"event_type", 105}, {"file_type", 2}}),
        point(now_ - 60, kLat + 6 * kFar, kLng + kFar * 3 / 2),
    }));
  }
  void settle() {
    EXPECT_TRUE(env().runUntil([&] { return !track_->isRequesting(); }));
    env().runUntilIdle();
  }
  // Lets the 30-s refresh run and waits for its answer.
  void refresh() {
    env().fastForwardBy(30s);
    settle();
  }
  std::string fromTime() { return server().lastRequest(kPath).queryValue("from_time"); }
  // The toast's text without the blanks it is padded with.
  std::string toast() {
    std::string text = PXFastServiceAlertView::sharedInstance().visibleText();
    const size_t first = text.find_first_not_of(' ');
    if (first == std::string::npos) return "";
    return text.substr(first, text.find_last_not_of(' ') - first + 1);
  }
  std::vector<uint64_t> pinTypes() {
    std::vector<uint64_t> types;
    for (const auto& a : track_->mapView()->annotations())
      types.push_back(static_cast<PXRouteAnnotation*>(a.get())->type);
    return types;
  }

  static constexpr char kPath[] = "move/130/locs";
  int64_t now_ = 0;
  PXTrackViewController* track_ = nullptr;
};

TEST_F(PXTrackViewControllerTest, AsksForNewerPointsEvery30sUntilTheTripIsOver) {
  open(track({point(now_ - 100, kLat, kLng), point(now_ - 50, kLat + kFar, kLng)}));
  EXPECT_EQ(fromTime(), "-1");
  EXPECT_EQ(track_->lastTrackPOSTime(), now_ - 50);
  EXPECT_EQ(PXTrackManager::sharedInstance().getTrackLastAccessTime("130"), now_ - 50);
  EXPECT_TRUE(track_->isRefreshScheduled());

  server().reply(kPath, track({point(now_ - 10, kLat + 2 * kFar, kLng)}));
  refresh();
  EXPECT_EQ(fromTime(), std::to_string(now_ - 50));
  EXPECT_EQ(track_->trackInfo()->pos_track.size(), 3u);  // joined to what was held
  // A failed refresh keeps the drawing and asks again with the same time.
  server().reply(kPath, PXFakeAppServer::Reply::envelope(500, "busy"));
  refresh();
  EXPECT_EQ(track_->trackInfo()->pos_track.size(), 3u);
  EXPECT_TRUE(toast().empty());
  server().reply(kPath, track({}, {{"status", 100}}));
  refresh();
  EXPECT_EQ(fromTime(), std::to_string(now_ - 10));
  EXPECT_FALSE(track_->isRefreshScheduled());
  EXPECT_TRUE(track_->askRecBtn()->isHidden());
  const size_t asked = server().requestCount(kPath);
  env().fastForwardBy(120s);
  EXPECT_EQ(server().requestCount(kPath), asked);
}

// The loading overlay on the screen's content view, or null.
PXProgressOverlay* loadingOverlay(PXTrackViewController& screen) {
  for (const auto& view : screen.baseView()->subviews()) {
    auto* overlay = dynamic_cast<PXProgressOverlay*>(view.get());
    if (overlay && overlay->isShowing()) return overlay;
  }
  return nullptr;
}

TEST_F(PXTrackViewControllerTest, OnlyTheFirstLoadsShowTheLoadingOverlay) {
  // Each load is held at the server while the screen is looked at.
  auto load = [&](PXFakeAppServer::Reply reply, size_t nth, auto&& send) {
    server().stall(kPath);
    server().reply(kPath, std::move(reply));
    send();
    EXPECT_TRUE(env().runUntil([&] { return server().requestCount(kPath) == nth; }));
    PXProgressOverlay* overlay = loadingOverlay(*track_);
    const std::string shown = overlay ? overlay->labelText() : "";
    server().release(kPath);
    settle();
    EXPECT_EQ(loadingOverlay(*track_), nullptr);
    return shown;
  };
  auto screen = kit::ViewController::create<PXTrackViewController>();
  screen->setMoveId("130");
  EXPECT_EQ(load(track({point(now_ - 100, kLat, kLng)}), 1, [&] { track_ = push(std::move(screen)); }),
            "正在获取轨迹...");
  // The second load still has no earlier track to show; from the third on
  // both are held and the refresh runs without an overlay.
  EXPECT_EQ(load(track({point(now_ - 50, kLat + kFar, kLng)}), 2, [&] { env().fastForwardBy(30s); }),
            "正在获取轨迹...");
  EXPECT_EQ(load(track({point(now_ - 10, kLat + 2 * kFar, kLng)}), 3, [&] { env().fastForwardBy(30s); }), "");

  // Opened from the trips list the trip is held from the start: only the
  // first load shows.
  auto fromList = kit::ViewController::create<PXTrackViewController>();
  fromList->setMoveId("130");
  auto record = std::make_shared<PXTrackInfo>();
  record->move_info.move_id = "130";
  fromList->setTrackInfo(std::move(record), /*withPoints=*/false);
  EXPECT_EQ(load(track({point(now_ - 100, kLat, kLng)}), 4, [&] { track_ = push(std::move(fromList)); }),
            "正在获取轨迹...");
  EXPECT_EQ(load(track({point(now_ - 5, kLat + kFar, kLng)}), 5, [&] { env().fastForwardBy(30s); }), "");
}

TEST_F(PXTrackViewControllerTest, ErrorRepliesNeverReplaceTheHeldTrack) {
  // An error envelope carrying data, and a success whose data is not a track.
  open(track({point(now_ - 100, kLat, kLng), point(now_ - 50, kLat + kFar, kLng)}));
  const size_t held = track_->trackInfo()->pos_track.size();
  for (PXFakeAppServer::Reply reply :
       {PXFakeAppServer::Reply::envelope(
            3, "bad", {{"pos_track", kit::Value::array()}, {"move_info", moveInfo()}}),
        PXFakeAppServer::Reply::envelope(0, "", kit::Value::array())}) {
    server().reply(kPath, std::move(reply));
    refresh();
    ASSERT_NE(track_->trackInfo(), nullptr);
    EXPECT_EQ(track_->trackInfo()->pos_track.size(), held);
    EXPECT_EQ(pinTypes().size(), 3u);  // destination, start, user
  }
  // The next good reply is still joined to the older points.
  server().reply(kPath, track({point(now_ - 10, kLat + 2 * kFar, kLng)}));
  refresh();
  EXPECT_EQ(track_->trackInfo()->pos_track.size(), held + 1);
}

TEST_F(PXTrackViewControllerTest, AFailedFirstLoadSaysSoAndRetries) {
  open(PXFakeAppServer::Reply::envelope(500, "busy"));
  EXPECT_EQ(toast(), "轨迹获取失败");
  EXPECT_TRUE(track_->isRefreshScheduled());
  // Nobody is known to ask a remote recording of yet.
  ASSERT_TRUE(tap(track_->askRecBtn()));
  EXPECT_TRUE(alerts().empty());
  EXPECT_EQ(toast(), "远程录音发送失败");
  server().reply(kPath, track({point(now_ - 100, kLat, kLng)}));
  refresh();
  EXPECT_EQ(pinTypes(), (std::vector<uint64_t>{1, 5}));
  for (const PXFakeAppServer::Request& sent : server().requests()) EXPECT_NE(sent.path.rfind("ask/", 0), 0u);
}

TEST_F(PXTrackViewControllerTest, PinsLinesAndHeaderFromTheLastSeenTime) {
  PXTrackManager::sharedInstance().saveTrackLastAccessTime("130", now_ - 300);
  open(track({
      point(now_ - 500, kLat, kLng),
      point(now_ - 400, kLat + kFar, kLng),
      point(now_ - 300, kLat + 2 * kFar, kLng),
      point(now_ - 200, kLat + 3 * kFar, kLng, {{"event_type", 101}}),
      point(now_ - 100, kLat + 4 * kFar, kLng,
            {{"event_type", 105}, {"file_type", 2}, {"file_id", "v1"}}),
      point(now_ - 60, kLat + 4 * kFar + 1, kLng),
  }));
  EXPECT_EQ(pinTypes(), (std::vector<uint64_t>{1, 0, 8, 7, 10, 7, 5}));
  ASSERT_NE(track_->preLine(), nullptr);
  ASSERT_NE(track_->newLine(), nullptr);
  EXPECT_EQ(track_->preLine()->points().size(), 3u);
  EXPECT_EQ(track_->newLine()->points().size(), 4u);
  EXPECT_TRUE(track_->newImportantEventFlag());
  EXPECT_FALSE(track_->eventListNewFlagView()->isHidden());
  ASSERT_NE(track_->currentAnnotation(), nullptr);
  EXPECT_EQ(track_->currentAnnotation(), track_->lastAnnotation());
  EXPECT_TRUE(track_->currentAnnotation()->selected);
  EXPECT_EQ(track_->currentLocationLbl()->text(), "地点" + std::to_string(now_ - 60));
  EXPECT_NE(track_->currentDetailLbl()->text().find(" 精度30米"), std::string::npos);
  EXPECT_EQ(track_->eleValueLbl()->text(), "80%");
  EXPECT_EQ(track_->events().size(), 2u);

  // Selecting another pin shows its point and centres the map on it.
  std::shared_ptr<PXRouteAnnotation> alarm = track_->events()[0];
  track_->selectAnnotation(alarm);
  EXPECT_EQ(track_->currentAnnotation(), alarm);
  EXPECT_FALSE(track_->lastAnnotation()->selected);
  EXPECT_EQ(track_->currentLocationLbl()->text(), "地点" + std::to_string(now_ - 200));
  track_->selectLastLoc();
  EXPECT_EQ(track_->currentAnnotation(), track_->lastAnnotation());
}

TEST_F(PXTrackViewControllerTest, BatteryPictures) {
  struct Case {
    int percent;
    const char* normal;
    const char* alarm;
  };
  for (const Case& c :
       {Case{4, "ele_big_color_0", "ele_big_0"}, Case{5, "ele_big_color_1", "ele_big_1"},
        Case{100, "ele_big_color_10", "ele_big_10"}}) {
    EXPECT_EQ(PXTrackViewController::getEleValueImage("ele_big_color_", c.percent), c.normal);
    EXPECT_EQ(PXTrackViewController::getEleValueImage("ele_big_", c.percent), c.alarm);
  }
  kit::Value blankPos = position(now_ - 10, kLat, kLng, 4);
  blankPos.set("loc_name", "   ");
  kit::Value blank = point(now_ - 10, kLat, kLng, {{"pos", blankPos}});
  open(track({blank}, {{"alarm_status", 1}}));
  EXPECT_EQ(track_->currentLocationLbl()->text(), "未知地点");
  EXPECT_TRUE(track_->eleValueImage()->image().isSameObject(kit::Image::named("ele_big_0")));
}

TEST_F(PXTrackViewControllerTest, FooterTexts) {
  struct Case {
    const char* name;
    kit::Dictionary move;
    std::string expect;
    const char* status;  // null: hidden
  };
  const Case kCases[] = {
      {"59 s before the arrival", {{"arrive_time", now_ + 59}}, "预计0分钟后(", nullptr},
      {"overdue",
       {{"arrive_time", now_ - 60}, {"status", -100}},
       "到达, 已超时",
       "track_status_timeout"},
      {"over", {{"status", 110}}, "轨迹时间:", "track_status_end"},
      {"delayed", {{"status", -3}}, "分钟后(", "track_status_delay"},
      {"alarm first", {{"status", -3}, {"alarm_status", 2}}, "分钟后(", "track_status_alarm"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    open(track({point(now_ - 10, kLat, kLng)}, c.move));
    EXPECT_NE(track_->expectTimeLbl()->text().find(c.expect), std::string::npos)
        << track_->expectTimeLbl()->text();
    EXPECT_EQ(track_->expectTimeLbl()->frame().x, 43);
    EXPECT_LE(track_->expectTimeLbl()->frame().width, 180);
    EXPECT_EQ(track_->currentStatusView()->isHidden(), c.status == nullptr);
    if (c.status) {
      EXPECT_TRUE(track_->currentStatusView()->image().isSameObject(kit::Image::named(c.status)));
      EXPECT_EQ(track_->currentStatusView()->frame().x,
                track_->expectTimeLbl()->frame().maxX() + 8);
    }
    EXPECT_EQ(track_->startLocationLbl()->text(), "家");
    EXPECT_EQ(track_->endLocationLbl()->text(), "公司");
    navigation().popViewController(false);
    env().runUntilIdle();
  }
}

TEST_F(PXTrackViewControllerTest, OpenedFromAMessageTheFooterIsEmptyUntilTheTripArrives) {
  server().stall(kPath);
  std::unique_ptr<kit::ViewController> screen =
      PXViewControllerScreen::controllerOf(PXScreenRegistry::sharedInstance().create(
          PXMessageScreen::kTrack, kit::Value{{"moveId", "130"}, {"eventId", 9}}));
  track_ = push(std::unique_ptr<PXTrackViewController>(
      static_cast<PXTrackViewController*>(screen.release())));
  EXPECT_EQ(track_->moveId(), "130");
  EXPECT_EQ(track_->eventId(), 9);
  EXPECT_EQ(track_->expectTimeLbl()->text(), "");
  EXPECT_EQ(track_->startLocationLbl()->text(), "");
  EXPECT_TRUE(track_->currentStatusView()->isHidden());
  server().reply(kPath, track({point(now_ - 10, kLat, kLng)}));
  server().release(kPath);
  settle();
  EXPECT_EQ(track_->startLocationLbl()->text(), "家");
}

// The trip id comes from a server record or a message: it names one trip,
// never another path or a query.
TEST_F(PXTrackViewControllerTest, SendsTheTripIdAsOnePathSegment) {
  PXRawHttpRecorder recorder;
  PXLiteStorage::sharedInstance().setDomain_server(recorder.baseUrl());
  const std::pair<std::string, std::string> kCases[] = {
      {"130", "GET /move/130/locs?"},
      {"../x", "GET /move/..%2Fx/locs?"},
      {"a/b", "GET /move/a%2Fb/locs?"},
      {"1?x=2", "GET /move/1%3Fx%3D2/locs?"},
      {"..", "GET /move/%2E%2E/locs?"},
  };
  for (const auto& [id, start] : kCases) {
    SCOPED_TRACE(id);
    // A failed first load is asked again, so an earlier screen's asks may
    // still arrive: look for this screen's among the newer ones.
    const size_t index = recorder.rawRequests().size();
    auto screen = kit::ViewController::create<PXTrackViewController>();
    screen->setMoveId(id);
    track_ = push(std::move(screen));
    EXPECT_TRUE(env().runUntil([&, &prefix = start] {
      const std::vector<std::string> raw = recorder.rawRequests();
      return std::any_of(raw.begin() + index, raw.end(),
                         [&](const std::string& r) { return r.rfind(prefix, 0) == 0; });
    }));
    settle();
    navigation().popViewController(false);
    env().runUntilIdle();
  }
}

TEST_F(PXTrackViewControllerTest, RemoteRecordingAtMostOnceIn15Seconds) {
  open(track({point(now_ - 10, kLat, kLng)}));
  server().reply("ask/7/rec", PXFakeAppServer::Reply::envelope(0));
  ASSERT_TRUE(tap(track_->askRecBtn()));
  ASSERT_EQ(alerts().size(), 1u);
  EXPECT_EQ(alerts().back()->message(), "正要远程请求对方10秒录音, 确认发起吗?");
  ASSERT_TRUE(tapAlertButton(1));
  EXPECT_TRUE(env().runUntil([&] { return server().requestCount("ask/7/rec") == 1; }));
  EXPECT_TRUE(env().runUntil([&] { return toast() == "远程录音已发送"; }));
  EXPECT_EQ(server().lastRequest("ask/7/rec").method, "POST");
  EXPECT_EQ(server().lastRequest("ask/7/rec").formValue("move_id"), "130");

  env().fastForwardBy(10s);
  ASSERT_TRUE(tap(track_->askRecBtn()));
  EXPECT_TRUE(alerts().empty());
  EXPECT_EQ(toast(), "您请求远程录音太过频繁");

  // After a failed request the guardian may ask again at once.
  env().fastForwardBy(6s);
  server().reply("ask/7/rec", PXFakeAppServer::Reply::envelope(500, "busy"));
  ASSERT_TRUE(tap(track_->askRecBtn()));
  ASSERT_TRUE(tapAlertButton(1));
  EXPECT_TRUE(env().runUntil([&] { return toast() == "远程录音发送失败"; }));
  ASSERT_TRUE(tap(track_->askRecBtn()));
  EXPECT_EQ(alerts().size(), 1u);
}

// What a guardian asks of someone else (a remote recording, a connection by
// secret code) still reaches the server when the screen is popped at once;
// its answer is told nowhere, since the screen has gone.
TEST_F(PXTrackViewControllerTest, AsksSentJustBeforeLeavingStillReachTheServer) {
  struct Case {
    const char* name;
    const char* path;
    std::function<void()> ask;
    std::string told;  // the toast once the answer has come, wherever the person is
  };
  const Case kCases[] = {
      {"remote recording", "ask/7/rec",
       [this] {
         open(track({point(now_ - 10, kLat, kLng)}));
         ASSERT_TRUE(tap(track_->askRecBtn()));
         ASSERT_TRUE(tapAlertButton(1));
       },
       ""},
      {"connection by code", "guardian/AB12/connect",
       [this] {
         PXLiteStorage::sharedInstance().setUser_id(std::string("1001"));
         auto* invite = push(kit::ViewController::create<PXInviteHolderViewController>());
         ASSERT_TRUE(tap(invite->headerButtons()[2]));
         ASSERT_NE(invite->inputMaskAlertView(), nullptr);
         invite->inputMaskAlertViewClickedButtonAtIndex(*invite->inputMaskAlertView(), 1, "AB12");
       },
       PXInviteHolderViewController::kConnectedText},
  };
  push(kit::ViewController::create<PXBaseViewController>());  // the screen the user goes back to
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    server().reply(c.path, PXFakeAppServer::Reply::envelope(0));
    server().stall(c.path);
    c.ask();
    ASSERT_FALSE(HasFatalFailure());
    navigation().popViewController(false);
    env().runUntilIdle();
    track_ = nullptr;
    ASSERT_TRUE(outlivesItsScreen(c.path));
    EXPECT_EQ(server().requestCount(c.path), 1u);
    EXPECT_EQ(PXRequestKeeper::sharedInstance().pendingCount(), 0u);
    EXPECT_EQ(toast(), c.told);
  }
}

TEST_F(PXTrackViewControllerTest, CallSheetsAndTheCannotDialAlert) {
  open(track({point(now_ - 10, kLat, kLng)}));
  EXPECT_TRUE(track_->callBabyBtn()->isEnabled());
  struct Case {
    kit::Button* button;
    const char* number;
  };
  for (const Case& c :
       {Case{track_->call110Btn(), "0551110"}, Case{track_->callBabyBtn(), "13800000000"}}) {
    SCOPED_TRACE(c.number);
    ASSERT_TRUE(tap(c.button));
    ASSERT_NE(track_->callActionSheet(), nullptr);
    EXPECT_EQ(track_->callActionSheet()->buttonTitleAtIndex(0), c.number);
    EXPECT_EQ(track_->callActionSheet()->buttonTitleAtIndex(1), "取消");
    track_->callActionSheet()->dismissWithClickedButtonIndex(0, false);
    env().runUntilIdle();
    EXPECT_EQ(track_->callActionSheet(), nullptr);
    ASSERT_EQ(alerts().size(), 1u);
    EXPECT_EQ(alerts().back()->title(), "提示");
    EXPECT_EQ(alerts().back()->message(), PXTrackViewController::kCannotDial);
    ASSERT_TRUE(tapAlertButton(0));
  }
  kit::Application& app = kit::Application::shared();
  app.setCanOpenSchemeForTesting("tel", true);
  ASSERT_TRUE(tap(track_->call110Btn()));
  track_->callActionSheet()->dismissWithClickedButtonIndex(0, false);
  env().runUntilIdle();
  EXPECT_TRUE(alerts().empty());
  EXPECT_EQ(app.openedURLs().back(), "tel:0551110");

  // No city code: "110"; an invalid phone disables the call button.
  navigation().popViewController(false);
  env().runUntilIdle();
  open(track({point(now_ - 10, kLat, kLng)},
             {{"target_citycode", ""},
              {"target_user", kit::Value{{"user_id", "7"}, {"user_phone", "12"}}}}));
  EXPECT_FALSE(track_->callBabyBtn()->isEnabled());
  ASSERT_TRUE(tap(track_->call110Btn()));
  EXPECT_EQ(track_->callActionSheet()->buttonTitleAtIndex(0), "110");
}

TEST_F(PXTrackViewControllerTest, EventListNewestFirstWithRoutePicturesAndVoiceNotes) {
  kit::testing::FakeAudioService::install();
  open(track({
      point(now_ - 300, kLat, kLng, {{"event_type", 101}, {"event_desc", "报警"}}),
      point(now_ - 200, kLat + kFar, kLng,
            {{"event_type", 105}, {"file_type", 2}, {"file_id", "v1"}}),
      point(now_ - 100, kLat + 2 * kFar, kLng,
            {{"event_type", 105}, {"file_type", 2}, {"file_id", "v2"}}),
      point(now_ - 50, kLat + 3 * kFar, kLng,
            {{"event_type", 104}, {"file_type", 4}, {"text", "到了"}}),
      point(now_ - 10, kLat + 4 * kFar, kLng, {{"event_type", 100}}),
  }));
  kit::TableView* table = track_->eventAttachmentsTableView();
  ASSERT_EQ(table->numberOfRows(0), 6);
  auto* title = static_cast<kit::Label*>(track_->eventListTableHeaderView()->viewWithTag(81));
  EXPECT_EQ(title->text(), "事件轨迹(5)");

  ASSERT_TRUE(tap(track_->showEventListBtn()));
  env().fastForwardBy(1s);
  EXPECT_TRUE(track_->eventListOpened());
  EXPECT_FALSE(track_->newImportantEventFlag());
  EXPECT_TRUE(track_->eventListNewFlagView()->isHidden());
  EXPECT_FALSE(track_->maskView()->isHidden());

  struct Row {
    const char* route;
    const char* place;
  };
  const Row kRows[] = {{"track_route_last", "地点"},
                       {"track_route_middle", ""},
                       {"track_route_middle", ""},
                       {"track_route_middle", ""},
                       {"track_route_first", ""}};
  const auto cellAt = [&](int row) { return table->cellForRow({0, row}); };
  for (int row = 1; row <= 5; ++row) {
    SCOPED_TRACE(row);
    table->scrollToRow({0, row}, kit::TableViewScrollPosition::kTop, false);
    kit::TableViewCell* cell = cellAt(row);
    ASSERT_NE(cell, nullptr);
    auto* route = static_cast<kit::ImageView*>(cell->contentView()->viewWithTag(91));
    EXPECT_TRUE(route->image().isSameObject(kit::Image::named(kRows[row - 1].route)));
    EXPECT_EQ(cell->tag(), PXTrackViewController::kEventCellTagBase + 5 - row);
  }
  table->scrollToRow({0, 5}, kit::TableViewScrollPosition::kTop, false);
  EXPECT_FALSE(cellAt(5)->contentView()->viewWithTag(97)->isHidden());  // the alarm

  // Voice notes: a tap plays, a second one stops; another note stops the first.
  server().stall("file/v2");
  server().stall("file/v1");
  table->scrollToRow({0, 3}, kit::TableViewScrollPosition::kTop, false);
  auto* v2 = static_cast<kit::ImageView*>(cellAt(3)->contentView()->viewWithTag(95));
  auto* v1 = static_cast<kit::ImageView*>(cellAt(4)->contentView()->viewWithTag(95));
  track_->onEventTypeBtnClick(cellAt(3)->tag(), *v2);
  EXPECT_TRUE(v2->isAnimating());
  EXPECT_EQ(track_->playing(), v2);
  track_->onEventTypeBtnClick(cellAt(4)->tag(), *v1);
  EXPECT_FALSE(v2->isAnimating());
  EXPECT_TRUE(v1->isAnimating());
  track_->onEventTypeBtnClick(cellAt(4)->tag(), *v1);
  EXPECT_FALSE(v1->isAnimating());
  EXPECT_EQ(track_->playing(), nullptr);

  // A note that cannot be fetched stops its icon.
  server().reply("file/v1", PXFakeAppServer::Reply::json("{}", 404));
  server().release("file/v1");
  track_->onEventTypeBtnClick(cellAt(4)->tag(), *v1);
  EXPECT_TRUE(v1->isAnimating());
  EXPECT_TRUE(env().runUntil([&] {
    env().runUntilIdle();
    return track_->playing() == nullptr;
  }));
  EXPECT_FALSE(v1->isAnimating());

  // A text note shows its text.
  table->scrollToRow({0, 2}, kit::TableViewScrollPosition::kTop, false);
  auto* text = static_cast<kit::ImageView*>(cellAt(2)->contentView()->viewWithTag(95));
  track_->onEventTypeBtnClick(cellAt(2)->tag(), *text);
  ASSERT_EQ(alerts().size(), 1u);
  EXPECT_EQ(alerts().back()->message(), "到了");
  tapAlertButton(0);
  // A stale tag does nothing.
  track_->onEventTypeBtnClick(PXTrackViewController::kEventCellTagBase + 99, *text);
  EXPECT_TRUE(alerts().empty());

  // A row selects its point on the map.
  track_->didSelectRow(*table, {0, 5});
  EXPECT_EQ(track_->currentAnnotation(), track_->events()[0]);

  track_->closeTableList();
  env().fastForwardBy(1s);
  EXPECT_FALSE(track_->eventListOpened());
  EXPECT_TRUE(track_->maskView()->isHidden());
  EXPECT_TRUE(track_->eventListView()->isHidden());
  server().release("file/v2");
}

TEST_F(PXTrackViewControllerTest, AnInterruptionPausesTheVoiceNoteAndItsIconUntilItEnds) {
  kit::testing::FakeAudioService& audio = kit::testing::FakeAudioService::install();
  const PXBytes amr = encodePcmToAmr(px_testing::speechLikePcm(2 * 8000), 1, 16);
  server().reply("file/v1", PXFakeAppServer::Reply::raw(std::string(amr.begin(), amr.end()), "audio/amr"));
  open(track({point(now_ - 200, kLat, kLng),
              point(now_ - 100, kLat + kFar, kLng, {{"event_type", 105}, {"file_type", 2}, {"file_id", "v1"}})}));
  kit::TableViewCell* cell = track_->eventAttachmentsTableView()->cellForRow({0, 1});
  ASSERT_NE(cell, nullptr);
  auto* icon = static_cast<kit::ImageView*>(cell->contentView()->viewWithTag(95));
  track_->onEventTypeBtnClick(cell->tag(), *icon);
  ASSERT_TRUE(env().runUntil([&] {
    env().runUntilIdle();
    return audio.player() && audio.player()->isPlaying();
  }));
  kit::testing::FakeAudioPlayer* player = audio.player();
  ASSERT_DOUBLE_EQ(player->duration(), 2.0);

  env().fastForwardBy(500ms);
  player->beginInterruption();
  EXPECT_FALSE(icon->isAnimating());
  EXPECT_FALSE(player->isPlaying());
  env().fastForwardBy(30s);
  EXPECT_EQ(track_->playing(), icon);  // paused, not finished

  player->endInterruption();
  EXPECT_TRUE(icon->isAnimating());
  EXPECT_TRUE(player->isPlaying());
  env().fastForwardBy(1499ms);
  EXPECT_TRUE(icon->isAnimating());
  env().fastForwardBy(1ms);
  EXPECT_FALSE(icon->isAnimating());
  EXPECT_EQ(track_->playing(), nullptr);
}

// Rows are reused and remade by the 30-s refresh: the note playing keeps its
// animation in the row that shows it, and a tap there stops it.
TEST_F(PXTrackViewControllerTest, TheVoiceNotePlayingStaysWithItsRowThroughARefresh) {
  kit::testing::FakeAudioService::install();
  server().stall("file/v1");
  open(track({
      point(now_ - 300, kLat, kLng),
      point(now_ - 200, kLat + kFar, kLng, {{"event_type", 105}, {"file_type", 2}, {"file_id", "v1"}}),
      point(now_ - 100, kLat + 2 * kFar, kLng, {{"event_type", 105}, {"file_type", 2}, {"file_id", "v2"}}),
  }));
  ASSERT_TRUE(tap(track_->showEventListBtn()));
  env().fastForwardBy(1s);
  kit::TableView* table = track_->eventAttachmentsTableView();
  // The attachment icon of each shown row, by the note's file.
  const auto icons = [&] {
    std::map<std::string, kit::ImageView*> byFile;
    for (kit::TableViewCell* cell : table->visibleCells()) {
      const int index = cell->tag() - PXTrackViewController::kEventCellTagBase;
      if (index < 0 || index >= static_cast<int>(track_->events().size())) continue;
      const std::string file = track_->events()[index]->info.value_or(PXTrackPosInfo()).file_id;
      byFile[file.empty() ? "#" + std::to_string(index) : file] =
          static_cast<kit::ImageView*>(cell->contentView()->viewWithTag(95));
    }
    return byFile;
  };
  const auto animating = [&] {
    std::vector<std::string> names;
    for (const auto& [file, icon] : icons()) {
      if (icon->isAnimating()) names.push_back(file);
    }
    return names;
  };
  ASSERT_TRUE(icons().count("v1"));
  ASSERT_TRUE(tap(icons()["v1"]));
  EXPECT_EQ(animating(), std::vector<std::string>{"v1"});

  // Two newer events push every row down.
  server().reply(kPath, track({point(now_ - 50, kLat + 3 * kFar, kLng, {{"event_type", 104}, {"file_type", 4}}),
                               point(now_ - 20, kLat + 4 * kFar, kLng, {{"event_type", 101}})}));
  refresh();
  ASSERT_GT(track_->events().size(), 3u);
  table->scrollToRow({0, 4}, kit::TableViewScrollPosition::kBottom, false);
  ASSERT_TRUE(icons().count("v1"));
  EXPECT_EQ(animating(), std::vector<std::string>{"v1"});
  EXPECT_EQ(track_->playing(), icons()["v1"]);

  ASSERT_TRUE(tap(icons()["v1"]));
  EXPECT_TRUE(animating().empty());
  EXPECT_EQ(track_->playing(), nullptr);
  server().release("file/v1");
}

// The description starts at the top of its frame, level with the battery
// picture beside it; a pressed row shows its pale grey.
TEST_F(PXTrackViewControllerTest, EventRowsTextAtTheTopAndAPressedRowGrey) {
  open(track({point(now_ - 200, kLat, kLng, {{"event_type", 101}, {"event_desc", "报警"}}),
              point(now_ - 100, kLat + kFar, kLng, {{"event_type", 100}})}));
  ASSERT_TRUE(tap(track_->showEventListBtn()));
  env().fastForwardBy(1s);
  kit::TableViewCell* cell = track_->eventAttachmentsTableView()->cellForRow({0, 2});
  ASSERT_NE(cell, nullptr);
  auto* desc = static_cast<kit::Label*>(cell->contentView()->viewWithTag(94));
  EXPECT_EQ(desc->verticalAlignment(), kit::VerticalAlignment::kTop);

  EXPECT_EQ(cell->backgroundColor(), kit::Color::white());
  kit::testing::drag(desc, {0, 0}, /*release=*/false, 1);
  EXPECT_EQ(cell->backgroundColor(), kit::Color::fromRGB(0xF6F6F6));
  kit::testing::releaseTouch();
  env().runUntilIdle();
  EXPECT_EQ(cell->backgroundColor(), kit::Color::white());
}

TEST_F(PXTrackViewControllerTest, OneEventUsesTheOnlyRoutePicture) {
  open(track(
      {point(now_ - 100, kLat, kLng), point(now_ - 10, kLat + kFar, kLng, {{"event_type", 100}})}));
  kit::TableViewCell* cell = track_->eventAttachmentsTableView()->cellForRow({0, 1});
  ASSERT_NE(cell, nullptr);
  auto* route = static_cast<kit::ImageView*>(cell->contentView()->viewWithTag(91));
  EXPECT_TRUE(route->image().isSameObject(kit::Image::named("track_route_first_only")));
}

TEST_F(PXTrackViewControllerTest, LooksLikeTheGoldenWithSeenAndNewLines) {
  openSeenAndNewLines();
  const kit::testing::GoldenResult result =
      kit::testing::matchesGolden(screenshot(), "travel/track_screen");
  EXPECT_TRUE(result) << result.message;
}

// Every pin, with its picture above its point, stands inside the map and clear
// of the header, the locate button and the round buttons floating over it,
// for a track that runs north and one that runs east.
TEST_F(PXTrackViewControllerTest, PinsStandClearOfTheHeaderAndTheFloatingButtons) {
  struct Case {
    const char* name;
    int32_t dLat;
    int32_t dLng;
  };
  const Case kCases[] = {{"north", 6 * kFar, kFar}, {"east", kFar / 2, 8 * kFar}, {"one spot", 0, 0}};
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    open(track({point(now_ - 600, kLat, kLng), point(now_ - 300, kLat + c.dLat / 2, kLng + c.dLng / 2),
                point(now_ - 60, kLat + c.dLat, kLng + c.dLng)}));
    kit::MapView* map = track_->mapView();
    ASSERT_GE(map->annotations().size(), 3u);
    for (const auto& pin : map->annotations()) {
      const kit::Point at = map->convertCoordinate(pin->coordinate);
      const kit::Rect picture{at.x - 15, at.y - 40, 30, 40};
      EXPECT_TRUE(picture.x >= 0 && picture.y >= 0 && picture.maxX() <= map->bounds().width &&
                  picture.maxY() <= map->bounds().height)
          << at.x << "," << at.y;
      for (const kit::View* over : std::initializer_list<const kit::View*>{
               track_->headerView(), track_->lastLocBtn(), track_->call110Btn(), track_->callBabyBtn(),
               track_->askRecBtn()}) {
        EXPECT_FALSE(over->frame().intersects(picture)) << over->name() << " over " << at.x << "," << at.y;
      }
    }
    navigation().popViewController(false);
    env().fastForwardBy(1s);
  }
}

// A guardian opening a friend's short walk sees the walk and where the friend
// is now large and in the middle of the map, with every pin in view clear of
// the floating buttons, wherever the destination lies: a near one is in view
// too; a far one is left off the map rather than shrinking the walk to a dot
// in a corner under its pins. In window coordinates.
TEST_F(PXTrackViewControllerTest, AShortWalkIsFramedLargeAndCentredWhereverItsDestinationIs) {
  struct Case {
    const char* name;
    int32_t toLat;
    int32_t toLng;
    bool destinationInView;
  };
  const Case kCases[] = {{"north-east", 6 * kFar, 6 * kFar, false},
                         {"south-west", -6 * kFar, -6 * kFar, false},
                         {"north-west", 6 * kFar, -6 * kFar, false},
                         {"far north-east", 30 * kFar, 40 * kFar, false},
                         {"near", 300, 200, true},
                         {"just past the friend", 2400, 1000, true}};
  constexpr double kClearance = 12;
  constexpr double kPlainLength = 80;  // twice a pin's picture: the walk shows beside its pins
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    open(track({point(now_ - 1560, kLat, kLng), point(now_ - 1260, kLat + 900, kLng + 400),
                point(now_ - 960, kLat + 1800, kLng + 800)},
               {{"to_pos", position(0, kLat + c.toLat, kLng + c.toLng, 0, "合肥火车站")}}));
    kit::MapView* map = track_->mapView();
    ASSERT_EQ(map->annotations().size(), 4u);
    const kit::Rect shown = map->convertRectToView(map->bounds(), nullptr);
    const auto pointOf = [&](const std::shared_ptr<kit::PointAnnotation>& pin) {
      return map->convertPointToView(map->convertCoordinate(pin->coordinate), nullptr);
    };
    const auto standsClear = [&](const std::shared_ptr<kit::PointAnnotation>& pin) {
      const kit::Point at = pointOf(pin);
      const kit::Rect picture{at.x - 15, at.y - 40, 30, 40};
      EXPECT_TRUE(picture.x >= shown.x && picture.y >= shown.y && picture.maxX() <= shown.maxX() &&
                  picture.maxY() <= shown.maxY())
          << picture.x << "," << picture.y;
      for (const kit::View* over : std::initializer_list<const kit::View*>{
               track_->headerView(), track_->call110Btn(), track_->callBabyBtn(), track_->askRecBtn(),
               track_->lastLocBtn()}) {
        kit::Rect around = over->convertRectToView(over->bounds(), nullptr);
        around = {around.x - kClearance, around.y - kClearance, around.width + 2 * kClearance,
                  around.height + 2 * kClearance};
        EXPECT_FALSE(around.intersects(picture)) << over->name() << " by " << picture.x << "," << picture.y;
      }
    };
    // The destination is added first, then the start, a point and the friend.
    const auto& pins = map->annotations();
    for (size_t i = 1; i < pins.size(); ++i) standsClear(pins[i]);
    if (c.destinationInView) standsClear(pins.front());

    const kit::Point start = pointOf(pins[1]);
    const kit::Point friendAt = pointOf(pins.back());
    EXPECT_GE(std::hypot(friendAt.x - start.x, friendAt.y - start.y), kPlainLength);
    // Centred in the map below the header.
    const kit::Rect header = track_->headerView()->convertRectToView(track_->headerView()->bounds(), nullptr);
    const kit::Point middle{(start.x + friendAt.x) / 2, (start.y + friendAt.y) / 2};
    EXPECT_NEAR(middle.x, shown.midX(), 16);
    EXPECT_NEAR(middle.y, (header.maxY() + shown.maxY()) / 2, 48);
    navigation().popViewController(false);
    env().fastForwardBy(1s);
  }
}

// The same screen on a tile server.
class PXTrackOnMapServerTest : public PXTrackViewControllerTest {
 protected:
  PXTrackOnMapServerTest() : map_(useMapServer(maps_)) {}
  // Draws until every tile in view is there.
  void waitForTiles() {
    ASSERT_TRUE(env().runUntil([&] {
      screenshot();
      return !maps_.tileRequests().empty() && map_.tileCache()->transfersInFlight() == 0;
    }));
  }

  PXFakeMapServer maps_;
  kit::NetworkMapComponent& map_;
};

TEST_F(PXTrackOnMapServerTest, LooksLikeTheGoldenOnStreetTiles) {
  openSeenAndNewLines();
  waitForTiles();
  const kit::testing::GoldenResult result =
      kit::testing::matchesGolden(screenshot(), "travel/track_screen_tiles");
  EXPECT_TRUE(result) << result.message;
}

TEST_F(PXTrackOnMapServerTest, APinLandsWithinAMetreOfItsWgs84PointOnTheTiles) {
  open(track({point(now_ - 100, kLat, kLng), point(now_ - 10, kLat + kFar, kLng)}));
  waitForTiles();
  kit::MapView& map = *track_->mapView();
  kit::MapTileLayer* tiles = map.tileLayer();
  ASSERT_NE(tiles, nullptr);
  const double metresPerPoint = 40075016.686 * std::cos(map.centerCoordinate().latitude * M_PI / 180) /
                                (256 * std::exp2(static_cast<double>(map.zoomLevel())));
  // Everywhere on the view: a grid through the centre and the corners, where
  // the tiles' placement is least exact.
  const kit::Rect box = map.bounds();
  double worst = 0;
  kit::Point worstSpot;
  for (int row = 0; row <= 10; ++row) {
    for (int column = 0; column <= 10; ++column) {
      const kit::Point spot{box.width * column / 10, box.height * row / 10};
      const kit::LocationCoordinate2D wgs = PXMapPlaces::mapToWgs(map.convertPoint(spot));
      // Where the map puts a pin at the point's map coordinate.
      const kit::Point drawn = map.convertCoordinate(PXMapPlaces::wgsToMap(wgs));
      const kit::Point onTiles = tiles->pointForWgs(map, wgs);
      const double off = std::hypot(drawn.x - onTiles.x, drawn.y - onTiles.y) * metresPerPoint;
      if (off > worst) {
        worst = off;
        worstSpot = spot;
      }
    }
  }
  EXPECT_LT(worst, 1.0) << "at " << kit::toString(worstSpot);
}

TEST_F(PXTrackViewControllerTest, AMemoryWarningAwayKeepsTheDrawingAndTheRefreshComesBack) {
  open(track({point(now_ - 100, kLat, kLng), point(now_ - 10, kLat + kFar, kLng)}));
  push(kit::ViewController::create<kit::ViewController>());
  track_->didReceiveMemoryWarning();
  EXPECT_FALSE(track_->isRefreshScheduled());
  EXPECT_TRUE(track_->mapView()->isPaused());
  kit::MapView* map = track_->mapView();
  server().reply(kPath, track({}));
  navigation().popViewController(false);
  env().runUntilIdle();
  settle();
  EXPECT_EQ(track_->mapView(), map);
  EXPECT_FALSE(map->isPaused());
  EXPECT_EQ(track_->trackInfo()->pos_track.size(), 2u);
  EXPECT_EQ(fromTime(), std::to_string(now_ - 10));
}

TEST_F(PXTrackViewControllerTest, LeavingStopsTheRefreshEvenWithAnAnswerOnItsWay) {
  open(track({point(now_ - 10, kLat, kLng)}));
  server().stall(kPath);
  env().fastForwardBy(30s);  // the refresh asks; its answer waits
  ASSERT_TRUE(env().runUntil([&] { return server().requestCount(kPath) == 2; }));
  push(kit::ViewController::create<kit::ViewController>());
  server().release(kPath);
  settle();
  EXPECT_FALSE(track_->isRefreshScheduled());
  env().fastForwardBy(60s);
  EXPECT_EQ(server().requestCount(kPath), 2u);
  // Shown again, it asks at once.
  navigation().popViewController(false);
  settle();
  EXPECT_EQ(server().requestCount(kPath), 3u);
  EXPECT_TRUE(track_->isRefreshScheduled());
}

}  // namespace
