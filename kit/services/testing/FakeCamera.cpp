#include "kit/services/testing/FakeCamera.h"

#include <memory>
#include <thread>
#include <utility>
#include <vector>

#include "kit/base/NotificationCenter.h"

namespace kit::testing {

FakeCamera& FakeCamera::install() {
  // A camera installed earlier would win: a test that installs late has a bug.
  return static_cast<FakeCamera&>(Camera::install(std::make_unique<FakeCamera>()));
}

void FakeCamera::answerAccessRequests(bool granted) {
  status_ = granted ? CameraAuthorizationStatus::kAuthorized : CameraAuthorizationStatus::kDenied;
  std::vector<std::function<void(bool)>> pending;
  pending.swap(pending_);
  std::thread system([&pending, granted] {
    for (auto& answer : pending) answer(granted);
  });
  system.join();
}

void FakeCamera::deliverFrame(const Image& frame) {
  frame_ = frame;
  Camera::deliverFrame(frame);
}

Camera::CaptureControls FakeCamera::captureControls() const {
  std::lock_guard lock(controlsMutex_);
  return controls_;
}

void FakeCamera::setCaptureControls(CaptureControls controls) {
  std::lock_guard lock(controlsMutex_);
  controls_ = controls;
}

bool FakeCamera::lockForConfiguration(std::string* error) {
  ++locks_;
  if (!lockFails_) return true;
  if (error) *error = "the camera is in use by another client";
  return false;
}

void FakeCamera::takeStillPicture(std::function<void(Image)> answer) {
  if (!holding_) {
    answer(capturePicture());
    return;
  }
  held_.push_back([answer = std::move(answer), picture = capturePicture()] { answer(picture); });
}

void FakeCamera::releaseCaptures() {
  holding_ = false;
  std::vector<std::function<void()>> held;
  held.swap(held_);
  for (auto& answer : held) answer();
}

void FakeCamera::raiseRuntimeError() {
  NotificationCenter::defaultCenter().postOnMainThread(kRuntimeErrorNotification);
}

void FakeCamera::changeSubjectArea() {
  NotificationCenter::defaultCenter().postOnMainThread(kSubjectAreaDidChangeNotification);
}

}  // namespace kit::testing
