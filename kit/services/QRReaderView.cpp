#include "kit/services/QRReaderView.h"

#include <utility>

#include "kit/base/WorkerQueue.h"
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

void QRReaderView::stop() {
  frames_.reset();
  waiting_ = {};
  ++run_;
}

void QRReaderView::didReceiveFrame(const Image& frame) {
  preview_->setImage(frame);
  if (scanning_) {
    waiting_ = frame;
    return;
  }
  scan(frame);
}

void QRReaderView::scan(const Image& frame) {
  scanning_ = true;
  WorkerQueue::post([frame, run = run_, done = bindToMainQueue(weakFactory_.weakPtr(), &QRReaderView::didScan)] {
    done(run, QRCodeScanner::scan(frame));
  });
}

void QRReaderView::didScan(int run, const std::vector<std::string>& texts) {
  scanning_ = false;
  if (run == run_ && isRunning() && !texts.empty()) {
    WeakPtr<QRReaderView> alive = weakFactory_.weakPtr();
    // The delegate may stop this reader or take it away.
    if (QRReaderViewDelegate* delegate = readerDelegate.get()) delegate->readerViewDidReadSymbols(*this, texts);
    if (!alive) return;
  }
  if (isRunning() && waiting_) scan(std::exchange(waiting_, Image()));
}

}  // namespace kit
