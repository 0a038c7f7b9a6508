#include "kit/services/testing/FakeCamera.h"

#include <memory>
#include <thread>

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

}  // namespace kit::testing
