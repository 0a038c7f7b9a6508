#pragma once

#include <memory>
#include <string>
#include <vector>

#include "kit/gui/Layer.h"
#include "kit/gui/View.h"
#include "kit/services/CaptureSession.h"

namespace kit {

// Shows what a capture session's camera sees: its layer's contents are the
// session's frames, placed by the video gravity (aspect fill crops the
// picture to fill the view). The view keeps its last frame when the session
// stops. Main thread only.
class CapturePreviewView : public View {
 public:
  CapturePreviewView();
  explicit CapturePreviewView(const Rect& frame);
  ~CapturePreviewView() override;

  const std::shared_ptr<CaptureSession>& session() const { return session_; }
  void setSession(std::shared_ptr<CaptureSession> session);

  ContentsGravity videoGravity() const { return layer()->contentsGravity(); }
  void setVideoGravity(ContentsGravity gravity) { layer()->setContentsGravity(gravity); }
  // The orientation of the preview's connection to the session.
  CaptureVideoOrientation videoOrientation() const { return orientation_; }
  void setVideoOrientation(CaptureVideoOrientation orientation) { orientation_ = orientation; }
  // The frame shown (null before the first).
  const Image& shownFrame() const { return layer()->contents(); }

  void describe(std::vector<std::string>& fields) const override;

 private:
  std::shared_ptr<CaptureSession> session_;
  int listenerId_ = 0;
  CaptureVideoOrientation orientation_ = CaptureVideoOrientation::kPortrait;
};

}  // namespace kit
