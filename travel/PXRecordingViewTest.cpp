#include "travel/PXRecordingView.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "core/audio/PXAudioRecord.h"
#include "core/move/PXMoveContext.h"
#include "core/net/PXOwedRequests.h"
#include "kit/base/AppContext.h"
#include "kit/services/testing/FakeAudioService.h"
#include "testsupport/screen/PXScreenTest.h"
#include "travel/PXRemoteAskRecordingView.h"

namespace {

using namespace std::chrono_literals;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::StartsWith;
using Reply = PXFakeAppServer::Reply;

class PXRecordingViewTest : public PXScreenTest {
 protected:
  PXRecordingViewTest() {
    PXMoveContext& context = PXMoveContext::sharedInstance();
    kit::Location fix;
    fix.coordinate = {31.5, 117.25};
    context.setLocation(fix);
    here_ = PXMoveContext::positionOfFix(fix);
    context.setCurr_pos(here_);
    context.setMove_id(57);
    server().reply("move/57/upload", Reply::envelope(0));
    host_ = window().addSubview(std::make_unique<kit::View>(kit::Rect{0, 0, 320, 568}));
  }

  template <typename T>
  T* addView() {
    return host_->addSubview(std::make_unique<T>(kit::Rect{60, 116, 200, 150}));
  }
  std::vector<PXFakeAppServer::Request> uploads() { return server().requestsTo("move/57/upload"); }
  // Waits for the upload's answer to reach the view.
  bool uploadAnswered(PXRecordingView* view) {
    return env().runUntil([&] {
      env().runUntilIdle();
      return !view->recording();
    });
  }

  // The recording's name: where a recent fix of this run places the phone.
  std::string placeInName() const {
    char place[64];
    std::snprintf(place, sizeof place, "_%f_%f.caf", here_.coordinate().latitude, here_.coordinate().longitude);
    return place;
  }

  kit::testing::FakeAudioService& audio_ = kit::testing::FakeAudioService::install();
  kit::View* host_ = nullptr;
  PXUserLocInfo here_;
};

TEST_F(PXRecordingViewTest, HeldPastFiftyFiveSecondsCountsDownAndIsUploadedAtSixty) {
  auto* view = addView<PXRecordingView>();
  EXPECT_FALSE(view->recording());
  EXPECT_EQ(view->tipLabel()->text(), "手指上滑，取消录音");
  EXPECT_EQ(view->recordCenter(), (kit::Point{100, 60}));

  view->startRecord();
  EXPECT_TRUE(view->recording());
  EXPECT_THAT(PXAudioRecord::sharedInstance().recordPath(),
              StartsWith(kit::AppContext::current().sandbox().cachesPath() + "/imRecord_"));
  EXPECT_THAT(PXAudioRecord::sharedInstance().recordPath(), HasSubstr(placeInName()));

  env().fastForwardBy(54s);
  EXPECT_TRUE(view->countLabel()->isHidden());
  std::vector<std::string> shown;
  for (int second = 55; second < 60; ++second) {
    env().fastForwardBy(1s);
    EXPECT_TRUE(view->recordView()->isHidden());
    shown.push_back(view->countLabel()->isHidden() ? "" : view->countLabel()->text());
  }
  EXPECT_THAT(shown, ElementsAre("5", "4", "3", "2", "1"));
  env().fastForwardBy(1s);
  EXPECT_FALSE(view->recordView()->isHidden());
  EXPECT_TRUE(view->countLabel()->isHidden());

  ASSERT_TRUE(uploadAnswered(view));
  ASSERT_EQ(uploads().size(), 1u);
  EXPECT_EQ(uploads()[0].formValue("duration"), "60");
  const PXFakeAppServer::Request sent = uploads()[0];
  for (const auto& field : sent.form) EXPECT_NE(field.first, "msg_ids");
  EXPECT_EQ(toast(), "  录音上传完成  ");
}

// Without a recent fix of this run the name places the note nowhere, never
// where an old position was as if it were now.
TEST_F(PXRecordingViewTest, ANoteRecordedWithoutARecentFixIsNamedWithoutAPlace) {
  env().clock().jumpBy(PXMoveContext::kRecentFixAge + 1s);
  auto* view = addView<PXRecordingView>();
  view->startRecord();
  EXPECT_THAT(PXAudioRecord::sharedInstance().recordPath(), HasSubstr("_0.000000_0.000000.caf"));
  view->cancelRecord();
}

TEST_F(PXRecordingViewTest, LevelCircleGrowsFromItsSmallestToItsLargestRadius) {
  auto* view = addView<PXRecordingView>();
  const struct {
    double decibels;
    double radius;
  } kCases[] = {{-60, 29.5}, {-45, 29.5}, {-22.5, 33.5}, {0, 37.5}};
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.decibels);
    view->audioRecordMeterUpdate(c.decibels);
    EXPECT_DOUBLE_EQ(view->levelRadius(), c.radius);
  }
}

TEST_F(PXRecordingViewTest, StoppedKeepsTheFlagUntilTheAnswerAndCancelledClearsItAtOnce) {
  auto* view = addView<PXRecordingView>();
  view->startRecord();
  env().fastForwardBy(3s);
  view->stopRecord();
  env().runUntilIdle();
  EXPECT_TRUE(view->recording());
  ASSERT_TRUE(uploadAnswered(view));
  EXPECT_EQ(uploads().size(), 1u);

  view->startRecord();
  env().fastForwardBy(3s);
  view->cancelRecord();
  EXPECT_FALSE(view->recording());
  env().fastForwardBy(1s);
  EXPECT_FALSE(audio_.recorder() && audio_.recorder()->isRecording());
  EXPECT_EQ(uploads().size(), 1u);
}

TEST_F(PXRecordingViewTest, FailedUploadEndsTheRecordingWithAToast) {
  server().reply("move/57/upload", Reply::envelope(1, "busy"));
  auto* view = addView<PXRecordingView>();
  view->startRecord();
  env().fastForwardBy(2s);
  view->stopRecord();
  ASSERT_TRUE(uploadAnswered(view));
  EXPECT_EQ(toast(), "  录音上传失败  ");
}

TEST_F(PXRecordingViewTest, RemoteRecordingCountsTenSecondsInTheTipAndSendsTheRequestIds) {
  auto* view = addView<PXRemoteAskRecordingView>();
  int stops = 0;
  view->onStop = [&] { ++stops; };
  view->startRecord();
  // The host adds the ids after the start.
  view->msg_ids = "11";
  view->msg_ids = *view->msg_ids + ",12";
  std::vector<std::string> tips{view->tipLabel()->text()};
  for (int second = 1; second <= 10; ++second) {
    env().fastForwardBy(1s);
    tips.push_back(view->tipLabel()->text());
  }
  EXPECT_EQ(tips.front(), "正在录音，10秒后自动关闭");
  EXPECT_EQ(tips[9], "正在录音，1秒后自动关闭");
  EXPECT_EQ(tips.back(), "录音完成");
  EXPECT_TRUE(view->countLabel()->isHidden());
  EXPECT_EQ(stops, 1);
  ASSERT_TRUE(uploadAnswered(view));
  ASSERT_EQ(uploads().size(), 1u);
  EXPECT_EQ(uploads()[0].formValue("msg_ids"), "11,12");
  EXPECT_EQ(uploads()[0].formValue("duration"), "10");
  // The next start forgets the ids.
  view->startRecord();
  EXPECT_FALSE(view->msg_ids);
}

TEST_F(PXRecordingViewTest, ForcedStopDiscardsTheFirstSecondAndUploadsLater) {
  auto* view = addView<PXRemoteAskRecordingView>();
  view->forceStopRecord();  // not recording: nothing
  EXPECT_FALSE(view->recording());

  view->startRecord();
  env().fastForwardBy(500ms);
  view->forceStopRecord();
  EXPECT_FALSE(view->recording());
  env().fastForwardBy(1s);
  EXPECT_TRUE(uploads().empty());

  view->startRecord();
  env().fastForwardBy(2s);
  view->forceStopRecord();
  EXPECT_TRUE(view->recording());
  ASSERT_TRUE(uploadAnswered(view));
  ASSERT_EQ(uploads().size(), 1u);
  EXPECT_EQ(uploads()[0].formValue("duration"), "2");
}

TEST_F(PXRecordingViewTest, BusyRecorderLeavesASecondViewIdleAndUntouched) {
  EXPECT_FALSE(PXRecordingView::isRecording(host_));
  auto* remote = addView<PXRemoteAskRecordingView>();
  auto* own = addView<PXRecordingView>();
  own->startRecord();
  ASSERT_TRUE(own->recording());
  // The first recording view in subview order answers for the host.
  EXPECT_FALSE(PXRecordingView::isRecording(host_));

  remote->startRecord();
  EXPECT_FALSE(remote->recording());
  remote->stopRecord();
  remote->cancelRecord();
  EXPECT_TRUE(audio_.recorder()->isRecording());
  EXPECT_EQ(PXAudioRecord::sharedInstance().delegate(), static_cast<PXAudioRecordDelegate*>(own));

  env().fastForwardBy(2s);
  own->stopRecord();
  ASSERT_TRUE(uploadAnswered(own));
  EXPECT_EQ(uploads().size(), 1u);
}

TEST_F(PXRecordingViewTest, RecorderThatCannotStartLeavesTheFlagDown) {
  audio_.setHasInputDevice(false);
  auto* view = addView<PXRecordingView>();
  view->startRecord();
  EXPECT_FALSE(view->recording());
  env().fastForwardBy(61s);
  EXPECT_TRUE(view->countLabel()->isHidden());
}

TEST_F(PXRecordingViewTest, AViewThatGoesLeavesItsRecordingToBeUploadedWithoutIt) {
  struct Case {
    const char* name;
    bool stoppedFirst;   // stopped by its host before it went, the file still being written
    bool uploadStarted;  // its upload already in flight
  };
  const Case kCases[] = {
      {"going while it records", false, false},
      {"going before the file is written", true, false},
      {"going with its upload in flight", true, true},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    server().clearRequests();
    server().stall("move/57/upload");
    auto* view = addView<PXRemoteAskRecordingView>();
    view->startRecord();
    view->msg_ids = "11";
    env().fastForwardBy(3s);
    if (c.stoppedFirst) view->stopRecord();
    if (c.uploadStarted) {
      ASSERT_TRUE(env().runUntil([&] { return uploads().size() == 1; }));
    }
    view->removeFromSuperview();  // destroyed here, with whatever it still had to do
    server().release("move/57/upload");
    ASSERT_TRUE(env().runUntil([&] {
      env().runUntilIdle();
      return uploads().size() == 1 && PXOwedRequests::sharedInstance().pendingCount() == 0;
    }));
    EXPECT_EQ(uploads()[0].formValue("msg_ids"), "11");
    EXPECT_EQ(uploads()[0].formValue("duration"), "3");
    EXPECT_FALSE(audio_.recorder() && audio_.recorder()->isRecording());
  }
}

}  // namespace
