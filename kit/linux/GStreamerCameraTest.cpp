#include "kit/linux/GStreamerCamera.h"

#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <thread>
#include <optional>

#include <sys/stat.h>

#include <chrono>
#include <cstdlib>

#include "kit/base/Files.h"
#include "kit/base/MainQueue.h"
#include "kit/base/NotificationCenter.h"
#include "kit/gui/Window.h"
#include "kit/linux/LinuxImagePickerService.h"
#include "kit/linux/testing/CameraTestSources.h"
#include "kit/services/CaptureStillImageOutput.h"
#include "kit/services/QRReaderView.h"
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

TEST(GStreamerCameraTest, AProbingCameraLooksForItsSourcesOnceOffTheMainThread) {
  testing::TestEnvironment env;
  std::atomic<int> probes = 0;
  std::atomic<bool> probedOnMain = false;
  auto& camera = static_cast<GStreamerCamera&>(Camera::install(GStreamerCamera::probingOnFirstUse([&] {
    ++probes;
    probedOnMain = MainQueue::isMainThread();
    return std::vector{testing::videoTestSource(160, 120, CaptureDevicePosition::kFront),
                       testing::videoTestSource(320, 240, CaptureDevicePosition::kBack)};
  })));
  EXPECT_EQ(probes, 0);
  // The first use answers at once: no camera is known yet.
  EXPECT_FALSE(camera.isAvailable());
  // A session started meanwhile gets frames once the cameras are known.
  auto session = startSession();
  std::optional<int> seen;
  session->addFrameListener([&](const Image& frame) { seen = frame.pixelWidth(); });
  ASSERT_TRUE(env.runUntil([&] { return camera.isStartedUp(); }));
  EXPECT_FALSE(probedOnMain);
  // Capture sessions ask from their own queue while the main thread may ask too.
  std::thread other([&camera] { EXPECT_TRUE(camera.isAvailable()); });
  EXPECT_EQ(camera.positions(), (std::vector{CaptureDevicePosition::kFront, CaptureDevicePosition::kBack}));
  other.join();
  // The session asked before any device was known; a new one streams from the one at the back.
  session = startSession();
  session->addFrameListener([&](const Image& frame) { seen = frame.pixelWidth(); });
  ASSERT_TRUE(env.runUntil([&] { return seen.has_value(); }));
  EXPECT_EQ(seen, 320);
  EXPECT_EQ(probes, 1);

  // A probe that finds nothing leaves the camera unavailable.
  auto none = GStreamerCamera::probingOnFirstUse([] { return std::vector<GStreamerCamera::Source>{}; });
  none->startUp();
  ASSERT_TRUE(env.runUntil([&] { return none->isStartedUp(); }));
  EXPECT_FALSE(none->isAvailable());
}

// GStreamer opens its registry as it starts; a pipe there would wait for a
// writer for ever. (Meaningful in a process where GStreamer has not started
// yet, as ctest runs each test.)
TEST(GStreamerCameraTest, APipeAtTheRegistryPathNeitherFreezesNorStopsTheCameraForGood) {
  testing::TestEnvironment env;
  const std::string registry = joinPath(env.homePath(), "registry.bin");
  ASSERT_EQ(::mkfifo(registry.c_str(), 0600), 0);
  const char* before = std::getenv("GST_REGISTRY_1_0");
  const std::optional<std::string> saved = before ? std::optional<std::string>(before) : std::nullopt;
  ::setenv("GST_REGISTRY_1_0", registry.c_str(), 1);
  auto& camera = static_cast<GStreamerCamera&>(Camera::install(GStreamerCamera::probingOnFirstUse([] {
    return std::vector{testing::videoTestSource(160, 120)};
  })));
  // The QR scanner opens: the camera is asked for frames.
  QRReaderView reader(Rect(0, 0, 320, 480));
  reader.start();
  int failures = 0;
  ObserverToken token = NotificationCenter::defaultCenter().addObserver(
      Camera::kRuntimeErrorNotification, [&](const Notification&) { ++failures; });
  const bool startedBeforeThisTest = GStreamerCamera::initialize();
  ASSERT_TRUE(env.runUntil([&] { return camera.isStartedUp(); }));
  if (!startedBeforeThisTest) {
    EXPECT_FALSE(camera.isAvailable());
    ASSERT_TRUE(env.runUntil([&] { return failures == 1; }));
  }
  reader.stop();

  // Once the registry is mended the camera starts (the refusal was not kept).
  if (saved) {
    ::setenv("GST_REGISTRY_1_0", saved->c_str(), 1);
  } else {
    ::unsetenv("GST_REGISTRY_1_0");
  }
  GStreamerCamera mended({testing::videoTestSource(160, 120)});
  int frames = 0;
  auto observation = mended.observeFrames([&](const Image&) { ++frames; });
  ASSERT_TRUE(env.runUntil([&] { return frames > 0; }));
}

// A camera that fails as it starts gives no frame ever: its picker page
// reports it, not a black page on which "拍照" does nothing.
TEST(GStreamerCameraTest, ACameraThatFailsAsItStartsEndsItsPickerPage) {
  testing::TestEnvironment env;
  auto& camera = Camera::install(std::make_unique<GStreamerCamera>(
      std::vector{testing::describedSource("v4l2src device=/dev/tollan-no-camera")}));
  ImagePickerService::install(std::make_unique<LinuxImagePickerService>());
  ASSERT_TRUE(ImagePickerController::isSourceTypeAvailable(ImagePickerSourceType::kCamera));
  Window window;
  ViewController* root = window.setRootViewController(ViewController::create<ViewController>());
  window.makeKeyAndVisible();
  struct Recorder final : ImagePickerControllerDelegate {
    void imagePickerDidFail(ImagePickerController&, const std::string& reason) override { failures.push_back(reason); }
    void imagePickerDidCancel(ImagePickerController&) override { ++cancels; }
    std::vector<std::string> failures;
    int cancels = 0;
    WeakPtrFactory<Recorder> weakFactory{this};
  } recorder;
  auto picker = ViewController::create<ImagePickerController>();
  picker->setSourceType(ImagePickerSourceType::kCamera);
  picker->delegate = recorder.weakFactory.weakPtr();
  root->presentViewController(std::move(picker), false);
  ASSERT_TRUE(env.runUntil([&] { return !recorder.failures.empty(); }));
  env.runUntilIdle();
  EXPECT_EQ(recorder.failures.size(), 1u);
  EXPECT_EQ(recorder.cancels, 0);
  EXPECT_FALSE(camera.isStreaming());
  // Later pickers find no camera.
  EXPECT_FALSE(ImagePickerController::isSourceTypeAvailable(ImagePickerSourceType::kCamera));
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
