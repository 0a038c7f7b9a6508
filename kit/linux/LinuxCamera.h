#pragma once

#include <string>

#include "kit/base/Timer.h"
#include "kit/base/WeakPtr.h"
#include "kit/services/Camera.h"

namespace kit {

// The machine's camera: the PNG and JPEG files of a folder (`tollan --camera
// DIR`) are its frames, in name order, the next one each second while frames
// are observed; without a folder, or with no picture in it, it sees a drawn
// test pattern. A picture is read and decoded on the worker queue (one may
// hold tens of megabytes): until the first has come the camera has no frame,
// and a picture slower than the frame interval makes it skip frames, as a
// busy camera does. Access is always granted. Main thread only.
class LinuxCamera final : public Camera {
 public:
  static constexpr double kFrameInterval = 1;
  // A JPEG frame is decoded reduced while its shorter side keeps this many
  // pixels: about a phone camera's picture, not a 50-megapixel file's.
  static constexpr int kFrameMinSide = 1280;

  explicit LinuxCamera(std::string folder = "");
  ~LinuxCamera() override;

  // Colour bars over a grey ramp, 640 x 480 pixels.
  static Image testPattern();

  // Camera:
  bool isAvailable() const override { return true; }
  CameraAuthorizationStatus authorizationStatus() const override { return CameraAuthorizationStatus::kAuthorized; }
  Image currentFrame() override;

 protected:
  void askForAccess(std::function<void(bool)> answer) override;
  void startStreaming() override;
  void stopStreaming() override;

 private:
  void nextFrame();
  void deliverCurrentFrame();
  // Starts reading `path` unless a picture is being read already.
  void load(const std::string& path);
  void didLoad(const std::string& path, const Image& picture);

  std::string folder_;
  size_t index_ = 0;
  std::string framePath_;  // the file of frame_, empty for the test pattern
  std::string loadingPath_;  // the file being read, empty when none
  Image frame_;
  RepeatingTimer timer_;
  WeakPtrFactory<LinuxCamera> weakFactory_{this};  // Last member.
};

}  // namespace kit
