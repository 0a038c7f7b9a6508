#include "kit/services/Camera.h"

#include <algorithm>

#include "kit/base/AppContext.h"
#include "kit/base/MainQueue.h"

namespace kit {
namespace {

// A device without a camera.
class NoCamera final : public Camera {
 public:
  bool isAvailable() const override { return false; }
  CameraAuthorizationStatus authorizationStatus() const override { return CameraAuthorizationStatus::kNotDetermined; }
  Image currentFrame() override { return {}; }

 protected:
  void askForAccess(std::function<void(bool)> answer) override { answer(false); }
};

}  // namespace

Camera::FrameObservation::~FrameObservation() {
  if (Camera* camera = camera_.get()) camera->removeObserver(id_);
}

Camera::~Camera() = default;

Camera& Camera::current() { return AppContext::current().singleton<Camera, NoCamera>(); }

Camera& Camera::install(std::unique_ptr<Camera> camera) {
  return AppContext::current().setSingleton<Camera>(std::move(camera));
}

void Camera::requestAccess(std::function<void(bool granted)> done) {
  askForAccess([done = std::move(done)](bool granted) {
    MainQueue::postFromAnyThread([done, granted] {
      if (done) done(granted);
    });
  });
}

std::unique_ptr<Camera::FrameObservation> Camera::observeFrames(std::function<void(const Image&)> onFrame) {
  const int id = nextObserverId_++;
  const bool first = observers_.empty();
  observers_.emplace_back(id, std::move(onFrame));
  if (first) startStreaming();
  return std::unique_ptr<FrameObservation>(new FrameObservation(weakFactory_.weakPtr(), id));
}

void Camera::removeObserver(int id) {
  auto it = std::find_if(observers_.begin(), observers_.end(), [id](const auto& o) { return o.first == id; });
  if (it == observers_.end()) return;
  observers_.erase(it);
  if (observers_.empty()) stopStreaming();
}

void Camera::deliverFrame(const Image& frame) {
  // An observer may stop itself or others while it hears the frame.
  const auto observers = observers_;
  for (const auto& [id, onFrame] : observers) {
    const bool stillObserving =
        std::any_of(observers_.begin(), observers_.end(), [id = id](const auto& o) { return o.first == id; });
    if (stillObserving && onFrame) onFrame(frame);
  }
}

}  // namespace kit
