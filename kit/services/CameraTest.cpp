#include "kit/services/Camera.h"

#include <gtest/gtest.h>

#include <optional>

#include "kit/base/MainQueue.h"
#include "kit/services/testing/FakeCamera.h"
#include "kit/testing/TestEnvironment.h"

namespace kit {
namespace {

TEST(CameraTest, NothingInstalledIsADeviceWithoutCamera) {
  testing::TestEnvironment env;
  EXPECT_FALSE(Camera::current().isAvailable());
  EXPECT_TRUE(Camera::current().currentFrame().isNull());
  std::optional<bool> granted;
  Camera::current().requestAccess([&](bool g) { granted = g; });
  env.runUntilIdle();
  EXPECT_EQ(granted, false);
}

TEST(CameraTest, TheAnswerFromTheSystemsThreadArrivesOnTheMainLoop) {
  testing::TestEnvironment env;
  auto& camera = testing::FakeCamera::install();
  camera.setAuthorizationStatus(CameraAuthorizationStatus::kNotDetermined);
  std::optional<bool> granted;
  camera.requestAccess([&](bool g) {
    EXPECT_TRUE(MainQueue::isMainThread());
    granted = g;
  });
  camera.answerAccessRequests(true);
  // Handed over, not called on the answering thread.
  EXPECT_FALSE(granted.has_value());
  ASSERT_TRUE(env.runUntil([&] { return granted.has_value(); }));
  EXPECT_TRUE(*granted);
  EXPECT_EQ(camera.authorizationStatus(), CameraAuthorizationStatus::kAuthorized);
}

TEST(CameraTest, FramesFlowOnlyWhileObserved) {
  testing::TestEnvironment env;
  auto& camera = testing::FakeCamera::install();
  int first = 0;
  int second = 0;
  auto a = camera.observeFrames([&](const Image&) { ++first; });
  std::unique_ptr<Camera::FrameObservation> b;
  // An observer that stops another one while hearing a frame.
  b = camera.observeFrames([&](const Image&) { ++second; });
  auto c = camera.observeFrames([&](const Image&) { b.reset(); });
  EXPECT_TRUE(camera.isStreaming());
  camera.deliverFrame(Image::filled({4, 3}, Color::white()));
  EXPECT_EQ(first, 1);
  EXPECT_EQ(second, 1);
  camera.deliverFrame(Image::filled({4, 3}, Color::white()));
  EXPECT_EQ(second, 1);
  a.reset();
  c.reset();
  EXPECT_FALSE(camera.isStreaming());
  EXPECT_EQ(camera.currentFrame().pixelWidth(), 4);
}

TEST(CameraTest, AnObservationMayOutliveTheCamera) {
  std::unique_ptr<Camera::FrameObservation> observation;
  {
    testing::TestEnvironment env;
    observation = testing::FakeCamera::install().observeFrames([](const Image&) {});
  }
  observation.reset();  // No camera to tell: nothing happens.
}

}  // namespace
}  // namespace kit
