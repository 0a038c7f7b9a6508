#include "core/kit/PXViewHelpers.h"

#include "kit/gui/Renderer.h"
#include "kit/gui/Screen.h"

void setTitleLeftAndImageRightWithSpace(kit::Button& button, double space) {
  const double t = button.titleLabel()->frame().width;
  const double i = button.imageView()->frame().width;
  const double b = button.frame().width;
  switch (button.contentHorizontalAlignment()) {
    case kit::ContentHorizontalAlignment::kLeft:
    case kit::ContentHorizontalAlignment::kRight:
      button.setTitleEdgeInsets({0, -i - space / 2, 0, 0});
      button.setImageEdgeInsets({0, 0, 0, -t - space / 2});
      break;
    case kit::ContentHorizontalAlignment::kCenter:
      if (t + i < b) {
        button.setTitleEdgeInsets({0, -2 * i - space, 0, 0});
        button.setImageEdgeInsets({0, 0, 0, -2 * t - space});
      } else {
        button.setTitleEdgeInsets({0, -i, 0, i + 4});
        button.setImageEdgeInsets({0, 0, 0, -2 * b});
      }
      break;
    case kit::ContentHorizontalAlignment::kFill: break;
  }
}

void setBackgroundColorWithImage(kit::View& view, const kit::Image& image) {
  if (!image) return;
  view.layer()->setContents(image);
}

kit::Image PXCaptureImage::capture(const kit::View* view) {
  if (!view) return {};
  return kit::Renderer::renderToImage(*view, kit::Screen::main().scale());
}
