#include "kit/linux/LinuxCamera.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <optional>

#include "kit/base/Files.h"
#include "kit/base/MainQueue.h"
#include "kit/base/WorkerQueue.h"
#include "kit/services/QRCodeScanner.h"
#include "kit/testing/TestEnvironment.h"
#include "kit/testing/WorkerQueueHold.h"

namespace kit {
namespace {

// A red picture `width` pixels wide and 5 high.
void writePng(const std::string& path, int width) {
  const std::vector<uint8_t> png = Image::filled({static_cast<double>(width), 5}, Color::red()).pngData();
  ASSERT_TRUE(writeFileAtomically(path, std::string_view(reinterpret_cast<const char*>(png.data()), png.size())));
}

TEST(LinuxCameraTest, WithoutPicturesItSeesTheTestPattern) {
  testing::TestEnvironment env;
  for (const std::string& folder : {std::string(), joinPath(env.homePath(), "missing")}) {
    LinuxCamera camera(folder);
    const Image frame = camera.currentFrame();
    ASSERT_TRUE(frame);
    EXPECT_EQ(frame.pixelWidth(), 640);
    EXPECT_EQ(frame.pixelHeight(), 480);
    EXPECT_TRUE(frame.isSameObject(LinuxCamera::testPattern()));
    // The pattern holds no code for the QR scanner to read.
    EXPECT_TRUE(QRCodeScanner::scan(frame).empty());
  }
}

TEST(LinuxCameraTest, ThePicturesOfTheFolderAreTheFramesOneASecondWhileObserved) {
  testing::TestEnvironment env;
  const std::string folder = joinPath(env.homePath(), "camera");
  ASSERT_TRUE(makeDirectories(folder));
  writePng(joinPath(folder, "1.png"), 10);
  writePng(joinPath(folder, "2.png"), 20);
  LinuxCamera camera(folder);
  std::vector<int> widths;
  auto observation = camera.observeFrames([&](const Image& frame) { widths.push_back(frame.pixelWidth()); });
  // Each picture is read on the worker queue and comes a moment after its tick.
  ASSERT_TRUE(env.runUntil([&] { return widths.size() == 1; }));
  for (size_t seen = 2; seen <= 3; ++seen) {
    env.fastForwardBy(kit::seconds(1));
    ASSERT_TRUE(env.runUntil([&] { return widths.size() == seen; }));
  }
  EXPECT_EQ(widths, (std::vector<int>{10, 20, 10}));
  EXPECT_EQ(camera.currentFrame().pixelWidth(), 10);
  observation.reset();
  env.fastForwardBy(kit::seconds(2));
  WorkerQueue::shared().waitUntilIdle();
  env.runUntilIdle();
  EXPECT_EQ(widths.size(), 3u);
}

TEST(LinuxCameraTest, APictureIsReadAwayFromTheMainLoopWhichKeepsRunningMeanwhile) {
  testing::TestEnvironment env;
  const std::string folder = joinPath(env.homePath(), "camera");
  ASSERT_TRUE(makeDirectories(folder));
  writePng(joinPath(folder, "1.png"), 30);
  auto camera = std::make_unique<LinuxCamera>(folder);
  std::vector<int> widths;
  std::unique_ptr<Camera::FrameObservation> observation;
  {
    // The picture's decode waits behind the hold, as a large one would take its time.
    testing::WorkerQueueHold hold;
    observation = camera->observeFrames([&](const Image& frame) { widths.push_back(frame.pixelWidth()); });
    // No frame yet, and no waiting for it: the main loop runs what is posted, the clock ticks.
    EXPECT_FALSE(camera->currentFrame());
    bool ran = false;
    MainQueue::post([&] { ran = true; });
    env.fastForwardBy(kit::seconds(1));
    EXPECT_TRUE(ran);
    EXPECT_TRUE(widths.empty());
  }
  ASSERT_TRUE(env.runUntil([&] { return widths.size() == 1; }));
  EXPECT_EQ(widths[0], 30);
  EXPECT_EQ(camera->currentFrame().pixelWidth(), 30);

  // A camera gone while its next picture is read hears nothing of it.
  writePng(joinPath(folder, "2.png"), 40);
  {
    testing::WorkerQueueHold hold;
    EXPECT_EQ(camera->currentFrame().pixelWidth(), 30);  // 2.png is on its way
    observation.reset();
    camera.reset();
  }
  WorkerQueue::shared().waitUntilIdle();
  env.runUntilIdle();
  EXPECT_EQ(widths.size(), 1u);
}

TEST(LinuxCameraTest, APipeOrDeviceUnderAPictureNameIsNoFrame) {
  testing::TestEnvironment env;
  const std::string folder = joinPath(env.homePath(), "camera");
  ASSERT_TRUE(makeDirectories(folder));
  ASSERT_EQ(::mkfifo(joinPath(folder, "x.jpg").c_str(), 0600), 0);
  ASSERT_EQ(::symlink("/dev/zero", joinPath(folder, "y.jpg").c_str()), 0);
  LinuxCamera camera(folder);
  // Without it the first frame would wait on the pipe for good.
  EXPECT_TRUE(camera.currentFrame().isSameObject(LinuxCamera::testPattern()));
}

TEST(LinuxCameraTest, AccessIsGrantedFromAnotherThread) {
  testing::TestEnvironment env;
  LinuxCamera camera;
  EXPECT_EQ(camera.authorizationStatus(), CameraAuthorizationStatus::kAuthorized);
  std::optional<bool> granted;
  camera.requestAccess([&](bool g) { granted = g; });
  ASSERT_TRUE(env.runUntil([&] { return granted.has_value(); }));
  EXPECT_TRUE(*granted);
}

}  // namespace
}  // namespace kit
