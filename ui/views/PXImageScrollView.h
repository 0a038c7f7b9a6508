#pragma once

#include "kit/base/Timer.h"
#include "kit/base/WeakPtr.h"
#include "kit/gui/ImageView.h"
#include "kit/gui/ScrollView.h"

class PXImageScrollView;

class PXImgScrollViewDelegate {
 public:
  virtual void tapImageViewTappedWithObject(PXImageScrollView& viewer) = 0;

 protected:
  ~PXImgScrollViewDelegate() = default;
};

// A zooming viewer for one picture. The opener places the picture at the
// thumbnail's rectangle (setContentWithFrame), sets the image, and animates
// setAnimationRect(); the closer animates rechangeInitRdct(). A tap tells the
// delegate; on a picture that can zoom, only once no second tap followed
// within kit::kDoubleTapInterval, as a double tap zooms (the second tap's
// press already rules the single tap out, however long it is held). The viewer is its own
// scroll delegate.
class PXImageScrollView : public kit::ScrollView, private kit::ScrollViewDelegate {
 public:
  explicit PXImageScrollView(const kit::Rect& frame);
  ~PXImageScrollView() override;

  kit::WeakPtr<PXImgScrollViewDelegate> i_delegate;

  void setContentWithFrame(const kit::Rect& rect);
  // A null image changes nothing; else fits it (centred) and sets the maximum zoom.
  void setImage(const kit::Image& image);
  void setAnimationRect();
  void rechangeInitRdct();

  kit::ImageView* imgView() const { return imgView_; }
  kit::Rect scaleOriginRect() const { return scaleOriginRect_; }
  kit::Size imgSize() const { return imgSize_; }
  kit::Rect initRect() const { return initRect_; }

  void touchesBegan(const kit::Touch& touch) override;
  void touchesEnded(const kit::Touch& touch) override;

 private:
  kit::View* viewForZoomingInScrollView(kit::ScrollView& scrollView) override;
  void scrollViewDidZoom(kit::ScrollView& scrollView) override;

  kit::ImageView* imgView_ = nullptr;
  kit::Rect scaleOriginRect_;
  kit::Size imgSize_;
  kit::Rect initRect_;
  kit::OneShotTimer singleTapTimer_;
};
