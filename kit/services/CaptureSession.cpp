#include "kit/services/CaptureSession.h"

#include <algorithm>

#include "kit/base/AppContext.h"
#include "kit/base/MainQueue.h"
#include "kit/base/NotificationCenter.h"
#include "kit/base/WorkerQueue.h"
#include "kit/services/Camera.h"

namespace kit {
namespace {

std::atomic<int64_t> g_nextDeviceId{1};

// A context's device chosen by a test.
struct TestingDevice {
  bool set = false;
  std::shared_ptr<CaptureDevice> device;
};

template <typename T>
bool contains(const std::vector<T>& values, T value) {
  return std::find(values.begin(), values.end(), value) != values.end();
}

void postOnMain(const char* name, int64_t object) {
  MainQueue::postFromAnyThread(
      [name, object] { NotificationCenter::defaultCenter().post(name, Value(), Value(object)); });
}

}  // namespace

// MARK: - CaptureDevice

std::shared_ptr<CaptureDevice> CaptureDevice::defaultDevice() {
  if (auto* testing = AppContext::current().existingSingleton<TestingDevice>(); testing && testing->set) {
    return testing->device;
  }
  if (!Camera::current().isAvailable()) return nullptr;
  // The camera of this machine is a picture source without controls.
  return std::make_shared<CaptureDevice>();
}

void CaptureDevice::setDefaultDeviceForTesting(std::shared_ptr<CaptureDevice> device) {
  TestingDevice& testing = AppContext::current().singleton<TestingDevice>();
  testing.set = true;
  testing.device = std::move(device);
}

CaptureDevice::CaptureDevice() : CaptureDevice(Capabilities{}) {}

CaptureDevice::CaptureDevice(Capabilities capabilities)
    : id_(g_nextDeviceId++), capabilities_(std::move(capabilities)) {}

bool CaptureDevice::hasFlash() const { return !capabilities_.flashModes.empty(); }
bool CaptureDevice::isFlashModeSupported(CaptureFlashMode mode) const { return contains(capabilities_.flashModes, mode); }
bool CaptureDevice::isFocusModeSupported(CaptureFocusMode mode) const { return contains(capabilities_.focusModes, mode); }
bool CaptureDevice::isExposureModeSupported(CaptureExposureMode mode) const {
  return contains(capabilities_.exposureModes, mode);
}
bool CaptureDevice::isFocusPointOfInterestSupported() const { return capabilities_.focusPointOfInterest; }
bool CaptureDevice::isExposurePointOfInterestSupported() const { return capabilities_.exposurePointOfInterest; }

bool CaptureDevice::lockForConfiguration(std::string* error) {
  std::lock_guard lock(mutex_);
  if (lockFails_) {
    if (error) *error = "Error Domain=CaptureDevice Code=-11852 \"Cannot lock the device for configuration\"";
    return false;
  }
  locked_ = true;
  ++configurations_;
  return true;
}

void CaptureDevice::unlockForConfiguration() {
  std::lock_guard lock(mutex_);
  locked_ = false;
}

void CaptureDevice::setFlashMode(CaptureFlashMode mode) {
  std::lock_guard lock(mutex_);
  if (locked_ && contains(capabilities_.flashModes, mode)) flashMode_ = mode;
}

void CaptureDevice::setFocusMode(CaptureFocusMode mode) {
  std::lock_guard lock(mutex_);
  if (locked_ && contains(capabilities_.focusModes, mode)) focusMode_ = mode;
}

void CaptureDevice::setFocusPointOfInterest(Point point) {
  std::lock_guard lock(mutex_);
  if (locked_ && capabilities_.focusPointOfInterest) focusPoint_ = point;
}

void CaptureDevice::setExposureMode(CaptureExposureMode mode) {
  std::lock_guard lock(mutex_);
  if (locked_ && contains(capabilities_.exposureModes, mode)) exposureMode_ = mode;
}

void CaptureDevice::setExposurePointOfInterest(Point point) {
  std::lock_guard lock(mutex_);
  if (locked_ && capabilities_.exposurePointOfInterest) exposurePoint_ = point;
}

void CaptureDevice::setSubjectAreaChangeMonitoringEnabled(bool enabled) {
  std::lock_guard lock(mutex_);
  if (locked_) monitorsSubjectArea_ = enabled;
}

CaptureFlashMode CaptureDevice::flashMode() const {
  std::lock_guard lock(mutex_);
  return flashMode_;
}

CaptureFocusMode CaptureDevice::focusMode() const {
  std::lock_guard lock(mutex_);
  return focusMode_;
}

Point CaptureDevice::focusPointOfInterest() const {
  std::lock_guard lock(mutex_);
  return focusPoint_;
}

CaptureExposureMode CaptureDevice::exposureMode() const {
  std::lock_guard lock(mutex_);
  return exposureMode_;
}

bool CaptureDevice::isSubjectAreaChangeMonitoringEnabled() const {
  std::lock_guard lock(mutex_);
  return monitorsSubjectArea_;
}

int CaptureDevice::configurations() const {
  std::lock_guard lock(mutex_);
  return configurations_;
}

void CaptureDevice::setLockFailsForTesting(bool fails) {
  std::lock_guard lock(mutex_);
  lockFails_ = fails;
}

void CaptureDevice::postSubjectAreaChangeForTesting() { postOnMain(kSubjectAreaDidChangeNotification, id_); }

// MARK: - CaptureStillImageOutput

void CaptureStillImageOutput::captureStillImageAsynchronously(
    std::function<void(std::vector<uint8_t>, std::string)> done) {
  std::weak_ptr<CaptureSession> weakSession = session_;
  auto* output = this;
  // The picture of the moment is the camera's, read on the main loop; the
  // encoding and the answer run on a worker thread.
  MainQueue::postFromAnyThread([weakSession, output, done = std::move(done)] {
    std::shared_ptr<CaptureSession> session = weakSession.lock();
    Image frame;
    std::string error;
    if (!session || !session->isRunning()) {
      error = "The session is not running";
    } else if (!session->inputDevice()) {
      error = "The session has no camera input";
    } else if (Camera::current().authorizationStatus() != CameraAuthorizationStatus::kAuthorized) {
      error = "The camera may not be used";
    } else {
      frame = Camera::current().currentFrame();
      if (!frame) error = "The camera shows nothing";
    }
    WorkerQueue::post([session, output, frame, error, done] {
      // The session keeps the output alive while this runs.
      const bool live = session && session->stillImageOutput() == output;
      if (live) {
        output->capturing_ = true;
        if (output->onCapturingChanged) output->onCapturingChanged(true);
      }
      std::vector<uint8_t> jpeg = frame ? frame.jpegData(0.9) : std::vector<uint8_t>{};
      if (live) {
        output->capturing_ = false;
        if (output->onCapturingChanged) output->onCapturingChanged(false);
      }
      done(std::move(jpeg), jpeg.empty() && error.empty() ? "The picture could not be encoded" : error);
    });
  });
}

// MARK: - CaptureSession

std::shared_ptr<CaptureSession> CaptureSession::create() { return std::shared_ptr<CaptureSession>(new CaptureSession()); }

bool CaptureSession::canAddInput(const std::shared_ptr<CaptureDevice>& device) const {
  std::lock_guard lock(mutex_);
  return device && !input_;
}

void CaptureSession::addInput(std::shared_ptr<CaptureDevice> device) {
  std::lock_guard lock(mutex_);
  if (device && !input_) input_ = std::move(device);
}

std::shared_ptr<CaptureDevice> CaptureSession::inputDevice() const {
  std::lock_guard lock(mutex_);
  return input_;
}

bool CaptureSession::canAddStillImageOutput() const {
  std::lock_guard lock(mutex_);
  return !output_;
}

CaptureStillImageOutput* CaptureSession::addStillImageOutput() {
  std::lock_guard lock(mutex_);
  if (!output_) output_.reset(new CaptureStillImageOutput(weak_from_this()));
  return output_.get();
}

CaptureStillImageOutput* CaptureSession::stillImageOutput() const {
  std::lock_guard lock(mutex_);
  return output_.get();
}

void CaptureSession::startRunning() {
  running_ = true;
  ++starts_;
}

void CaptureSession::stopRunning() { running_ = false; }

void CaptureSession::postRuntimeErrorForTesting() { postOnMain(kRuntimeErrorNotification, sessionId()); }

}  // namespace kit
