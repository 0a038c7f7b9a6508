#include "reports/PXCatchThiefViewController.h"

#include <gtest/gtest.h>

#include <atomic>

#include "kit/base/MainQueue.h"
#include "kit/services/testing/FakeCamera.h"
#include "kit/services/testing/FakePhotoLibrary.h"
#include "testsupport/screen/PXScreenTest.h"

namespace {

using namespace std::chrono_literals;
using kit::testing::FakeCamera;
using kit::testing::FakePhotoLibrary;

kit::CaptureDevice::Capabilities fullControl() {
  kit::CaptureDevice::Capabilities c;
  c.flashModes = {kit::CaptureFlashMode::kOff, kit::CaptureFlashMode::kAuto};
  c.focusModes = {kit::CaptureFocusMode::kContinuousAutoFocus};
  c.exposureModes = {kit::CaptureExposureMode::kContinuousAutoExposure};
  c.focusPointOfInterest = true;
  c.exposurePointOfInterest = true;
  return c;
}

class PXCatchThiefViewControllerTest : public PXScreenTest {
 protected:
  PXCatchThiefViewControllerTest() : camera_(FakeCamera::install()), album_(FakePhotoLibrary::install()) {
    camera_.deliverFrame(kit::Image::filled({64, 48}, kit::Color::fromRGB(0x336699)));
    push(kit::ViewController::create<kit::ViewController>());
  }
  PXCatchThiefViewController* open() {
    screen_ = push(kit::ViewController::create<PXCatchThiefViewController>());
    drainSessionQueue();
    return screen_;
  }
  // Waits until what the session queue holds has run.
  void drainSessionQueue() {
    auto done = std::make_shared<std::atomic<bool>>(false);
    screen_->catchManView()->performOnSessionQueue([done] {
      *done = true;
      kit::MainQueue::postFromAnyThread([] {});  // wakes the waiting loop
    });
    ASSERT_TRUE(env().runUntil([&] { return done->load(); }));
    env().runUntilIdle();
  }
  bool screenOnTop() { return topScreenAs<PXCatchThiefViewController>() == screen_; }

  FakeCamera& camera_;
  FakePhotoLibrary& album_;
  PXCatchThiefViewController* screen_ = nullptr;
};

TEST_F(PXCatchThiefViewControllerTest, CountsFiveToOneThenSavesOnePictureAndCloses) {
  open();
  PXCatchManView* view = screen_->catchManView();
  EXPECT_TRUE(view->session()->isRunning());
  EXPECT_TRUE(view->previewView()->isShowing());
  std::vector<std::string> shown;
  for (int second = 0; second < 5; ++second) {
    shown.push_back(view->timeTextView()->isHidden() ? "" : view->timeTextView()->text());
    env().fastForwardBy(1s);
  }
  EXPECT_EQ(shown, (std::vector<std::string>{"5", "4", "3", "2", "1"}));
  EXPECT_TRUE(view->timeTextView()->isHidden());
  ASSERT_TRUE(env().runUntil([&] { return !screenOnTop(); }));
  ASSERT_EQ(album_.savedImages().size(), 1u);
  EXPECT_EQ(album_.savedImages()[0].size(), (kit::Size{64, 48}));
  EXPECT_EQ(navigation().viewControllers().size(), 1u);
}

TEST_F(PXCatchThiefViewControllerTest, WithoutAPictureTheScreenStillCloses) {
  struct Case {
    const char* name;
    std::function<void(FakeCamera&)> setUp;
    bool alert;
  };
  const Case kCases[] = {
      {"the camera shows nothing", [](FakeCamera& camera) { camera.deliverFrame(kit::Image()); }, false},
      {"access refused",
       [](FakeCamera& camera) { camera.deliverFrame(kit::Image::filled({8, 8}, kit::Color::red())); }, true},
      {"no camera", [](FakeCamera&) { kit::CaptureDevice::setDefaultDeviceForTesting(nullptr); }, false},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    c.setUp(camera_);
    open();
    if (c.alert) {
      camera_.answerAccessRequests(false);
      ASSERT_TRUE(env().runUntil([&] { return !alerts().empty(); }));
      EXPECT_EQ(alerts().back()->title(), "AVCam!");
      EXPECT_EQ(alerts().back()->message(), PXCatchManView::kNoAccessMessage);
      ASSERT_TRUE(tapAlertButton(0));
    }
    env().fastForwardBy(5s);
    ASSERT_TRUE(env().runUntil([&] { return !screenOnTop(); }));
    EXPECT_TRUE(album_.savedImages().empty());
    env().fastForwardBy(1s);
  }
}

TEST_F(PXCatchThiefViewControllerTest, LeavingEarlyStopsTheCountdownAndClosesNothingElse) {
  open();
  env().fastForwardBy(2s);
  // The user goes on to another screen.
  kit::ViewController* next = push(kit::ViewController::create<kit::ViewController>());
  EXPECT_FALSE(screen_->catchManView()->previewView()->isShowing());
  drainSessionQueue();
  EXPECT_FALSE(screen_->catchManView()->session()->isRunning());
  env().fastForwardBy(10s);
  env().runUntilIdle();
  EXPECT_EQ(navigation().topViewController(), next);
  EXPECT_TRUE(album_.savedImages().empty());
  EXPECT_EQ(screen_->catchManView()->timeCount(), 2);  // "5", "4" and "3" were shown

  // Popped out of the way after the count ran out elsewhere, a shown-again view captures at once.
  PXCatchManView standalone({0, 0, 320, 480});
  int finished = 0;
  standalone.finishTakingPicture = [&] { ++finished; };
  standalone.startRunning();
  env().fastForwardBy(5s);
  ASSERT_TRUE(env().runUntil([&] { return finished == 1; }));
  standalone.stopRunning();
  standalone.startRunning();
  ASSERT_TRUE(env().runUntil([&] { return finished == 2; }));
  EXPECT_EQ(album_.savedImages().size(), 2u);
  standalone.stopRunning();
}

TEST_F(PXCatchThiefViewControllerTest, FocusFlashAndRestartsFollowTheDevice) {
  auto device = std::make_shared<kit::CaptureDevice>(fullControl());
  kit::CaptureDevice::setDefaultDeviceForTesting(device);
  open();
  PXCatchManView* view = screen_->catchManView();
  EXPECT_EQ(device->focusMode(), kit::CaptureFocusMode::kContinuousAutoFocus);
  EXPECT_EQ(device->exposureMode(), kit::CaptureExposureMode::kContinuousAutoExposure);
  EXPECT_TRUE(device->isSubjectAreaChangeMonitoringEnabled());
  const int configured = device->configurations();

  // Each subject-area change sets focus and exposure on the centre again.
  device->postSubjectAreaChangeForTesting();
  device->postSubjectAreaChangeForTesting();
  ASSERT_TRUE(env().runUntil([&] {
    drainSessionQueue();
    return device->configurations() == configured + 2;
  }));

  // A runtime error starts the session again.
  const int starts = view->session()->starts();
  view->session()->postRuntimeErrorForTesting();
  ASSERT_TRUE(env().runUntil([&] {
    drainSessionQueue();
    return view->session()->starts() == starts + 1;
  }));

  // A lock that fails leaves the flash as it was; the picture is still taken.
  device->setLockFailsForTesting(true);
  env().fastForwardBy(5s);
  ASSERT_TRUE(env().runUntil([&] { return !screenOnTop(); }));
  EXPECT_EQ(device->flashMode(), kit::CaptureFlashMode::kOff);
  EXPECT_EQ(album_.savedImages().size(), 1u);
}

TEST_F(PXCatchThiefViewControllerTest, TheFlashModeIsSetUnderTheLockWhenTheDeviceHasOne) {
  auto device = std::make_shared<kit::CaptureDevice>(fullControl());
  ASSERT_TRUE(device->hasFlash());
  PXCatchManView::setFlashMode(kit::CaptureFlashMode::kAuto, *device);
  EXPECT_EQ(device->flashMode(), kit::CaptureFlashMode::kAuto);
  kit::CaptureDevice plain;
  PXCatchManView::setFlashMode(kit::CaptureFlashMode::kAuto, plain);
  EXPECT_EQ(plain.configurations(), 0);
}

}  // namespace
