#pragma once

#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "kit/gui/Geometry.h"
#include "kit/services/Camera.h"

namespace kit {

enum class MediaType { kVideo, kAudio };
enum class CaptureFlashMode { kOff, kOn, kAuto };
enum class CaptureFocusMode { kLocked, kAutoFocus, kContinuousAutoFocus };
enum class CaptureExposureMode { kLocked, kAutoExpose, kContinuousAutoExposure };

// A capture device: one of the context's camera's positions seen by a
// capture session. Its settings change only between lockForConfiguration() and
// unlockForConfiguration(), and only where the camera supports them. Any
// thread (a session's serial queue); the camera must outlive it.
//
//   if (device->lockForConfiguration(&error)) {
//     if (device->isFocusModeSupported(CaptureFocusMode::kContinuousAutoFocus)) ...
//     device->unlockForConfiguration();
//   }
class CaptureDevice {
 public:
  explicit CaptureDevice(Camera& camera, CaptureDevicePosition position = CaptureDevicePosition::kBack);
  CaptureDevice(const CaptureDevice&) = delete;
  CaptureDevice& operator=(const CaptureDevice&) = delete;

  // The devices of `type`: one for each position of the context's camera
  // when there is one. Any thread.
  static std::vector<std::shared_ptr<CaptureDevice>> devicesWithMediaType(MediaType type);

  CaptureDevicePosition position() const { return position_; }

  bool lockForConfiguration(std::string* error);
  void unlockForConfiguration();
  bool isLockedForConfiguration() const;

  bool hasFlash() const;
  bool isFlashModeSupported(CaptureFlashMode mode) const;
  bool isFocusPointOfInterestSupported() const;
  bool isFocusModeSupported(CaptureFocusMode mode) const;
  bool isExposurePointOfInterestSupported() const;
  bool isExposureModeSupported(CaptureExposureMode mode) const;

  // Setters are ignored unless locked and supported. Points are in device
  // coordinates: (0, 0) top left, (1, 1) bottom right of the picture.
  CaptureFlashMode flashMode() const;
  void setFlashMode(CaptureFlashMode mode);
  CaptureFocusMode focusMode() const;
  void setFocusMode(CaptureFocusMode mode);
  Point focusPointOfInterest() const;
  void setFocusPointOfInterest(Point point);
  CaptureExposureMode exposureMode() const;
  void setExposureMode(CaptureExposureMode mode);
  Point exposurePointOfInterest() const;
  void setExposurePointOfInterest(Point point);
  bool isSubjectAreaChangeMonitoringEnabled() const;
  void setSubjectAreaChangeMonitoringEnabled(bool enabled);

 private:
  bool canChange() const { return locked_; }  // mutex_ held

  Camera& camera_;
  const CaptureDevicePosition position_;
  const Camera::CaptureControls controls_;
  mutable std::mutex mutex_;
  bool locked_ = false;
  CaptureFlashMode flashMode_ = CaptureFlashMode::kOff;
  CaptureFocusMode focusMode_ = CaptureFocusMode::kLocked;
  Point focusPoint_{0.5, 0.5};
  CaptureExposureMode exposureMode_ = CaptureExposureMode::kLocked;
  Point exposurePoint_{0.5, 0.5};
  bool monitorsSubjectArea_ = false;
};

}  // namespace kit
