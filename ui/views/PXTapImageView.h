#pragma once

#include <any>

#include "kit/base/WeakPtr.h"
#include "kit/gui/Controls.h"
#include "kit/gui/ImageView.h"

class PXTapImageView;

class PXTapImageViewDelegate {
 public:
  virtual void tappedWithObject(PXTapImageView& view) = 0;

 protected:
  ~PXTapImageViewDelegate() = default;
};

// A picture that reports taps and carries a hidden download progress bar.
// `identifier` is the caller's object (a picture's index or record).
class PXTapImageView : public kit::ImageView {
 public:
  explicit PXTapImageView(const kit::Rect& frame);
  ~PXTapImageView() override;

  std::any identifier;
  kit::WeakPtr<PXTapImageViewDelegate> t_delegate;
  kit::ProgressView* progressView() const { return progressView_; }

  void Tapped();

 private:
  kit::ProgressView* progressView_ = nullptr;
};
