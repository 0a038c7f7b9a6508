#include "kit/gui/Button.h"

#include <algorithm>
#include <cstdio>

#include "kit/gui/Painter.h"

namespace kit {

Button::Button() {
  setOpaque(false);
  auto image = std::make_unique<ImageView>();
  image->setContentMode(ContentMode::kCenter);
  imageView_ = addSubview(std::move(image));
  auto title = std::make_unique<Label>();
  title->setFont(Font::system(15));
  title->setTextColor(Color::white());
  titleLabel_ = addSubview(std::move(title));
}

Button::Button(const Rect& frame) : Button() { setFrame(frame); }

Button::~Button() = default;

const Button::PerState* Button::find(unsigned state) const {
  auto it = states_.find(state);
  return it == states_.end() ? nullptr : &it->second;
}

template <typename F>
auto Button::lookup(F field) const -> decltype(field(PerState{})) {
  const unsigned s = state();
  // The exact state, then selected alone for selected states, then normal.
  for (unsigned candidate : {s, (s & ControlState::kSelected) ? unsigned(ControlState::kSelected) : s,
                             unsigned(ControlState::kNormal)}) {
    if (const PerState* p = find(candidate)) {
      if (auto value = field(*p)) return value;
    }
  }
  return {};
}

void Button::setTitle(std::string title, unsigned state) {
  states_[state].title = std::move(title);
  refreshContent();
}
void Button::setTitleColor(std::optional<Color> color, unsigned state) {
  states_[state].titleColor = color;
  refreshContent();
}
void Button::setTitleShadowColor(std::optional<Color> color, unsigned state) {
  states_[state].titleShadowColor = color;
  refreshContent();
}
void Button::setImage(Image image, unsigned state) {
  states_[state].image = std::move(image);
  refreshContent();
}
void Button::setBackgroundImage(Image image, unsigned state) {
  states_[state].background = std::move(image);
  refreshContent();
}
void Button::setAttributedTitle(std::optional<AttributedString> title, unsigned state) {
  states_[state].attributedTitle = std::move(title);
  refreshContent();
}

std::optional<std::string> Button::titleForState(unsigned state) const {
  const PerState* p = find(state);
  return p ? p->title : std::nullopt;
}
Image Button::imageForState(unsigned state) const {
  const PerState* p = find(state);
  return p ? p->image : Image();
}
Image Button::backgroundImageForState(unsigned state) const {
  const PerState* p = find(state);
  return p ? p->background : Image();
}
std::optional<Color> Button::titleColorForState(unsigned state) const {
  const PerState* p = find(state);
  return p ? p->titleColor : std::nullopt;
}

std::optional<Color> Button::titleShadowColorForState(unsigned state) const {
  const PerState* p = find(state);
  return p ? p->titleShadowColor : std::nullopt;
}

std::string Button::currentTitle() const {
  return lookup([](const PerState& p) { return p.title; }).value_or("");
}
Color Button::currentTitleColor() const {
  return lookup([](const PerState& p) { return p.titleColor; }).value_or(Color::white());
}
Image Button::currentImage() const {
  return lookup([](const PerState& p) { return p.image; });
}
Image Button::currentBackgroundImage() const {
  return lookup([](const PerState& p) { return p.background; });
}

void Button::refreshContent() {
  auto attributed = lookup([](const PerState& p) { return p.attributedTitle; });
  if (attributed) {
    titleLabel_->setAttributedText(*attributed);
  } else {
    titleLabel_->setText(currentTitle());
    titleLabel_->setTextColor(currentTitleColor());
  }
  imageView_->setImage(currentImage());
  setNeedsLayout();
  setNeedsDisplay();
}

void Button::stateDidChange() { refreshContent(); }

// A title label whose font or text changed from outside is measured again.
void Button::subviewContentSizeDidChange(View* subview) {
  if (subview == titleLabel_) setNeedsLayout();
}

void Button::setContentEdgeInsets(EdgeInsets insets) {
  contentInsets_ = insets;
  setNeedsLayout();
}
void Button::setTitleEdgeInsets(EdgeInsets insets) {
  titleInsets_ = insets;
  setNeedsLayout();
}
void Button::setImageEdgeInsets(EdgeInsets insets) {
  imageInsets_ = insets;
  setNeedsLayout();
}

void Button::layoutSubviews() {
  const Rect content = bounds().inset(contentInsets_);
  const Image image = currentImage();
  const Size imageSize = image ? image.size() : Size{0, 0};
  Size titleSize = titleLabel_->text().empty() ? Size{0, 0} : titleLabel_->sizeThatFits({0, 0});
  titleSize.width = std::min(titleSize.width, std::max(0.0, content.width - imageSize.width));
  const double total = imageSize.width + titleSize.width;
  double x0 = content.x + (content.width - total) / 2;
  switch (contentHorizontalAlignment()) {
    case ContentHorizontalAlignment::kLeft:
    case ContentHorizontalAlignment::kFill: x0 = content.x; break;
    case ContentHorizontalAlignment::kRight: x0 = content.maxX() - total; break;
    case ContentHorizontalAlignment::kCenter: break;
  }
  auto yFor = [&](double h) {
    switch (contentVerticalAlignment()) {
      case ContentVerticalAlignment::kTop: return content.y;
      case ContentVerticalAlignment::kBottom: return content.maxY() - h;
      default: return content.y + (content.height - h) / 2;
    }
  };
  auto shifted = [&](Rect r, const EdgeInsets& insets) {
    double dx = (insets.left - insets.right) / 2;
    if (contentHorizontalAlignment() == ContentHorizontalAlignment::kLeft) dx = insets.left;
    if (contentHorizontalAlignment() == ContentHorizontalAlignment::kRight) dx = -insets.right;
    return r.offsetBy(dx, (insets.top - insets.bottom) / 2);
  };
  imageView_->setFrame(shifted({x0, yFor(imageSize.height), imageSize.width, imageSize.height}, imageInsets_));
  titleLabel_->setFrame(
      shifted({x0 + imageSize.width, yFor(titleSize.height), titleSize.width, titleSize.height}, titleInsets_));
}

Size Button::sizeThatFits(Size /*size*/) const {
  const Image image = currentImage();
  const Size imageSize = image ? image.size() : Size{0, 0};
  const Size titleSize = titleLabel_->text().empty() ? Size{0, 0} : titleLabel_->sizeThatFits({0, 0});
  Size s{imageSize.width + titleSize.width, std::max(imageSize.height, titleSize.height)};
  if (const Image background = currentBackgroundImage()) {
    s.width = std::max(s.width, background.size().width);
    s.height = std::max(s.height, background.size().height);
  }
  return {s.width + contentInsets_.left + contentInsets_.right, s.height + contentInsets_.top + contentInsets_.bottom};
}

void Button::setEnlargedTouchEdges(std::optional<float> top, std::optional<float> right, std::optional<float> bottom,
                                   std::optional<float> left) {
  touchEdges_ = {top, right, bottom, left};
}

Rect Button::enlargedRect() const {
  const Rect b = bounds();
  for (const auto& e : touchEdges_) {
    if (!e) return b;
  }
  const double top = *touchEdges_[0], right = *touchEdges_[1], bottom = *touchEdges_[2], left = *touchEdges_[3];
  return {b.x - left, b.y - top, b.width + left + right, b.height + top + bottom};
}

View* Button::hitTest(Point point) {
  const Rect enlarged = enlargedRect();
  if (enlarged == bounds()) return Control::hitTest(point);
  // A hidden, transparent or untouchable button takes no touches, enlarged or not.
  if (isHidden() || !isUserInteractionEnabled() || alpha() < 0.01f) return nullptr;
  return enlarged.contains(point) ? this : nullptr;
}

void Button::draw(Painter& painter) {
  if (const Image background = currentBackgroundImage()) painter.drawImage(background, bounds());
}

void Button::describe(std::vector<std::string>& fields) const {
  fields.push_back("title=\"" + currentTitle() + "\"");
  if (const Image image = currentImage()) {
    char buffer[48];
    std::snprintf(buffer, sizeof buffer, "image=%gx%g", image.size().width, image.size().height);
    fields.push_back(buffer);
  }
  Control::describe(fields);
}

}  // namespace kit
