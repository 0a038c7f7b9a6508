#include "kit/services/QRReaderView.h"

#include "kit/services/QRCodeScanner.h"

namespace kit {

QRReaderView::QRReaderView(const Rect& frame) : View(frame) {
  setBackgroundColor(Color::black());
  auto preview = std::make_unique<ImageView>();
  preview->setFrame(bounds());
  preview->setAutoresizingMask(kFlexibleWidth | kFlexibleHeight);
  preview->setContentMode(ContentMode::kScaleAspectFill);
  preview->setClipsToBounds(true);
  preview_ = addSubview(std::move(preview));
  preview_->setImage(Camera::current().currentFrame());
}

QRReaderView::~QRReaderView() = default;

void QRReaderView::start() {
  if (frames_) return;
  // Codes are read with the camera at the back.
  Camera::current().selectPosition(CaptureDevicePosition::kBack);
  // Safe: the observation is a member; destroying it ends the frames.
  frames_ = Camera::current().observeFrames([this](const Image& frame) { didReceiveFrame(frame); });
}

void QRReaderView::stop() { frames_.reset(); }

void QRReaderView::didReceiveFrame(const Image& frame) {
  preview_->setImage(frame);
  std::vector<std::string> texts = QRCodeScanner::scan(frame);
  if (texts.empty()) return;
  if (QRReaderViewDelegate* delegate = readerDelegate.get()) delegate->readerViewDidReadSymbols(*this, texts);
}

}  // namespace kit
