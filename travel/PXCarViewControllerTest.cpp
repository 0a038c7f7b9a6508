#include "travel/PXCarViewController.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "core/db/PXDBManager.h"
#include "core/move/PXMoveContext.h"
#include "core/net/PXOwedRequests.h"
#include "core/storage/PXLiteStorage.h"
#include "kit/gui/Animation.h"
#include "kit/services/testing/FakeAudioService.h"
#include "kit/services/testing/FakeLocationService.h"
#include "kit/services/testing/FakeMapComponent.h"
#include "testsupport/PXRetryArchives.h"
#include "testsupport/screen/PXScreenTest.h"
#include "travel/PXDelayAnimation.h"
#include "travel/testing/PXSavedTrip.h"

namespace {

using namespace std::chrono_literals;
using Reply = PXFakeAppServer::Reply;

class PXCarViewControllerTest : public PXScreenTest {
 protected:
  PXCarViewControllerTest() {
    PXDBManager::sharedInstance().setupDatabase();
    PXLiteStorage::sharedInstance().setMap_tip_longpress(true);
    px_testing::saveRunningTrip(2, 1800);
    server().reply("move/77/upload", Reply::envelope(0));
  }

  PXCarViewController* open() {
    PXCarViewController* screen = push(kit::ViewController::create<PXCarViewController>());
    env().fastForwardBy(1s);
    return screen;
  }
  // Which of the panel's controls show, in the order press, field, keyboard, voice, send.
  static std::string shown(PXCarViewController* s) {
    std::string out;
    for (kit::View* v : std::initializer_list<kit::View*>{s->press4RecordBtn(), s->textField(), s->alt2KeyboardBtn(),
                                                          s->alt2VoiceBtn(), s->sendTextBtn()}) {
      out += v->isHidden() ? '-' : '+';
    }
    return out;
  }
  size_t uploads() { return server().requestsTo("move/77/upload").size(); }
  // The user's own note after a guardian's request: uploaded without its id.
  void holdANoteThatAnswersNothing(PXCarViewController* screen, size_t uploadsAfter) {
    kit::Button* press = screen->press4RecordBtn();
    press->sendActionsForControlEvents(kit::ControlEvent::kTouchDown);
    env().fastForwardBy(2s);
    press->sendActionsForControlEvents(kit::ControlEvent::kTouchUpInside);
    ASSERT_TRUE(settled(screen->recordingView()));
    ASSERT_EQ(uploads(), uploadsAfter);
    EXPECT_EQ(server().lastRequest("move/77/upload").formValue("msg_ids"), "");
  }
  bool settled(PXRecordingView* view) {
    return env().runUntil([&] {
      env().runUntilIdle();
      return !view->recording();
    });
  }

  kit::testing::FakeLocationService& location_ = kit::testing::FakeLocationService::install();
  kit::testing::FakeMapComponent& map_ = kit::testing::FakeMapComponent::install();
  kit::testing::FakeAudioService& audio_ = kit::testing::FakeAudioService::install();
};

TEST_F(PXCarViewControllerTest, RunningRideShowsTheNotePanelAboveTheFooterInVoiceMode) {
  PXCarViewController* screen = open();
  ASSERT_EQ(screen->currentStatus(), PXMoveBaseViewController::kStatusRunning);
  EXPECT_EQ(screen->title(), "搭夜车");
  EXPECT_EQ(screen->mapView()->zoomLevel(), 15);
  const double h = screen->baseView()->bounds().height;
  EXPECT_FALSE(screen->imContainer()->isHidden());
  EXPECT_EQ(screen->imContainer()->frame(), (kit::Rect{0, h - 70 - 74, 320, 74}));
  EXPECT_EQ(screen->imGroupView()->frame(), (kit::Rect{30, 19, 260, 40}));
  EXPECT_EQ(screen->watcherBtn()->frame().y, h - 140 - 105 - screen->watcherBtn()->frame().height);
  EXPECT_EQ(screen->alarmBtn()->frame().y, h - 140 - 30 - screen->alarmBtn()->frame().height);
  EXPECT_EQ(shown(screen), "+-+--");

  EXPECT_TRUE(tap(screen->alt2KeyboardBtn()));
  EXPECT_EQ(shown(screen), "-+-+-");
  EXPECT_FALSE(screen->textField()->isFirstResponder());
  EXPECT_TRUE(typeText(screen->textField(), "京A"));
  EXPECT_EQ(shown(screen), "-+--+");
  screen->textField()->setText("");
  screen->imTextChange();
  EXPECT_EQ(shown(screen), "-+-+-");
  EXPECT_TRUE(tap(screen->alt2VoiceBtn()));
  EXPECT_EQ(shown(screen), "+-+--");
}

TEST_F(PXCarViewControllerTest, TextNotesGoUpAndStayWhenTheyFail) {
  PXCarViewController* screen = open();
  EXPECT_TRUE(tap(screen->alt2KeyboardBtn()));
  screen->uploadText();  // empty: only the buttons
  EXPECT_EQ(shown(screen), "-+-+-");
  EXPECT_EQ(uploads(), 0u);

  EXPECT_TRUE(typeText(screen->textField(), "京A12345"));
  EXPECT_TRUE(tap(screen->sendTextBtn()));
  EXPECT_EQ(shown(screen), "-+-+-");
  ASSERT_TRUE(env().runUntil([&] {
    env().runUntilIdle();
    return screen->textField()->text().empty();
  }));
  EXPECT_EQ(server().lastRequest("move/77/upload").formValue("text"), "京A12345");
  EXPECT_EQ(server().lastRequest("move/77/upload").formValue("type"), "4");
  EXPECT_EQ(toast(), "  文本上传完成  ");

  server().reply("move/77/upload", Reply::envelope(2, "busy"));
  EXPECT_TRUE(typeText(screen->textField(), "司机姓王"));
  ASSERT_TRUE(screen->textField()->shouldReturn(*screen->textField()));
  ASSERT_TRUE(env().runUntil([&] {
    env().runUntilIdle();
    return toast() == "  文本上传失败  ";
  }));
  EXPECT_EQ(screen->textField()->text(), "司机姓王");
}

// A note is owed to the guardians: a reset tells the person it failed, as
// ever, and the note goes on being sent after its screen has gone.
TEST_F(PXCarViewControllerTest, ATextNoteLostOnTheWayIsSentAgainAfterItsScreenHasGone) {
  PXCarViewController* screen = open();
  EXPECT_TRUE(tap(screen->alt2KeyboardBtn()));
  server().reply("move/77/upload", Reply::reset());
  EXPECT_TRUE(typeText(screen->textField(), "司机姓王"));
  ASSERT_TRUE(tap(screen->sendTextBtn()));
  ASSERT_TRUE(env().runUntil([&] {
    env().runUntilIdle();
    return toast() == "  文本上传失败  ";
  }));
  EXPECT_THAT(PXRetryArchiveLevels(), ::testing::ElementsAre(PXUploadManager::kRetryLevel));
  navigation().popViewController(false);
  env().runUntilIdle();
  server().reply("move/77/upload", Reply::envelope(0));
  env().fastForwardBy(kit::seconds(PXOwedRequests::kFirstRetryDelay));
  ASSERT_TRUE(env().runUntil([&] { return PXOwedRequests::sharedInstance().pendingCount() == 0; }));
  const auto sent = server().requestsTo("move/77/upload");
  ASSERT_EQ(sent.size(), 2u);
  EXPECT_EQ(sent[1].formValue("text"), "司机姓王");
  EXPECT_EQ(sent[1].formValue("move_id"), "77");
  EXPECT_THAT(PXRetryArchiveNames(), ::testing::IsEmpty());
}

TEST_F(PXCarViewControllerTest, HeldButtonRecordsAndShortOrDraggedPressesUploadNothing) {
  struct Case {
    const char* name;
    std::chrono::milliseconds held;
    unsigned release;
    size_t uploaded;
  };
  const Case kCases[] = {
      {"released after 0.8 s", 800ms, kit::ControlEvent::kTouchUpInside, 0},
      {"released after 1.2 s", 1200ms, kit::ControlEvent::kTouchUpInside, 1},
      {"dragged out then back", 2000ms, kit::ControlEvent::kTouchDragOutside, 1},
  };
  PXCarViewController* screen = open();
  kit::Button* press = screen->press4RecordBtn();
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    press->sendActionsForControlEvents(kit::ControlEvent::kTouchDown);
    EXPECT_FALSE(screen->recordingView()->isHidden());
    EXPECT_TRUE(screen->recordingView()->recording());
    env().fastForwardBy(c.held);
    press->sendActionsForControlEvents(c.release);
    if (c.release == kit::ControlEvent::kTouchDragOutside) {
      EXPECT_FALSE(screen->recordingView()->recording());
      press->sendActionsForControlEvents(kit::ControlEvent::kTouchUpInside);  // the finger came back
    }
    EXPECT_TRUE(screen->recordingView()->isHidden());
    ASSERT_TRUE(settled(screen->recordingView()));
    env().fastForwardBy(1s);
    EXPECT_EQ(uploads(), c.uploaded);
  }
}

TEST_F(PXCarViewControllerTest, LeavingTheForegroundOrTheScreenWhileHeldActsAsARelease) {
  for (const char* left : {"the foreground", "the screen, without animation"}) {
    SCOPED_TRACE(left);
    const bool screenLeft = std::string(left) != "the foreground";
    server().clearRequests();
    PXCarViewController* screen = open();
    PXRecordingView* recording = screen->recordingView();
    screen->press4RecordBtn()->sendActionsForControlEvents(kit::ControlEvent::kTouchDown);
    env().fastForwardBy(2s);
    if (screenLeft) {
      navigation().popViewController(false);
    } else {
      kit::NotificationCenter::defaultCenter().post(kit::ApplicationNotification::kWillResignActive);
      EXPECT_TRUE(recording->isHidden());
      ASSERT_TRUE(settled(recording));
    }
    ASSERT_TRUE(env().runUntil([&] {
      env().runUntilIdle();
      return uploads() == 1 && PXOwedRequests::sharedInstance().pendingCount() == 0;
    }));
    EXPECT_EQ(server().lastRequest("move/77/upload").formValue("duration"), "2");
    if (!screenLeft) navigation().popViewController(false);
    env().runUntilIdle();
  }
}

TEST_F(PXCarViewControllerTest, AGuardiansRequestWhileANoteIsHeldIsAnsweredByThatNote) {
  PXCarViewController* screen = open();
  kit::Button* press = screen->press4RecordBtn();
  press->sendActionsForControlEvents(kit::ControlEvent::kTouchDown);
  env().fastForwardBy(1s);
  screen->notifyStartRecord(11);
  env().fastForwardBy(2s);
  // No prompt waits for a recording the busy microphone cannot make.
  EXPECT_TRUE(screen->askRecordingView()->isHidden());
  EXPECT_FALSE(screen->askRecordingView()->recording());
  press->sendActionsForControlEvents(kit::ControlEvent::kTouchUpInside);
  ASSERT_TRUE(settled(screen->recordingView()));
  ASSERT_EQ(uploads(), 1u);
  EXPECT_EQ(server().lastRequest("move/77/upload").formValue("msg_ids"), "11");
  EXPECT_EQ(server().lastRequest("move/77/upload").formValue("duration"), "3");

  // The user's next note answers nothing.
  ASSERT_NO_FATAL_FAILURE(holdANoteThatAnswersNothing(screen, 2));
}

TEST_F(PXCarViewControllerTest, ARequestTakenByAHeldNoteThatIsCancelledGetsItsOwnRecording) {
  struct Case {
    const char* name;
    unsigned release;
  };
  const Case kCases[] = {
      {"let go before a second", kit::ControlEvent::kTouchUpInside},
      {"slid off the button", kit::ControlEvent::kTouchDragOutside},
  };
  PXCarViewController* screen = open();
  kit::Button* press = screen->press4RecordBtn();
  int64_t request = 11;
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    server().clearRequests();
    press->sendActionsForControlEvents(kit::ControlEvent::kTouchDown);
    env().fastForwardBy(300ms);
    screen->notifyStartRecord(request);
    env().fastForwardBy(200ms);  // the held note takes the request
    press->sendActionsForControlEvents(c.release);
    if (c.release == kit::ControlEvent::kTouchDragOutside) {
      press->sendActionsForControlEvents(kit::ControlEvent::kTouchUpOutside);
    }
    // The guardian's own prompt records for them instead.
    EXPECT_FALSE(screen->askRecordingView()->isHidden());
    EXPECT_TRUE(screen->askRecordingView()->capturing());
    env().fastForwardBy(11s);
    ASSERT_TRUE(settled(screen->askRecordingView()));
    ASSERT_TRUE(settled(screen->recordingView()));
    ASSERT_EQ(uploads(), 1u);
    EXPECT_EQ(server().lastRequest("move/77/upload").formValue("msg_ids"), std::to_string(request));

    // The user's next note goes without the request.
    ASSERT_NO_FATAL_FAILURE(holdANoteThatAnswersNothing(screen, 2));
    ++request;
  }
}

TEST_F(PXCarViewControllerTest, APressThatCannotRecordSaysSoInsteadOfShowingARecording) {
  PXCarViewController* screen = open();
  kit::Button* press = screen->press4RecordBtn();
  // A guardian's recording holds the microphone.
  screen->notifyStartRecord(11);
  env().fastForwardBy(1s);
  ASSERT_TRUE(screen->askRecordingView()->capturing());
  press->sendActionsForControlEvents(kit::ControlEvent::kTouchDown);
  EXPECT_TRUE(screen->recordingView()->isHidden());
  EXPECT_EQ(toast(), std::string("  ") + PXCarViewController::kRecorderBusyText + "  ");
  env().fastForwardBy(2s);
  press->sendActionsForControlEvents(kit::ControlEvent::kTouchUpInside);
  env().fastForwardBy(10s);
  ASSERT_TRUE(settled(screen->askRecordingView()));
  ASSERT_EQ(uploads(), 1u);
  EXPECT_EQ(server().lastRequest("move/77/upload").formValue("msg_ids"), "11");

  // No microphone at all.
  audio_.setHasInputDevice(false);
  press->sendActionsForControlEvents(kit::ControlEvent::kTouchDown);
  EXPECT_TRUE(screen->recordingView()->isHidden());
  EXPECT_EQ(toast(), std::string("  ") + PXMoveTripRunner::kCannotRecordText + "  ");
  press->sendActionsForControlEvents(kit::ControlEvent::kTouchUpInside);
  env().fastForwardBy(2s);
  EXPECT_EQ(uploads(), 1u);
}

TEST_F(PXCarViewControllerTest, AGuardiansRequestThatCannotRecordSaysSoAndLeavesNoPrompt) {
  PXCarViewController* screen = open();
  audio_.setHasInputDevice(false);
  screen->notifyStartRecord(11);
  env().fastForwardBy(1s);
  EXPECT_TRUE(screen->askRecordingView()->isHidden());
  EXPECT_FALSE(screen->askRecordingView()->recording());
  // Nothing was recorded, so nothing failed to upload.
  EXPECT_EQ(toast(), std::string("  ") + PXMoveTripRunner::kCannotRecordText + "  ");
}

TEST_F(PXCarViewControllerTest, PanelAndButtonsRiseWithTheKeyboardOnceItReachesThem) {
  PXCarViewController* screen = open();
  const double h = screen->baseView()->bounds().height;
  const kit::Rect resting = screen->imContainer()->frame();
  const double watcher = screen->watcherBtn()->frame().y;
  EXPECT_TRUE(tap(screen->alt2KeyboardBtn()));
  EXPECT_TRUE(tap(screen->textField()));
  ASSERT_TRUE(screen->textField()->isFirstResponder());

  EXPECT_EQ(screen->imContainer()->frame().y, h - 216 - 74);
  EXPECT_EQ(screen->watcherBtn()->frame().y, watcher - 146);
  kit::Layer* layer = screen->imContainer()->layer();
  ASSERT_EQ(layer->animationKeys().size(), 1u);
  const kit::Animation* rise = layer->animation(layer->animationKeys()[0]);
  EXPECT_NEAR(rise->duration, 0.25 * 146 / 216, 0.001);
  EXPECT_NEAR(rise->beginTime - kit::Animation::mediaTime(), 0.25 * 70 / 216, 0.001);
  EXPECT_EQ(screen->baseView()->gestureRecognizers().size(), 1u);

  // A tap into the content view puts the keyboard away and everything back.
  EXPECT_TRUE(tap(screen->footerView()));
  env().fastForwardBy(1s);
  EXPECT_FALSE(screen->textField()->isFirstResponder());
  EXPECT_EQ(screen->imContainer()->frame(), resting);
  EXPECT_EQ(screen->watcherBtn()->frame().y, watcher);
  EXPECT_TRUE(screen->baseView()->gestureRecognizers().empty());
}

// ---- Delay animation ----

TEST_F(PXCarViewControllerTest, DelayLabelRisesFromTheButtonAndFliesIntoTheCountdown) {
  PXCarViewController* screen = open();
  kit::Rect button = screen->delayBtn()->frame();
  button.y = 400;
  screen->delayBtn()->setFrame(button);
  auto first = PXDelayAnimation::create(screen->tripRunner().weakPtr());
  first->fireAnimations();
  kit::Label* label = first->delayTextLabel();
  ASSERT_TRUE(label);
  EXPECT_EQ(label->text(), "延长10分钟");
  EXPECT_EQ(label->center(), (kit::Point{160, 380}));
  EXPECT_EQ(label->frame().width, 100);
  auto* group = dynamic_cast<kit::AnimationGroup*>(label->layer()->animation(PXDelayAnimation::kGroupKey));
  ASSERT_TRUE(group);
  EXPECT_EQ(group->duration, 1.5);
  auto* position = dynamic_cast<kit::KeyframeAnimation*>(group->animations[0].get());
  ASSERT_TRUE(position);
  EXPECT_EQ(std::get<kit::Point>(position->values[1]), (kit::Point{160, 370}));
  EXPECT_EQ(position->keyTimes, (std::vector<double>{0, 0.25, 0.4, 1}));

  // A second delay is its own label; each refreshes the countdown when its flight ends.
  auto second = PXDelayAnimation::create(screen->tripRunner().weakPtr());
  second->fireAnimations();
  EXPECT_NE(second->delayTextLabel(), label);
  first.reset();
  second.reset();
  screen->countdownLbl()->setText("x");
  env().fastForwardBy(1600ms);
  EXPECT_EQ(screen->countdownLbl()->text(), "约30分钟");
  for (const auto& view : screen->baseView()->subviews()) {
    auto* left = dynamic_cast<kit::Label*>(view.get());
    EXPECT_TRUE(!left || left->text() != "延长10分钟");
  }
  EXPECT_TRUE(screen->countdownLbl()->layer()->animation(PXDelayAnimation::kGroupKey));
  env().fastForwardBy(5s);
  EXPECT_FALSE(screen->countdownLbl()->layer()->animation(PXDelayAnimation::kGroupKey));
}

TEST_F(PXCarViewControllerTest, DelayFlightThatDoesNotFinishLeavesTheLabel) {
  PXCarViewController* screen = open();
  auto animation = PXDelayAnimation::create(screen->tripRunner().weakPtr());
  animation->fireAnimations();
  kit::Label* label = animation->delayTextLabel();
  screen->countdownLbl()->setText("x");
  env().fastForwardBy(500ms);
  label->layer()->removeAllAnimations();
  env().fastForwardBy(3s);
  EXPECT_EQ(animation->delayTextLabel(), label);
  EXPECT_EQ(label->superview(), screen->baseView());
  EXPECT_EQ(screen->countdownLbl()->text(), "x");
}

}  // namespace
