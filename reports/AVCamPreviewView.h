#pragma once

#include "kit/services/CapturePreviewView.h"

// The live picture of a capture session: a view whose layer shows the
// session's frames; session() / setSession() read and write that session.
// Main thread only.
class AVCamPreviewView : public kit::CapturePreviewView {
 public:
  explicit AVCamPreviewView(const kit::Rect& frame);
  ~AVCamPreviewView() override;
};
