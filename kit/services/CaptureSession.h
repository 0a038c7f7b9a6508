#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "kit/gui/Geometry.h"

namespace kit {

enum class CaptureFlashMode { kOff, kOn, kAuto };
enum class CaptureFocusMode { kLocked, kAutoFocus, kContinuousAutoFocus };
enum class CaptureExposureMode { kLocked, kAutoExpose, kContinuousAutoExposure };

// The camera as a capture device: what it can do and its settings, which
// change only under its configuration lock. The Linux camera supports no
// flash, focus or exposure control, so callers that ask first change nothing.
// Any thread.
class CaptureDevice {
 public:
  // Posted on the main loop, the device's id as the notification's object.
  static constexpr char kSubjectAreaDidChangeNotification[] = "AVCaptureDeviceSubjectAreaDidChangeNotification";

  struct Capabilities {
    std::vector<CaptureFlashMode> flashModes;  // empty: no flash
    std::vector<CaptureFocusMode> focusModes;
    std::vector<CaptureExposureMode> exposureModes;
    bool focusPointOfInterest = false;
    bool exposurePointOfInterest = false;
  };

  // The back camera; null when the device has no camera (asked on the main thread).
  static std::shared_ptr<CaptureDevice> defaultDevice();
  // Makes defaultDevice() answer `device` in the current context (null: no camera).
  static void setDefaultDeviceForTesting(std::shared_ptr<CaptureDevice> device);
  CaptureDevice();
  explicit CaptureDevice(Capabilities capabilities);

  int64_t deviceId() const { return id_; }
  bool hasFlash() const;
  bool isFlashModeSupported(CaptureFlashMode mode) const;
  bool isFocusModeSupported(CaptureFocusMode mode) const;
  bool isExposureModeSupported(CaptureExposureMode mode) const;
  bool isFocusPointOfInterestSupported() const;
  bool isExposurePointOfInterestSupported() const;

  // False with `error` set when the lock cannot be had.
  bool lockForConfiguration(std::string* error);
  void unlockForConfiguration();
  // Under the lock only; a setting the device does not support is ignored.
  void setFlashMode(CaptureFlashMode mode);
  void setFocusMode(CaptureFocusMode mode);
  void setFocusPointOfInterest(Point point);
  void setExposureMode(CaptureExposureMode mode);
  void setExposurePointOfInterest(Point point);
  void setSubjectAreaChangeMonitoringEnabled(bool enabled);

  CaptureFlashMode flashMode() const;
  CaptureFocusMode focusMode() const;
  Point focusPointOfInterest() const;
  CaptureExposureMode exposureMode() const;
  bool isSubjectAreaChangeMonitoringEnabled() const;
  // How many times the lock was had.
  int configurations() const;

  void setLockFailsForTesting(bool fails);
  // What the platform posts when the picture changed a lot.
  void postSubjectAreaChangeForTesting();

 private:
  bool isLockedLocked() const { return locked_; }

  const int64_t id_;
  const Capabilities capabilities_;
  mutable std::mutex mutex_;
  bool locked_ = false;
  bool lockFails_ = false;
  int configurations_ = 0;
  CaptureFlashMode flashMode_ = CaptureFlashMode::kOff;
  CaptureFocusMode focusMode_ = CaptureFocusMode::kLocked;
  Point focusPoint_{0.5, 0.5};
  CaptureExposureMode exposureMode_ = CaptureExposureMode::kLocked;
  Point exposurePoint_{0.5, 0.5};
  bool monitorsSubjectArea_ = false;
};

class CaptureSession;

// Still pictures of a session: JPEG of what the camera shows at the moment.
// Any thread.
class CaptureStillImageOutput {
 public:
  // `done` hears the JPEG bytes (empty, with `error`, when there is no picture:
  // no camera input, access refused, the session stopped or the camera showing
  // nothing) on a thread of its own. `onCapturingChanged` hears true as the
  // capture starts and false as it ends, on the same kind of thread.
  void captureStillImageAsynchronously(std::function<void(std::vector<uint8_t> jpeg, std::string error)> done);
  std::function<void(bool capturing)> onCapturingChanged;
  bool isCapturingStillImage() const { return capturing_; }

 private:
  friend class CaptureSession;
  explicit CaptureStillImageOutput(std::weak_ptr<CaptureSession> session) : session_(std::move(session)) {}
  std::weak_ptr<CaptureSession> session_;
  std::atomic<bool> capturing_{false};
};

// A capture session: one camera input, one still output, running or not.
// Made on the main thread with create(); then any thread (the screens keep
// their configuration, start and stop on one serial queue of their own).
class CaptureSession : public std::enable_shared_from_this<CaptureSession> {
 public:
  // Posted on the main loop, the session's address as the notification's object.
  static constexpr char kRuntimeErrorNotification[] = "AVCaptureSessionRuntimeErrorNotification";

  static std::shared_ptr<CaptureSession> create();

  bool canAddInput(const std::shared_ptr<CaptureDevice>& device) const;
  void addInput(std::shared_ptr<CaptureDevice> device);
  std::shared_ptr<CaptureDevice> inputDevice() const;
  bool canAddStillImageOutput() const;
  CaptureStillImageOutput* addStillImageOutput();
  CaptureStillImageOutput* stillImageOutput() const;

  void startRunning();
  void stopRunning();
  bool isRunning() const { return running_; }
  int starts() const { return starts_; }
  // The session's identity in notifications.
  int64_t sessionId() const { return static_cast<int64_t>(reinterpret_cast<intptr_t>(this)); }

  // What the platform posts when the session broke down.
  void postRuntimeErrorForTesting();

 private:
  CaptureSession() = default;

  mutable std::mutex mutex_;
  std::shared_ptr<CaptureDevice> input_;
  std::unique_ptr<CaptureStillImageOutput> output_;
  std::atomic<bool> running_{false};
  std::atomic<int> starts_{0};
};

}  // namespace kit
