#pragma once

#include <string>

#include "kit/base/Timer.h"
#include "kit/services/Camera.h"

namespace kit {

// The machine's camera: the PNG and JPEG files of a folder (`tollan --camera
// DIR`) are its frames, in name order, the next one each second while frames
// are observed; without a folder, or with no picture in it, it sees a drawn
// test pattern. Access is always granted. Main thread only.
class LinuxCamera final : public Camera {
 public:
  static constexpr double kFrameInterval = 1;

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

  std::string folder_;
  size_t index_ = 0;
  std::string framePath_;  // the file of frame_, empty for the test pattern
  Image frame_;
  RepeatingTimer timer_;
};

}  // namespace kit
