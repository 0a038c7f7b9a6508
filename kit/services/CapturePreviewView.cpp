#include "kit/services/CapturePreviewView.h"

namespace kit {

CapturePreviewView::CapturePreviewView() : CapturePreviewView(Rect{}) {}

CapturePreviewView::CapturePreviewView(const Rect& frame) : View(frame) {
  layer()->setContentsGravity(ContentsGravity::kResizeAspect);
  layer()->setMasksToBounds(true);
}

CapturePreviewView::~CapturePreviewView() { setSession(nullptr); }

void CapturePreviewView::setSession(std::shared_ptr<CaptureSession> session) {
  if (session_) session_->removeFrameListener(listenerId_);
  listenerId_ = 0;
  session_ = std::move(session);
  // Safe: the listener is removed when this view goes or changes sessions.
  if (session_) listenerId_ = session_->addFrameListener([this](const Image& frame) { layer()->setContents(frame); });
}

void CapturePreviewView::describe(std::vector<std::string>& fields) const {
  if (const Image& shown = shownFrame()) {
    fields.push_back("frame=" + std::to_string(shown.pixelWidth()) + "x" + std::to_string(shown.pixelHeight()));
  }
}

}  // namespace kit
