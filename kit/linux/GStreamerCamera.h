#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "kit/base/WeakPtr.h"
#include "kit/services/Camera.h"

typedef struct _GstElement GstElement;

namespace kit {

// The machine's camera through GStreamer: the source element of the camera
// in use, then `videoconvert ! appsink`, running while frames are observed.
// Frames arrive on GStreamer's streaming thread; only the latest is kept and
// one task at a time carries it to the main loop, so a main loop that is busy
// (the QR scanner reading a frame) skips the frames it has no time for
// instead of queueing them. The still picture is the latest frame at the
// camera's full size. A source that cannot be made, a pipeline that does not
// start and a device that fails or ends while streaming leave the camera
// unavailable for the rest of the run (running capture sessions hear
// kRuntimeErrorNotification). Access is granted: the device's own permissions
// decide, and a refusal shows as a failure to start. Main thread only, except
// where Camera says otherwise.
//
// Looking for the machine's cameras starts GStreamer and asks every device
// provider, which is too slow to do before the first screen is drawn; given a
// probe, the camera looks on its first use (any method, any thread) instead.
//
//   kit::Camera::install(kit::GStreamerCamera::probingOnFirstUse(&kit::GStreamerCamera::machineSources));
class GStreamerCamera final : public Camera {
 public:
  // One camera of the machine: where it faces and how to make its source
  // element, a new one each time the camera starts (null when it cannot be
  // made; a floating reference is taken over).
  struct Source {
    std::string name;
    CaptureDevicePosition position = CaptureDevicePosition::kBack;
    std::function<GstElement*()> makeElement;
  };

  // Initialises GStreamer once for the process; false, with the reason in
  // `error` when asked, when it cannot run here.
  static bool initialize(std::string* error = nullptr);
  // The machine's cameras ("Video/Source" devices): PipeWire's where it offers
  // some, else the video4linux devices; empty when there is none. Front and
  // back as the devices tell, else the first is at the back and a second in
  // front.
  static std::vector<Source> machineSources();

  explicit GStreamerCamera(std::vector<Source> sources);
  // A camera whose sources are what `probe` finds, called once, on the first use.
  static std::unique_ptr<GStreamerCamera> probingOnFirstUse(std::function<std::vector<Source>()> probe);
  ~GStreamerCamera() override;

  // The name of the source frames come from (empty without one).
  const std::string& sourceName() const;

  // Camera:
  bool isAvailable() const override { return !sources().empty() && !failed_; }
  CameraAuthorizationStatus authorizationStatus() const override { return CameraAuthorizationStatus::kAuthorized; }
  std::vector<CaptureDevicePosition> positions() const override;
  void selectPosition(CaptureDevicePosition position) override;
  Image currentFrame() override { return frame_; }
  Image capturePicture() override;

 protected:
  void askForAccess(std::function<void(bool)> answer) override;
  void startStreaming() override;
  void stopStreaming() override;

 private:
  struct Stream;

  struct Probing {};
  GStreamerCamera(Probing, std::function<std::vector<Source>()> probe) : probe_(std::move(probe)) {}

  // The cameras, found by the probe when first asked for.
  const std::vector<Source>& sources() const;
  void adopt(std::vector<Source> sources) const;
  void start();
  void stop();
  void didReceiveFrame(const std::shared_ptr<Stream>& stream);
  void didFail(const std::shared_ptr<Stream>& stream, const std::string& reason);

  // Written once, under probed_; read only after it.
  mutable std::once_flag probed_;
  mutable std::function<std::vector<Source>()> probe_;
  mutable std::vector<Source> sources_;
  mutable size_t selected_ = 0;
  mutable std::atomic<bool> failed_ = false;
  std::shared_ptr<Stream> stream_;
  Image frame_;  // the last frame delivered
  WeakPtrFactory<GStreamerCamera> weakFactory_{this};  // Last member.
};

}  // namespace kit
