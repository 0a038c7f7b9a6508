#include "kit/linux/GStreamerCamera.h"

#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <thread>
#include <optional>

#include "kit/base/NotificationCenter.h"
#include "kit/linux/LinuxImagePickerService.h"
#include "kit/linux/testing/CameraTestSources.h"
#include "kit/services/CaptureStillImageOutput.h"
#include "kit/testing/TestEnvironment.h"

namespace kit {
namespace {

// A session with the input of the camera facing `position`, started as its
// owners start it.
std::shared_ptr<CaptureSession> startSession(
    const std::shared_ptr<CaptureStillImageOutput>& output = nullptr,
    CaptureDevicePosition position = CaptureDevicePosition::kBack) {
  auto session = CaptureSession::create();
  for (const auto& device : CaptureDevice::devicesWithMediaType(MediaType::kVideo)) {
    if (device->position() == position) session->addInput(CaptureDeviceInput::create(device, nullptr));
  }
  if (output) session->addOutput(output);
  session->startRunning();
  return session;
}

TEST(GStreamerCameraTest, FramesOfThePipelineReachTheCaptureSession) {
  testing::TestEnvironment env;
  auto& camera = static_cast<GStreamerCamera&>(
      Camera::install(std::make_unique<GStreamerCamera>(
          std::vector{testing::videoTestSource(320, 240)})));
  ASSERT_TRUE(camera.isAvailable());
  auto session = startSession();
  std::vector<Image> frames;
  session->addFrameListener([&](const Image& frame) { frames.push_back(frame); });
  ASSERT_TRUE(env.runUntil([&] { return frames.size() >= 3; }));
  EXPECT_TRUE(camera.isStreaming());
  for (const Image& frame : frames) {
    EXPECT_EQ(frame.pixelWidth(), 320);
    EXPECT_EQ(frame.pixelHeight(), 240);
    // Opaque: the test picture's first bar is white-ish.
    EXPECT_EQ(frame.bitmap()->straightPixel(2, 2) >> 24, 0xFFu);
  }
  // Consecutive frames are new pictures, not one frame delivered again.
  EXPECT_FALSE(frames[0].isSameObject(frames[1]));
  EXPECT_TRUE(camera.currentFrame().isSameObject(frames.back()));

  session->stopRunning();
  env.runUntilIdle();
  EXPECT_FALSE(camera.isStreaming());
  const size_t seen = frames.size();
  env.runUntilIdle();
  EXPECT_EQ(frames.size(), seen);
}

TEST(GStreamerCameraTest, AStillPictureIsTheLatestFrameAtFullSize) {
  testing::TestEnvironment env;
  Camera::install(std::make_unique<GStreamerCamera>(std::vector{testing::videoTestSource(1280, 720)}));
  auto output = CaptureStillImageOutput::create();
  auto session = startSession(output);
  int frames = 0;
  session->addFrameListener([&](const Image&) { ++frames; });
  ASSERT_TRUE(env.runUntil([&] { return frames > 0; }));

  std::mutex mutex;
  std::optional<std::vector<uint8_t>> jpeg;
  output->captureStillImageAsynchronously([&](std::vector<uint8_t> data, const std::string&) {
    std::lock_guard lock(mutex);
    jpeg = std::move(data);
  });
  ASSERT_TRUE(env.runUntil([&] {
    std::lock_guard lock(mutex);
    return jpeg.has_value();
  }));
  std::lock_guard lock(mutex);
  const Image picture = Image::decode(*jpeg);
  ASSERT_TRUE(picture);
  EXPECT_EQ(picture.pixelWidth(), 1280);
  EXPECT_EQ(picture.pixelHeight(), 720);
}

TEST(GStreamerCameraTest, FrontAndBackAreTheMachinesTwoCameras) {
  testing::TestEnvironment env;
  auto& camera = Camera::install(std::make_unique<GStreamerCamera>(
      std::vector{testing::videoTestSource(320, 240, CaptureDevicePosition::kBack),
                  testing::videoTestSource(160, 120, CaptureDevicePosition::kFront)}));
  EXPECT_EQ(camera.positions(), (std::vector{CaptureDevicePosition::kBack, CaptureDevicePosition::kFront}));
  for (const auto& [position, width] : {std::pair{CaptureDevicePosition::kFront, 160},
                                        std::pair{CaptureDevicePosition::kBack, 320}}) {
    auto session = startSession(nullptr, position);
    std::optional<int> seen;
    session->addFrameListener([&](const Image& frame) { seen = frame.pixelWidth(); });
    ASSERT_TRUE(env.runUntil([&, expected = width] { return seen == expected; }));
    session->stopRunning();
    env.runUntilIdle();
  }
}

TEST(GStreamerCameraTest, AProbingCameraLooksForItsSourcesOnceOnFirstUse) {
  testing::TestEnvironment env;
  std::atomic<int> probes = 0;
  auto& camera = Camera::install(GStreamerCamera::probingOnFirstUse([&probes] {
    ++probes;
    return std::vector{testing::videoTestSource(160, 120, CaptureDevicePosition::kFront),
                       testing::videoTestSource(320, 240, CaptureDevicePosition::kBack)};
  }));
  EXPECT_EQ(probes, 0);
  // Capture sessions ask from their own queue while the main thread may ask too.
  std::thread other([&camera] { EXPECT_TRUE(camera.isAvailable()); });
  EXPECT_EQ(camera.positions(), (std::vector{CaptureDevicePosition::kFront, CaptureDevicePosition::kBack}));
  other.join();
  EXPECT_EQ(probes, 1);
  // The camera found streams from the one at the back.
  auto session = startSession();
  std::optional<int> seen;
  session->addFrameListener([&](const Image& frame) { seen = frame.pixelWidth(); });
  ASSERT_TRUE(env.runUntil([&] { return seen.has_value(); }));
  EXPECT_EQ(seen, 320);
  EXPECT_EQ(probes, 1);

  // A probe that finds nothing leaves the camera unavailable.
  EXPECT_FALSE(GStreamerCamera::probingOnFirstUse([] { return std::vector<GStreamerCamera::Source>{}; })->isAvailable());
}

TEST(GStreamerCameraTest, AMissingOrFailingDeviceAnswersUnavailable) {
  struct Case {
    const char* name;
    GStreamerCamera::Source source;
  };
  GStreamerCamera::Source noElement;
  noElement.name = "no element";
  noElement.makeElement = [] { return nullptr; };
  const Case kCases[] = {
      {"the source element cannot be made", noElement},
      {"the device is missing", testing::describedSource("v4l2src device=/dev/tollan-no-camera")},
      {"the source gives no picture", testing::describedSource("audiotestsrc is-live=true")},
      {"the stream ends while capturing", testing::pictureSource(Image::filled({64, 48}, Color::red()), 3)},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    testing::TestEnvironment env;
    auto& camera = Camera::install(std::make_unique<GStreamerCamera>(std::vector{c.source}));
    ASSERT_TRUE(camera.isAvailable());
    auto output = CaptureStillImageOutput::create();
    auto session = startSession(output);
    int sessionErrors = 0;
    ObserverToken token = NotificationCenter::defaultCenter().addObserver(
        CaptureSession::kRuntimeErrorNotification, [&](const Notification&) { ++sessionErrors; });
    ASSERT_TRUE(env.runUntil([&] { return sessionErrors > 0; }));
    EXPECT_FALSE(camera.isAvailable());
    EXPECT_FALSE(session->isRunning());
    EXPECT_FALSE(camera.currentFrame());
    EXPECT_FALSE(camera.capturePicture());
    // Every way to the camera now finds none.
    EXPECT_TRUE(CaptureDevice::devicesWithMediaType(MediaType::kVideo).empty());
    EXPECT_FALSE(LinuxImagePickerService().isSourceTypeAvailable(ImagePickerSourceType::kCamera));
  }
  // Without any device the camera is unavailable from the start.
  testing::TestEnvironment env;
  EXPECT_FALSE(GStreamerCamera({}).isAvailable());
}

}  // namespace
}  // namespace kit
