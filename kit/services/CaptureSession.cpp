#include "kit/services/CaptureSession.h"

#include <algorithm>
#include <atomic>
#include <utility>

#include "kit/base/MainQueue.h"
#include "kit/services/CaptureStillImageOutput.h"

namespace kit {
namespace {

std::atomic<int> nextSessionId{1};

}  // namespace

std::shared_ptr<CaptureDeviceInput> CaptureDeviceInput::create(std::shared_ptr<CaptureDevice> device,
                                                               std::string* error) {
  if (!device) {
    if (error) *error = "no capture device";
    return nullptr;
  }
  return std::make_shared<CaptureDeviceInput>(std::move(device));
}

CaptureSession::CaptureSession() : id_(nextSessionId++) {}
CaptureSession::~CaptureSession() = default;

std::shared_ptr<CaptureSession> CaptureSession::create() {
  return std::shared_ptr<CaptureSession>(new CaptureSession());
}

bool CaptureSession::canAddInput(const std::shared_ptr<CaptureDeviceInput>& input) const {
  std::lock_guard lock(mutex_);
  return input && !input_;
}

void CaptureSession::addInput(std::shared_ptr<CaptureDeviceInput> input) {
  if (!canAddInput(input)) return;
  {
    std::lock_guard lock(mutex_);
    input_ = std::move(input);
  }
  // A running session starts delivering frames once it has a camera.
  postFollowRunningState();
}

std::shared_ptr<CaptureDeviceInput> CaptureSession::input() const {
  std::lock_guard lock(mutex_);
  return input_;
}

bool CaptureSession::canAddOutput(const std::shared_ptr<CaptureStillImageOutput>& output) const {
  return output && !output->session();
}

void CaptureSession::addOutput(std::shared_ptr<CaptureStillImageOutput> output) {
  if (!canAddOutput(output)) return;
  output->attachTo(weak_from_this());
  std::lock_guard lock(mutex_);
  outputs_.push_back(std::move(output));
}

void CaptureSession::startRunning() {
  {
    std::lock_guard lock(mutex_);
    if (running_) return;
    running_ = true;
  }
  postFollowRunningState();
}

void CaptureSession::stopRunning() {
  {
    std::lock_guard lock(mutex_);
    if (!running_) return;
    running_ = false;
  }
  postFollowRunningState();
}

bool CaptureSession::isRunning() const {
  std::lock_guard lock(mutex_);
  return running_;
}

void CaptureSession::postFollowRunningState() {
  std::weak_ptr<CaptureSession> weak = weak_from_this();
  MainQueue::postFromAnyThread([weak] {
    if (auto self = weak.lock()) self->followRunningState();
  });
}

void CaptureSession::followRunningState() {
  const bool deliver = isRunning() && input();
  if (!deliver) {
    frames_.reset();
    cameraFailure_.reset();
    return;
  }
  if (frames_) return;
  Camera& camera = Camera::current();
  camera.selectPosition(input()->device()->position());
  // Safe: the observation and the token belong to this session.
  frames_ = camera.observeFrames([this](const Image& frame) { deliverFrame(frame); });
  cameraFailure_ = NotificationCenter::defaultCenter().addObserver(
      Camera::kRuntimeErrorNotification, [this](const Notification&) { didFailAtRuntime(); });
  if (Image frame = camera.currentFrame()) deliverFrame(frame);
}

void CaptureSession::didFailAtRuntime() {
  {
    std::lock_guard lock(mutex_);
    running_ = false;
  }
  followRunningState();
  NotificationCenter::defaultCenter().post(kRuntimeErrorNotification, Value(), Value(id_));
}

bool CaptureSession::mayUseCamera() const {
  return Camera::current().authorizationStatus() == CameraAuthorizationStatus::kAuthorized;
}

void CaptureSession::deliverFrame(const Image& frame) {
  if (!mayUseCamera()) return;
  // A listener may remove itself or others while it hears the frame.
  const auto listeners = listeners_;
  for (const auto& [id, listener] : listeners) {
    const bool listening =
        std::any_of(listeners_.begin(), listeners_.end(), [id = id](const auto& l) { return l.first == id; });
    if (listening && listener) listener(frame);
  }
}

int CaptureSession::addFrameListener(std::function<void(const Image&)> listener) {
  listeners_.emplace_back(nextListenerId_, std::move(listener));
  return nextListenerId_++;
}

void CaptureSession::removeFrameListener(int id) {
  std::erase_if(listeners_, [id](const auto& l) { return l.first == id; });
}

void CaptureSession::takePicture(std::function<void(Image)> answer) {
  if (!input() || !mayUseCamera()) {
    answer(Image());
    return;
  }
  Camera::current().takeStillPicture(std::move(answer));
}

}  // namespace kit
