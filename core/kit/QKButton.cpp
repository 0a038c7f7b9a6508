#include "core/kit/QKButton.h"

#include "kit/gui/ImageLibrary.h"
#include "kit/gui/Text.h"

namespace {

constexpr unsigned kStates[4] = {kit::ControlState::kNormal, kit::ControlState::kHighlighted,
                                 kit::ControlState::kDisabled, kit::ControlState::kSelected};
const char* const kSuffixes[4] = {"", "_highlighted", "_disabled", "_selected"};

void setStateImages(kit::Button& button, const std::optional<std::string>& name, bool background) {
  if (!name) return;
  for (int i = 0; i < 4; ++i) {
    kit::Image image;
    if (!name->empty()) {
      // Read from the file each time, as the bundle lookup does.
      const std::string path = kit::ImageLibrary::shared().pathForName(*name + kSuffixes[i]);
      if (path.empty()) continue;
      image = kit::Image::fromFile(path);
      if (!image) continue;
    }
    if (background) {
      button.setBackgroundImage(image, kStates[i]);
    } else {
      button.setImage(image, kStates[i]);
    }
  }
}

}  // namespace

void QKButton::qk_setResourceImage(kit::Button& button, std::optional<std::string> image,
                                   std::optional<std::string> background) {
  setStateImages(button, image, false);
  setStateImages(button, background, true);
}

void QKButton::qk_setBackgroundImageResizingCapInsets(kit::Button& button, kit::EdgeInsets capInsets,
                                                      unsigned state) {
  const kit::Image image = button.backgroundImageForState(state);
  if (image) button.setBackgroundImage(image.resizable(capInsets), state);
}

void QKButton::qk_centerImageAndButton(kit::Button& button, double spacing, bool imageOnTop) {
  const double s = imageOnTop ? 1 : -1;
  const kit::Rect image = button.imageView()->frame();
  const kit::Rect title = button.titleLabel()->bounds();
  button.setTitleEdgeInsets({s * (image.height + spacing), -image.width, 0, 0});
  button.setImageEdgeInsets({-s * (title.height + spacing), 0, 0, -title.width});
}

void QKButton::qk_setEnlargeEdge(kit::Button& button, float edge) {
  button.setEnlargedTouchEdges(edge, edge, edge, edge);
}

void QKButton::qk_setEnlargeEdgeWithTop(kit::Button& button, float top, float right, float bottom, float left) {
  button.setEnlargedTouchEdges(top, right, bottom, left);
}

kit::Size QKLabel::qk_contentSize(const kit::Label& label) {
  kit::AttributedString text = label.layoutText();
  return kit::TextMeasure::boundingSize(text, label.frame().size());
}

float QKLabel::qk_expectedHeight(kit::Label& label) {
  label.setNumberOfLines(0);
  label.setLineBreakMode(kit::LineBreakMode::kWordWrap);
  const kit::AttributedString text = label.layoutText();
  return static_cast<float>(kit::TextMeasure::boundingSize(text, {label.frame().width, 9999}).height);
}

float QKLabel::qk_resizeToFit(kit::Label& label) {
  const float height = qk_expectedHeight(label);
  kit::Rect f = label.frame();
  f.height = height;
  label.setFrame(f);
  return static_cast<float>(f.y + f.height);
}
