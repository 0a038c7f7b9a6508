#include "kit/services/CaptureSession.h"

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <mutex>
#include <optional>
#include <thread>

#include "kit/base/NotificationCenter.h"
#include "kit/base/WorkerQueue.h"
#include "kit/services/CapturePreviewView.h"
#include "kit/services/CaptureStillImageOutput.h"
#include "kit/services/testing/FakeCamera.h"
#include "kit/testing/TestEnvironment.h"

namespace kit {
namespace {

struct Capture {
  std::vector<uint8_t> jpeg;
  std::string error;
  bool onMainThread = true;
};

// A session with the camera's input (when there is one) and a still output,
// configured and run on a serial queue as its owners do.
class CaptureSessionTest : public ::testing::Test {
 protected:
  void configure() {
    queue_.runSync([this] {
      std::vector<std::shared_ptr<CaptureDevice>> devices = CaptureDevice::devicesWithMediaType(MediaType::kVideo);
      auto input = CaptureDeviceInput::create(devices.empty() ? nullptr : devices.front(), nullptr);
      if (session_->canAddInput(input)) session_->addInput(input);
      if (session_->canAddOutput(output_)) session_->addOutput(output_);
    });
  }
  void start() {
    queue_.runSync([this] { session_->startRunning(); });
    env_.runUntilIdle();
  }
  // `thenOnQueue` runs on the queue right after the capture is asked.
  Capture capture(const std::function<void()>& thenOnQueue = {}) {
    std::optional<Capture> result;
    std::mutex mutex;
    queue_.runSync([&] {
      output_->captureStillImageAsynchronously([&](std::vector<uint8_t> jpeg, const std::string& error) {
        {
          std::lock_guard lock(mutex);
          result = Capture{std::move(jpeg), error, MainQueue::isMainThread()};
        }
        MainQueue::postFromAnyThread([] {});  // wakes the waiting loop
      });
      if (thenOnQueue) thenOnQueue();
    });
    EXPECT_TRUE(env_.runUntil([&] {
      std::lock_guard lock(mutex);
      return result.has_value();
    }));
    std::lock_guard lock(mutex);
    return result.value_or(Capture{});
  }

  kit::testing::TestEnvironment env_;
  kit::testing::FakeCamera& camera_ = kit::testing::FakeCamera::install();
  std::shared_ptr<CaptureSession> session_ = CaptureSession::create();
  std::shared_ptr<CaptureStillImageOutput> output_ = CaptureStillImageOutput::create();
  SerialExecutor queue_{"session queue"};
};

TEST_F(CaptureSessionTest, RunningSessionShowsFramesAndCapturesTheCurrentOneAsJpegOffTheMainThread) {
  camera_.deliverFrame(Image::filled({64, 48}, Color::fromRGB(0x3366CC)));
  CapturePreviewView preview({0, 0, 200, 200});
  preview.setSession(session_);
  configure();
  start();
  EXPECT_EQ(preview.shownFrame().pixelWidth(), 64);
  camera_.deliverFrame(Image::filled({32, 24}, Color::white()));
  EXPECT_EQ(preview.shownFrame().pixelWidth(), 32);

  std::vector<std::pair<bool, bool>> capturing;  // (new, old)
  auto token = NotificationCenter::defaultCenter().addObserver(
      CaptureStillImageOutput::kCapturingStillImageNotification, [&](const Notification& n) {
        EXPECT_EQ(n.object.intValue(), output_->outputId());
        capturing.emplace_back(n.userInfo["new"].boolValue(), n.userInfo["old"].boolValue());
      });
  const Capture taken = capture();
  EXPECT_FALSE(taken.onMainThread);
  EXPECT_EQ(taken.error, "");
  const Image picture = Image::decode(taken.jpeg);
  EXPECT_EQ(picture.pixelWidth(), 32);
  EXPECT_EQ(picture.pixelHeight(), 24);
  env_.runUntilIdle();
  EXPECT_EQ(capturing, (std::vector<std::pair<bool, bool>>{{true, false}, {false, true}}));

  queue_.runSync([this] { session_->stopRunning(); });
  env_.runUntilIdle();
  EXPECT_FALSE(camera_.isStreaming());
}

TEST_F(CaptureSessionTest, CapturesWithoutAPictureStillAnswer) {
  struct Case {
    const char* name;
    bool cameraPresent;
    CameraAuthorizationStatus access;
    bool capturesFail;
    bool running;
  };
  const Case kCases[] = {
      {"no camera", false, CameraAuthorizationStatus::kAuthorized, false, true},
      {"access refused", true, CameraAuthorizationStatus::kDenied, false, true},
      {"the camera finds no picture", true, CameraAuthorizationStatus::kAuthorized, true, true},
      {"session stopped", true, CameraAuthorizationStatus::kAuthorized, false, false},
  };
  camera_.deliverFrame(Image::filled({8, 8}, Color::white()));
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    camera_.setAvailable(c.cameraPresent);
    camera_.setAuthorizationStatus(c.access);
    camera_.setCapturesFail(c.capturesFail);
    session_ = CaptureSession::create();
    output_ = CaptureStillImageOutput::create();
    configure();
    if (c.running) start();
    const Capture taken = capture();
    EXPECT_TRUE(taken.jpeg.empty());
    EXPECT_NE(taken.error, "");
    EXPECT_FALSE(output_->isCapturingStillImage());
    queue_.runSync([this] { session_->stopRunning(); });
    env_.runUntilIdle();
  }
}

// The owner of a screen that closes stops the session on its queue right
// after a capture it asked: the picture is still taken.
TEST_F(CaptureSessionTest, ACaptureAskedBeforeAStopKeepsItsPicture) {
  camera_.deliverFrame(Image::filled({16, 12}, Color::white()));
  configure();
  start();
  const Capture taken = capture([this] { session_->stopRunning(); });
  EXPECT_EQ(taken.error, "");
  EXPECT_EQ(Image::decode(taken.jpeg).pixelWidth(), 16);
  env_.runUntilIdle();
  EXPECT_FALSE(camera_.isStreaming());
}

TEST_F(CaptureSessionTest, CameraFailureStopsTheSessionAndIsReportedAsItsOwnNotice) {
  configure();
  start();
  ASSERT_TRUE(camera_.isStreaming());
  std::vector<int64_t> failed;
  auto token = NotificationCenter::defaultCenter().addObserver(
      CaptureSession::kRuntimeErrorNotification, [&](const Notification& n) { failed.push_back(n.object.intValue()); });
  camera_.raiseRuntimeError();
  ASSERT_TRUE(env_.runUntil([&] { return !failed.empty(); }));
  EXPECT_EQ(failed, (std::vector<int64_t>{session_->sessionId()}));
  EXPECT_FALSE(session_->isRunning());
  EXPECT_FALSE(camera_.isStreaming());

  start();
  EXPECT_TRUE(camera_.isStreaming());
}

TEST_F(CaptureSessionTest, DeviceSettingsChangeOnlyUnderALockAndWhereSupported) {
  auto devices = CaptureDevice::devicesWithMediaType(MediaType::kVideo);
  ASSERT_EQ(devices.size(), 1u);
  EXPECT_TRUE(CaptureDevice::devicesWithMediaType(MediaType::kAudio).empty());
  {
    // A camera that supports nothing (as the machine's camera): the setters change nothing.
    CaptureDevice& device = *devices.front();
    ASSERT_TRUE(device.lockForConfiguration(nullptr));
    device.setFocusMode(CaptureFocusMode::kContinuousAutoFocus);
    device.setFocusPointOfInterest({0.2, 0.2});
    device.setFlashMode(CaptureFlashMode::kAuto);
    device.unlockForConfiguration();
    EXPECT_EQ(device.focusMode(), CaptureFocusMode::kLocked);
    EXPECT_EQ(device.focusPointOfInterest(), (Point{0.5, 0.5}));
    EXPECT_EQ(device.flashMode(), CaptureFlashMode::kOff);
  }
  camera_.setCaptureControls({.hasFlash = true, .autoFlash = true, .focusPointOfInterest = true,
                              .continuousAutoFocus = true});
  CaptureDevice device(camera_);
  device.setFocusMode(CaptureFocusMode::kContinuousAutoFocus);  // not locked
  EXPECT_EQ(device.focusMode(), CaptureFocusMode::kLocked);

  camera_.setConfigurationLockFails(true);
  std::string error;
  EXPECT_FALSE(device.lockForConfiguration(&error));
  EXPECT_NE(error, "");
  camera_.setConfigurationLockFails(false);

  ASSERT_TRUE(device.lockForConfiguration(&error));
  device.setFocusMode(CaptureFocusMode::kContinuousAutoFocus);
  device.setFocusPointOfInterest({0.2, 0.3});
  device.setFlashMode(CaptureFlashMode::kAuto);
  device.setExposureMode(CaptureExposureMode::kContinuousAutoExposure);  // unsupported
  device.unlockForConfiguration();
  EXPECT_EQ(device.focusMode(), CaptureFocusMode::kContinuousAutoFocus);
  EXPECT_EQ(device.focusPointOfInterest(), (Point{0.2, 0.3}));
  EXPECT_EQ(device.flashMode(), CaptureFlashMode::kAuto);
  EXPECT_EQ(device.exposureMode(), CaptureExposureMode::kLocked);
}

}  // namespace
}  // namespace kit
