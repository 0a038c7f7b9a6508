#include "reports/PXCatchThiefViewController.h"

#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <string>
#include <vector>

#include "kit/base/Log.h"
#include "kit/services/testing/FakeCamera.h"
#include "kit/services/testing/FakePhotoLibrary.h"
#include "testsupport/screen/PXScreenTest.h"
#include "ui/base/PXBaseViewController.h"

using namespace std::chrono_literals;
using kit::testing::FakeCamera;
using kit::testing::FakePhotoLibrary;

namespace {

class PXCatchThiefViewControllerTest : public PXScreenTest {
 protected:
  PXCatchThiefViewControllerTest() {
    camera_.deliverFrame(kit::Image::filled({64, 48}, kit::Color::fromRGB(0x336699)));
    push(kit::ViewController::create<PXBaseViewController>());
  }

  // Opens the screen and counts its captures (the screen's own reaction still runs).
  PXCatchThiefViewController* open() {
    screen_ = push(kit::ViewController::create<PXCatchThiefViewController>());
    PXCatchManView* camera = screen_->catchManView();
    camera->finishTakingPicture = [this, close = camera->finishTakingPicture] {
      ++captures_;
      close();
    };
    return screen_;
  }
  bool waitForCaptures(int count) {
    return env().runUntil([&] { return captures_ >= count; });
  }
  // The camera holds the answer of the capture the countdown began.
  bool captureUnderWay() {
    return env().runUntil([&] { return camera_.heldCaptures() == 1; });
  }
  std::vector<std::string> countdownTexts(int seconds) {
    std::vector<std::string> texts;
    for (int i = 0; i < seconds; ++i) {
      kit::TextView* text = screen_->catchManView()->timeTextView();
      texts.push_back(text->isHidden() ? "(hidden)" : text->text());
      env().fastForwardBy(1s);
    }
    return texts;
  }

  FakeCamera& camera_ = FakeCamera::install();
  FakePhotoLibrary& library_ = FakePhotoLibrary::install();
  PXCatchThiefViewController* screen_ = nullptr;
  int captures_ = 0;
};

TEST_F(PXCatchThiefViewControllerTest, CountsDownFiveToOneThenSavesThePictureAndCloses) {
  open();
  PXCatchManView* view = screen_->catchManView();
  EXPECT_EQ(view->previewView()->frame(), kit::Rect(50, 50, 200, 200));
  EXPECT_EQ(view->timeTextView()->frame(), kit::Rect(100, 132.5, 100, 35));

  EXPECT_EQ(countdownTexts(5), (std::vector<std::string>{"5", "4", "3", "2", "1"}));
  EXPECT_TRUE(view->timeTextView()->isHidden());
  ASSERT_TRUE(waitForCaptures(1));
  // The preview flashed when the capture began (virtual time has not moved since).
  EXPECT_FALSE(view->previewView()->layer()->animationKeys().empty());
  ASSERT_EQ(library_.savedImages().size(), 1u);
  EXPECT_EQ(library_.savedImages()[0].pixelWidth(), 64);
  EXPECT_EQ(navigation().viewControllers().size(), 1u);
  EXPECT_TRUE(alerts().empty());
}

TEST_F(PXCatchThiefViewControllerTest, WithoutAPictureNothingIsSavedAndTheScreenStillCloses) {
  struct Case {
    const char* name;
    bool cameraPresent;
    bool accessGranted;
    bool capturesFail;
  };
  const Case kCases[] = {
      {"access refused", true, false, false},
      {"no camera", false, true, false},
      {"the capture finds no picture", true, true, true},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    camera_.setAvailable(c.cameraPresent);
    camera_.setCapturesFail(c.capturesFail);
    camera_.setAuthorizationStatus(kit::CameraAuthorizationStatus::kNotDetermined);
    captures_ = 0;
    open();
    camera_.answerAccessRequests(c.accessGranted);
    env().runUntilIdle();
    if (!c.accessGranted) {
      ASSERT_EQ(alerts().size(), 1u);
      EXPECT_EQ(alerts()[0]->title(), "AVCam!");
      EXPECT_EQ(alerts()[0]->message(),
                "AVCam doesn't have permission to use Camera, please change privacy settings");
      EXPECT_EQ(alerts()[0]->cancelTitle(), "OK");
      EXPECT_TRUE(tapAlertButton(0));
    } else {
      EXPECT_TRUE(alerts().empty());
    }
    env().fastForwardBy(5s);
    ASSERT_TRUE(waitForCaptures(1));
    EXPECT_TRUE(library_.savedImages().empty());
    EXPECT_EQ(navigation().viewControllers().size(), 1u);
  }
}

TEST_F(PXCatchThiefViewControllerTest, LeavingBeforeTheEndTakesNoPictureAndClosesNothing) {
  open();
  env().fastForwardBy(2s);
  auto* other = push(kit::ViewController::create<PXBaseViewController>());
  EXPECT_FALSE(screen_->catchManView()->isCountingDown());
  screen_->catchManView()->waitForSessionQueueForTesting();
  env().fastForwardBy(10s);
  EXPECT_EQ(captures_, 0);
  EXPECT_TRUE(library_.savedImages().empty());
  EXPECT_EQ(navigation().topViewController(), other);
  EXPECT_FALSE(camera_.isStreaming());

  // Back on screen, the countdown goes on from where it stopped ("3" was shown at +2 s).
  navigation().popViewController(false);
  EXPECT_EQ(countdownTexts(2), (std::vector<std::string>{"2", "1"}));
  ASSERT_TRUE(waitForCaptures(1));
  EXPECT_EQ(navigation().viewControllers().size(), 1u);
}

TEST_F(PXCatchThiefViewControllerTest, ACaptureEndingUnderAnotherScreenLeavesThatScreenOpen) {
  camera_.holdCaptures();
  open();
  env().fastForwardBy(5s);
  ASSERT_TRUE(captureUnderWay());
  auto* other = push(kit::ViewController::create<PXBaseViewController>());
  camera_.releaseCaptures();
  ASSERT_TRUE(waitForCaptures(1));
  env().runUntilIdle();
  EXPECT_EQ(library_.savedImages().size(), 1u);
  EXPECT_EQ(navigation().topViewController(), other);
  EXPECT_EQ(navigation().viewControllers().size(), 3u);

  // Shown again after its countdown ran out, it captures at once and closes.
  navigation().popViewController(false);
  ASSERT_TRUE(waitForCaptures(2));
  EXPECT_EQ(navigation().viewControllers().size(), 1u);
}

TEST_F(PXCatchThiefViewControllerTest, ClosingTheScreenDuringACaptureIsSafe) {
  camera_.holdCaptures();
  open();
  env().fastForwardBy(5s);
  ASSERT_TRUE(captureUnderWay());
  navigation().popViewController(false);
  env().runUntilIdle();
  // The capture's answer finds the screen gone; the picture it took is kept.
  camera_.releaseCaptures();
  ASSERT_TRUE(env().runUntil([&] { return library_.savedImages().size() == 1; }));
  env().runUntilIdle();
  EXPECT_EQ(navigation().viewControllers().size(), 1u);
  EXPECT_EQ(captures_, 0);
}

TEST_F(PXCatchThiefViewControllerTest, EachSceneChangeFocusesOnTheCentreAgain) {
  camera_.setCaptureControls({.focusPointOfInterest = true, .continuousAutoFocus = true,
                              .exposurePointOfInterest = true, .continuousAutoExposure = true});
  open();
  PXCatchManView* view = screen_->catchManView();
  view->waitForSessionQueueForTesting();
  kit::CaptureDevice& device = *view->videoDeviceInput()->device();
  EXPECT_EQ(device.focusMode(), kit::CaptureFocusMode::kContinuousAutoFocus);
  EXPECT_EQ(device.exposurePointOfInterest(), (kit::Point{0.5, 0.5}));
  EXPECT_TRUE(device.isSubjectAreaChangeMonitoringEnabled());

  const int locks = camera_.configurationLocks();
  for (int i = 0; i < 2; ++i) {
    device.lockForConfiguration(nullptr);
    device.setFocusPointOfInterest({0.1, 0.9});
    device.unlockForConfiguration();
    camera_.changeSubjectArea();
    ASSERT_TRUE(env().runUntil([&] {
      view->waitForSessionQueueForTesting();
      return camera_.configurationLocks() == locks + 2 * (i + 1);
    }));
    EXPECT_EQ(device.focusPointOfInterest(), (kit::Point{0.5, 0.5}));
  }

  // A lock that fails is logged and changes nothing.
  std::vector<std::string> errors;
  std::mutex mutex;
  const int sink = kit::Log::addSink([&](kit::LogLevel level, const std::string& line) {
    std::lock_guard lock(mutex);
    if (level == kit::LogLevel::kError) errors.push_back(line);
  });
  device.lockForConfiguration(nullptr);
  device.setFocusPointOfInterest({0.1, 0.9});
  device.unlockForConfiguration();
  camera_.setConfigurationLockFails(true);
  camera_.changeSubjectArea();
  ASSERT_TRUE(env().runUntil([&] {
    view->waitForSessionQueueForTesting();
    std::lock_guard lock(mutex);
    return !errors.empty();
  }));
  kit::Log::removeSink(sink);
  EXPECT_EQ(device.focusPointOfInterest(), (kit::Point{0.1, 0.9}));
}

TEST_F(PXCatchThiefViewControllerTest, ACameraFailureStartsTheSessionAgain) {
  open();
  PXCatchManView* view = screen_->catchManView();
  ASSERT_TRUE(env().runUntil([&] { return view->session()->isDeliveringFrames(); }));
  int failures = 0;
  auto token = kit::NotificationCenter::defaultCenter().addObserver(
      kit::CaptureSession::kRuntimeErrorNotification, [&](const kit::Notification&) { ++failures; });
  camera_.raiseRuntimeError();
  ASSERT_TRUE(env().runUntil([&] { return failures == 1; }));
  ASSERT_TRUE(env().runUntil([&] {
    view->waitForSessionQueueForTesting();
    return view->session()->isDeliveringFrames();
  }));
  camera_.deliverFrame(kit::Image::filled({32, 32}, kit::Color::white()));
  EXPECT_EQ(view->previewView()->shownFrame().pixelWidth(), 32);
}

}  // namespace
