#pragma once

#include <optional>

#include "kit/gui/Button.h"
#include "kit/gui/Image.h"
#include "kit/gui/View.h"

// The title left of the image, `space` points apart, by edge insets that
// depend on the button's content alignment (a centred button whose title and
// image overflow its width takes the overflow row). Fill alignment changes nothing.
void setTitleLeftAndImageRightWithSpace(kit::Button& button, double space);

// The nearest ancestor of `view` (itself not counted) of class T or a subclass.
template <typename T>
T* findSuperViewWithClass(kit::View* view) {
  return kit::findAncestor<T>(view, /*includeSelf=*/false);
}

// Shows `image` as the view's layer contents; a null image is ignored.
void setBackgroundColorWithImage(kit::View& view, const kit::Image& image);

// A view's snapshot at the device scale, not opaque; null for no view.
struct PXCaptureImage {
  static kit::Image capture(const kit::View* view);
};
