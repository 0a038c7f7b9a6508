#include "kit/services/CaptureDevice.h"

namespace kit {

CaptureDevice::CaptureDevice(Camera& camera, CaptureDevicePosition position)
    : camera_(camera), position_(position), controls_(camera.captureControls()) {}

std::vector<std::shared_ptr<CaptureDevice>> CaptureDevice::devicesWithMediaType(MediaType type) {
  Camera& camera = Camera::current();
  if (type != MediaType::kVideo || !camera.isAvailable()) return {};
  std::vector<std::shared_ptr<CaptureDevice>> devices;
  for (CaptureDevicePosition position : camera.positions()) devices.push_back(std::make_shared<CaptureDevice>(camera, position));
  return devices;
}

bool CaptureDevice::lockForConfiguration(std::string* error) {
  std::lock_guard lock(mutex_);
  if (locked_) return true;
  locked_ = camera_.lockForConfiguration(error);
  return locked_;
}

void CaptureDevice::unlockForConfiguration() {
  std::lock_guard lock(mutex_);
  if (!locked_) return;
  locked_ = false;
  camera_.unlockForConfiguration();
}

bool CaptureDevice::isLockedForConfiguration() const {
  std::lock_guard lock(mutex_);
  return locked_;
}

bool CaptureDevice::hasFlash() const { return controls_.hasFlash; }

bool CaptureDevice::isFlashModeSupported(CaptureFlashMode mode) const {
  if (!controls_.hasFlash) return false;
  return mode != CaptureFlashMode::kAuto || controls_.autoFlash;
}

bool CaptureDevice::isFocusPointOfInterestSupported() const { return controls_.focusPointOfInterest; }

bool CaptureDevice::isFocusModeSupported(CaptureFocusMode mode) const {
  return mode == CaptureFocusMode::kLocked || controls_.continuousAutoFocus;
}

bool CaptureDevice::isExposurePointOfInterestSupported() const { return controls_.exposurePointOfInterest; }

bool CaptureDevice::isExposureModeSupported(CaptureExposureMode mode) const {
  return mode == CaptureExposureMode::kLocked || controls_.continuousAutoExposure;
}

CaptureFlashMode CaptureDevice::flashMode() const {
  std::lock_guard lock(mutex_);
  return flashMode_;
}

void CaptureDevice::setFlashMode(CaptureFlashMode mode) {
  std::lock_guard lock(mutex_);
  if (canChange() && isFlashModeSupported(mode)) flashMode_ = mode;
}

CaptureFocusMode CaptureDevice::focusMode() const {
  std::lock_guard lock(mutex_);
  return focusMode_;
}

void CaptureDevice::setFocusMode(CaptureFocusMode mode) {
  std::lock_guard lock(mutex_);
  if (canChange() && isFocusModeSupported(mode)) focusMode_ = mode;
}

Point CaptureDevice::focusPointOfInterest() const {
  std::lock_guard lock(mutex_);
  return focusPoint_;
}

void CaptureDevice::setFocusPointOfInterest(Point point) {
  std::lock_guard lock(mutex_);
  if (canChange() && controls_.focusPointOfInterest) focusPoint_ = point;
}

CaptureExposureMode CaptureDevice::exposureMode() const {
  std::lock_guard lock(mutex_);
  return exposureMode_;
}

void CaptureDevice::setExposureMode(CaptureExposureMode mode) {
  std::lock_guard lock(mutex_);
  if (canChange() && isExposureModeSupported(mode)) exposureMode_ = mode;
}

Point CaptureDevice::exposurePointOfInterest() const {
  std::lock_guard lock(mutex_);
  return exposurePoint_;
}

void CaptureDevice::setExposurePointOfInterest(Point point) {
  std::lock_guard lock(mutex_);
  if (canChange() && controls_.exposurePointOfInterest) exposurePoint_ = point;
}

bool CaptureDevice::isSubjectAreaChangeMonitoringEnabled() const {
  std::lock_guard lock(mutex_);
  return monitorsSubjectArea_;
}

void CaptureDevice::setSubjectAreaChangeMonitoringEnabled(bool enabled) {
  std::lock_guard lock(mutex_);
  if (canChange()) monitorsSubjectArea_ = enabled;
}

}  // namespace kit
