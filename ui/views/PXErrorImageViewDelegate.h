#pragma once

class PXErrorImageView;

// Told when the error page's reload button is pressed; held weakly.
class PXErrorImageViewDelegate {
 public:
  // `object` is always null: the page passes nothing with the press.
  virtual void PXErrorImageViewDidSelectBtn(PXErrorImageView& /*view*/, void* /*object*/) {}

 protected:
  ~PXErrorImageViewDelegate() = default;
};
