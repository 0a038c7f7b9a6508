#include "reports/AVCamPreviewView.h"

AVCamPreviewView::AVCamPreviewView() {
  setContentMode(kit::ContentMode::kScaleAspectFill);
  setClipsToBounds(true);
  setName("previewView");
}

AVCamPreviewView::~AVCamPreviewView() = default;

void AVCamPreviewView::startShowing() {
  if (frames_) return;
  kit::Camera& camera = kit::Camera::current();
  setImage(camera.currentFrame());
  // Safe: the observation belongs to this view and ends with it.
  frames_ = camera.observeFrames([this](const kit::Image& frame) { setImage(frame); });
}

void AVCamPreviewView::stopShowing() { frames_.reset(); }
