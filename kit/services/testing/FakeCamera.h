#pragma once

#include <atomic>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "kit/services/Camera.h"

namespace kit::testing {

// A camera a test drives: it says whether there is one and what the user
// allowed, answers access requests when the test does (from another thread,
// as the system does), and hands over the frames the test gives. For
// captures it scripts the settings the camera supports, a configuration lock
// that fails, captures without a picture, failures at run time and changes
// of the scene.
//
//   auto& camera = kit::testing::FakeCamera::install();
//   camera.setAuthorizationStatus(kit::CameraAuthorizationStatus::kDenied);
class FakeCamera final : public Camera {
 public:
  static FakeCamera& install();

  // Camera:
  bool isAvailable() const override { return available_; }
  CameraAuthorizationStatus authorizationStatus() const override { return status_; }
  Image currentFrame() override { return frame_; }
  CaptureControls captureControls() const override;
  bool lockForConfiguration(std::string* error) override;
  void unlockForConfiguration() override {}
  Image capturePicture() override { return capturesFail_ ? Image() : frame_; }
  void takeStillPicture(std::function<void(Image)> answer) override;

  void setAvailable(bool available) { available_ = available; }
  void setAuthorizationStatus(CameraAuthorizationStatus status) { status_ = status; }
  // Answers every pending access request on a thread of its own (joined
  // before this returns); the answers reach the main loop later. A granted
  // answer authorises, a refused one denies.
  void answerAccessRequests(bool granted);
  int pendingAccessRequests() const { return static_cast<int>(pending_.size()); }
  // Makes `frame` the current one and hands it to the observers.
  void deliverFrame(const Image& frame);
  bool isStreaming() const { return Camera::isStreaming(); }

  void setCaptureControls(CaptureControls controls);
  // Every configuration lock fails (with a logged reason) while set.
  void setConfigurationLockFails(bool fails) { lockFails_ = fails; }
  int configurationLocks() const { return locks_; }
  // Captures find no picture while set.
  void setCapturesFail(bool fail) { capturesFail_ = fail; }
  // Captures take their picture when asked but hold the answer until
  // releaseCaptures(), which answers them in order and ends the hold: so a
  // test puts what it likes between a capture and its answer. Main thread.
  void holdCaptures() { holding_ = true; }
  void releaseCaptures();
  int heldCaptures() const { return static_cast<int>(held_.size()); }
  // The notices of the camera, posted on the main loop.
  void raiseRuntimeError();
  void changeSubjectArea();

 protected:
  void askForAccess(std::function<void(bool)> answer) override { pending_.push_back(std::move(answer)); }

 private:
  std::atomic<bool> available_ = true;
  mutable std::mutex controlsMutex_;
  CaptureControls controls_;
  std::atomic<bool> lockFails_ = false;
  std::atomic<int> locks_ = 0;
  bool capturesFail_ = false;
  CameraAuthorizationStatus status_ = CameraAuthorizationStatus::kAuthorized;
  Image frame_;
  std::vector<std::function<void(bool)>> pending_;
  bool holding_ = false;
  std::vector<std::function<void()>> held_;
};

}  // namespace kit::testing
