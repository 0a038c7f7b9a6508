#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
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
// skips the frames it has no time for instead of queueing them. The still
// picture is the latest frame at the camera's full size. A source that cannot
// be made, a pipeline that does not start and a device that fails or ends
// while streaming leave the camera unavailable for the rest of the run
// (running capture sessions hear kRuntimeErrorNotification). Access is
// granted: the device's own permissions decide, and a refusal shows as a
// failure to start. Main thread only, except where Camera says otherwise.
//
// Starting GStreamer (its plugin registry, some ten libraries) and looking for
// the machine's cameras (every device provider) take from a tenth of a second
// to for ever (a registry path that is a pipe, a provider that hangs), so the
// camera never does either on the caller's thread: its start-up runs on a
// thread of its own, on the first use or when asked, and nothing waits for it.
// Until it is done a probing camera knows no cameras (unavailable), a camera
// given its sources is available, and frames asked for start when it is done.
//
//   auto camera = kit::GStreamerCamera::probingOnFirstUse(&kit::GStreamerCamera::machineSources);
//   camera->startUp();  // in the background, so that the first picker finds the cameras known
//   kit::Camera::install(std::move(camera));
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
  // `error` when asked, when it cannot run here. GStreamer's registry must be
  // a regular file where it exists: opening a pipe there would wait for ever.
  // A refusal for that reason is not kept, so a mended cache is used later.
  // Any thread but the main one: it may take long.
  static bool initialize(std::string* error = nullptr);
  // The machine's cameras ("Video/Source" devices): PipeWire's where it offers
  // some, else the video4linux devices; empty when there is none. Front and
  // back as the devices tell, else the first is at the back and a second in
  // front. Any thread but the main one.
  static std::vector<Source> machineSources();

  explicit GStreamerCamera(std::vector<Source> sources);
  // A camera whose sources are what `probe` finds, called once, during the
  // start-up, on the start-up's thread.
  static std::unique_ptr<GStreamerCamera> probingOnFirstUse(std::function<std::vector<Source>()> probe);
  ~GStreamerCamera() override;

  // Begins the start-up unless it has begun. Any thread; returns at once.
  void startUp() const;
  // The start-up is over: GStreamer runs (or failed to) and the cameras are known.
  bool isStartedUp() const;

  // The name of the source frames come from (empty without one).
  std::string sourceName() const;

  // Camera:
  bool isAvailable() const override;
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
  GStreamerCamera(Probing, std::function<std::vector<Source>()> probe);

  // The start-up's answer: whether GStreamer runs, and what the probe found (none without a probe).
  void didStartUp(bool started, const std::string& error, const std::optional<std::vector<Source>>& found);
  void selectBackCamera();  // mutex_ held
  void start();
  void stop();
  void didReceiveFrame(const std::shared_ptr<Stream>& stream);
  void didFail(const std::shared_ptr<Stream>& stream, const std::string& reason);

  // Read from any thread; written on the main thread (the start-up's answer, a failure).
  mutable std::mutex mutex_;
  mutable bool startingUp_ = false;
  bool startedUp_ = false;
  bool probing_ = false;  // the sources are not known until the start-up is over
  mutable std::function<std::vector<Source>()> probe_;
  std::vector<Source> sources_;
  size_t selected_ = 0;
  std::atomic<bool> failed_ = false;

  std::shared_ptr<Stream> stream_;
  Image frame_;  // the last frame delivered
  WeakPtr<GStreamerCamera> weakSelf_;  // made once, so that other threads only copy it
  WeakPtrFactory<GStreamerCamera> weakFactory_{this};  // Last member.
};

}  // namespace kit
