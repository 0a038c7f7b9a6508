#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "kit/base/WeakPtr.h"
#include "kit/gui/Image.h"

namespace kit {

enum class CameraAuthorizationStatus { kNotDetermined, kRestricted, kDenied, kAuthorized };
enum class CaptureDevicePosition { kUnspecified, kBack, kFront };

// The device's camera, one per AppContext: whether there is one, whether the
// user lets the application use it, and the pictures it sees. app/ installs
// the real one (kit/linux: the machine's camera, or frames from image files),
// tests a fake; when nothing was installed the device has no camera. Frames
// flow while someone observes them; the picture of the moment is always at
// hand. Main thread only, except where a method says otherwise.
//
//   frames_ = kit::Camera::current().observeFrames([this](const kit::Image& frame) { show(frame); });
class Camera {
 public:
  // Stops the observation when destroyed.
  class FrameObservation {
   public:
    ~FrameObservation();
    FrameObservation(const FrameObservation&) = delete;
    FrameObservation& operator=(const FrameObservation&) = delete;

   private:
    friend class Camera;
    FrameObservation(WeakPtr<Camera> camera, int id) : camera_(std::move(camera)), id_(id) {}
    WeakPtr<Camera> camera_;
    int id_;
  };

  // Posted on the default centre on the main loop: the scene before the
  // camera changed much / the camera failed while capturing (capture
  // sessions that run stop and report it as their own notice).
  static constexpr char kSubjectAreaDidChangeNotification[] = "AVCaptureDeviceSubjectAreaDidChangeNotification";
  static constexpr char kRuntimeErrorNotification[] = "CameraRuntimeError";

  // The settings a capture may change on the camera (see CaptureDevice).
  struct CaptureControls {
    bool hasFlash = false;
    bool autoFlash = false;
    bool focusPointOfInterest = false;
    bool continuousAutoFocus = false;
    bool exposurePointOfInterest = false;
    bool continuousAutoExposure = false;
  };

  virtual ~Camera();
  Camera(const Camera&) = delete;
  Camera& operator=(const Camera&) = delete;

  static Camera& current();
  // Makes `camera` the current context's camera. Install before anything
  // asks for it; an existing camera is kept and `camera` dropped.
  static Camera& install(std::unique_ptr<Camera> camera);

  // Any thread (capture sessions ask from their queue).
  virtual bool isAvailable() const = 0;
  virtual CameraAuthorizationStatus authorizationStatus() const = 0;
  // Asks the user for access. The system answers on a thread of its own;
  // `done` hears the answer on the main loop.
  void requestAccess(std::function<void(bool granted)> done);

  // Where the device's cameras face, one entry a camera (any thread); the
  // frames come from the one selected, at the back unless asked otherwise.
  virtual std::vector<CaptureDevicePosition> positions() const { return {CaptureDevicePosition::kBack}; }
  // Main thread. A position the device has no camera for keeps the one in use.
  virtual void selectPosition(CaptureDevicePosition /*position*/) {}

  // What the camera sees now (null without a camera).
  virtual Image currentFrame() = 0;
  // `onFrame` hears each new frame on the main loop while the observation lives.
  [[nodiscard]] std::unique_ptr<FrameObservation> observeFrames(std::function<void(const Image&)> onFrame);
  bool isStreaming() const { return !observers_.empty(); }

  // For capture sessions. Any thread: what the camera lets a capture set
  // (none by default), and its configuration lock, which may fail with a
  // reason in `error`.
  virtual CaptureControls captureControls() const { return {}; }
  virtual bool lockForConfiguration(std::string* /*error*/) { return true; }
  virtual void unlockForConfiguration() {}
  // The still picture a capture takes now: the current frame unless the
  // camera says otherwise (null: no picture).
  virtual Image capturePicture() { return currentFrame(); }
  // Main thread: the picture of a capture session's still output, handed to
  // `answer` on the main thread; at once unless the camera holds its answer
  // (a test's camera does, as a test server holds a request).
  virtual void takeStillPicture(std::function<void(Image)> answer) { answer(capturePicture()); }

 protected:
  Camera() = default;

  // Passes the request to the system; `answer` may be called on any thread, once.
  virtual void askForAccess(std::function<void(bool granted)> answer) = 0;
  // The first observer came / the last one went.
  virtual void startStreaming() {}
  virtual void stopStreaming() {}
  // Hands a new frame to every observer (main thread).
  void deliverFrame(const Image& frame);

 private:
  void removeObserver(int id);

  std::vector<std::pair<int, std::function<void(const Image&)>>> observers_;
  int nextObserverId_ = 1;
  WeakPtrFactory<Camera> weakFactory_{this};  // Last member.
};

}  // namespace kit
