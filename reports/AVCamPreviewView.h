#pragma once

#include <memory>

#include "kit/gui/ImageView.h"
#include "kit/services/Camera.h"
#include "kit/services/CaptureSession.h"

// The live picture of a capture session: while showing, it draws each frame
// of the camera, cropped to fill the view. Main thread only.
class AVCamPreviewView : public kit::ImageView {
 public:
  AVCamPreviewView();
  ~AVCamPreviewView() override;

  const std::shared_ptr<kit::CaptureSession>& session() const { return session_; }
  void setSession(std::shared_ptr<kit::CaptureSession> session) { session_ = std::move(session); }

  // Frames flow from startShowing() to stopShowing().
  void startShowing();
  void stopShowing();
  bool isShowing() const { return frames_ != nullptr; }

 private:
  std::shared_ptr<kit::CaptureSession> session_;
  std::unique_ptr<kit::Camera::FrameObservation> frames_;
};
