#include "kit/linux/LinuxCamera.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <optional>

#include "kit/base/Files.h"
#include "kit/services/QRCodeScanner.h"
#include "kit/testing/TestEnvironment.h"

namespace kit {
namespace {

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
  for (const auto& [name, width] : {std::pair{"1.png", 10}, std::pair{"2.png", 20}}) {
    const std::vector<uint8_t> png = Image::filled({static_cast<double>(width), 5}, Color::red()).pngData();
    ASSERT_TRUE(writeFileAtomically(joinPath(folder, name), std::string_view(reinterpret_cast<const char*>(png.data()),
                                                                           png.size())));
  }
  LinuxCamera camera(folder);
  EXPECT_EQ(camera.currentFrame().pixelWidth(), 10);
  std::vector<int> widths;
  auto observation = camera.observeFrames([&](const Image& frame) { widths.push_back(frame.pixelWidth()); });
  env.fastForwardBy(kit::seconds(2));
  EXPECT_EQ(widths, (std::vector<int>{10, 20, 10}));
  observation.reset();
  env.fastForwardBy(kit::seconds(2));
  EXPECT_EQ(widths.size(), 3u);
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
