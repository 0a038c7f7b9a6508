#include "ui/extras/NCBarButtonPluginView.h"

#include "kit/gui/Label.h"

NCBarButtonPluginView::NCBarButtonPluginView() { makeLabel(); }

NCBarButtonPluginView::NCBarButtonPluginView(const kit::Rect& frame) {
  setFrame(frame);
  setExclusiveTouch(true);
  makeLabel();
}

NCBarButtonPluginView::NCBarButtonPluginView(kit::Image image) : kit::ImageView(std::move(image)) {
  setExclusiveTouch(true);
  makeLabel();
}

NCBarButtonPluginView::~NCBarButtonPluginView() = default;

void NCBarButtonPluginView::setTextColor(std::optional<kit::Color> color) {
  if (color && textLabel_) textLabel_->setTextColor(*color);
}

void NCBarButtonPluginView::boundsSizeDidChange(kit::Size oldSize) {
  kit::ImageView::boundsSizeDidChange(oldSize);
  if (textLabel_) textLabel_->setFrame({0, 0, bounds().width, bounds().height});
}

void NCBarButtonPluginView::makeLabel() {
  auto label = std::make_unique<kit::Label>();
  label->setFont(kit::Font::system(10));
  label->setBackgroundColor(kit::Color::clear());
  label->setTextAlignment(kit::TextAlign::kCenter);
  label->setFrame({0, 0, bounds().width, bounds().height});
  textLabel_ = addSubview(std::move(label));
}
