#pragma once

#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "kit/base/NotificationCenter.h"
#include "kit/gui/Image.h"
#include "kit/services/Camera.h"
#include "kit/services/CaptureDevice.h"

namespace kit {

class CaptureStillImageOutput;

// The way pictures of a capture are turned; the camera's frames are upright
// in portrait.
enum class CaptureVideoOrientation { kPortrait, kPortraitUpsideDown, kLandscapeRight, kLandscapeLeft };

// A device as the input of a capture session. Any thread.
class CaptureDeviceInput {
 public:
  explicit CaptureDeviceInput(std::shared_ptr<CaptureDevice> device) : device_(std::move(device)) {}
  // Null, with a reason in `error` when asked, when there is no device.
  static std::shared_ptr<CaptureDeviceInput> create(std::shared_ptr<CaptureDevice> device, std::string* error);

  const std::shared_ptr<CaptureDevice>& device() const { return device_; }

 private:
  std::shared_ptr<CaptureDevice> device_;
};

// Connects the camera's input to still outputs and preview views. It is
// configured, started and stopped from any thread (its owner uses one serial
// queue for all of that); while it runs with an input and the user allowed
// the camera, the camera's frames reach its frame listeners on the main loop.
// When the camera fails it stops and posts kRuntimeErrorNotification with
// its sessionId() as the object. Hold it in a shared_ptr, and let the last
// one go on the main thread.
//
//   auto session = kit::CaptureSession::create();
//   queue.post([session, input] { if (session->canAddInput(input)) session->addInput(input); session->startRunning(); });
class CaptureSession : public std::enable_shared_from_this<CaptureSession> {
 public:
  static constexpr char kRuntimeErrorNotification[] = "AVCaptureSessionRuntimeErrorNotification";

  static std::shared_ptr<CaptureSession> create();
  ~CaptureSession();
  CaptureSession(const CaptureSession&) = delete;
  CaptureSession& operator=(const CaptureSession&) = delete;

  int sessionId() const { return id_; }

  // Any thread. A session takes one camera input; an output belongs to one session.
  bool canAddInput(const std::shared_ptr<CaptureDeviceInput>& input) const;
  void addInput(std::shared_ptr<CaptureDeviceInput> input);
  std::shared_ptr<CaptureDeviceInput> input() const;
  bool canAddOutput(const std::shared_ptr<CaptureStillImageOutput>& output) const;
  void addOutput(std::shared_ptr<CaptureStillImageOutput> output);
  void startRunning();
  void stopRunning();
  bool isRunning() const;

  // Main thread: listeners hear each frame while the session delivers them.
  int addFrameListener(std::function<void(const Image&)> listener);
  void removeFrameListener(int id);
  bool isDeliveringFrames() const { return frames_ != nullptr; }
  // Main thread: hands `answer` the picture the camera takes now (once the
  // camera answers), or null when the session has no input or may not use
  // the camera. Whether it runs is the caller's to ask, where it is started
  // and stopped.
  void takePicture(std::function<void(Image)> answer);

 private:
  CaptureSession();
  bool mayUseCamera() const;  // main thread
  // Main thread: starts or ends the frame and failure observations to match
  // the running state.
  void followRunningState();
  void postFollowRunningState();  // any thread
  void didFailAtRuntime();
  void deliverFrame(const Image& frame);

  const int id_;
  mutable std::mutex mutex_;
  std::shared_ptr<CaptureDeviceInput> input_;
  std::vector<std::shared_ptr<CaptureStillImageOutput>> outputs_;
  bool running_ = false;

  // Main thread only.
  std::unique_ptr<Camera::FrameObservation> frames_;
  ObserverToken cameraFailure_;
  std::vector<std::pair<int, std::function<void(const Image&)>>> listeners_;
  int nextListenerId_ = 1;
};

}  // namespace kit
