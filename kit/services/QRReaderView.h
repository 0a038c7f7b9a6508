#pragma once

#include <memory>
#include <string>
#include <vector>

#include "kit/base/WeakPtr.h"
#include "kit/gui/ImageView.h"
#include "kit/gui/View.h"
#include "kit/services/Camera.h"

namespace kit {

class QRReaderView;

class QRReaderViewDelegate {
 public:
  // The texts of all symbols of one frame, in zbar's order.
  virtual void readerViewDidReadSymbols(QRReaderView& readerView, const std::vector<std::string>& texts) = 0;

 protected:
  ~QRReaderViewDelegate() = default;
};

// The camera reader: shows the camera's current frame and, while started,
// scans new frames for codes and reports the frames that hold some to its
// delegate (weak). Frames are read on the worker queue, one at a time: the
// frames that come meanwhile are skipped but the latest, which is read next.
// Stopping ends the frames, and readings still under way are dropped. The
// torch mode is kept for the camera; there is no torch here. Main thread only.
class QRReaderView : public View {
 public:
  explicit QRReaderView(const Rect& frame);
  ~QRReaderView() override;

  WeakPtr<QRReaderViewDelegate> readerDelegate;

  void start();
  void stop();
  bool isRunning() const { return frames_ != nullptr; }
  int torchMode() const { return torchMode_; }
  void setTorchMode(int mode) { torchMode_ = mode; }

  ImageView* previewView() const { return preview_; }

 private:
  void didReceiveFrame(const Image& frame);
  void scan(const Image& frame);
  void didScan(int run, const std::vector<std::string>& texts);

  ImageView* preview_ = nullptr;
  std::unique_ptr<Camera::FrameObservation> frames_;
  int torchMode_ = 0;
  bool scanning_ = false;  // a frame is being read
  Image waiting_;          // the latest frame that came meanwhile
  int run_ = 0;            // which start a reading belongs to
  WeakPtrFactory<QRReaderView> weakFactory_{this};  // Last member.
};

}  // namespace kit
