#include "ui/base/PXPlaceholderViewController.h"

#include <memory>

PXPlaceholderViewController::PXPlaceholderViewController(std::string screenName)
    : screenName_(std::move(screenName)) {}
PXPlaceholderViewController::~PXPlaceholderViewController() = default;

void PXPlaceholderViewController::viewDidLoad() {
  PXBaseViewController::viewDidLoad();
  view()->setBackgroundColor(kit::Color::white());
  setUpNavigationBar(screenName_);
  auto label = std::make_unique<kit::Label>(kit::Rect{0, 40, baseView()->frame().width, 20});
  label->setText(screenName_);
  label->setTextAlignment(kit::TextAlign::kCenter);
  label->setTextColor(kit::Color::fromRGB(0xA1A1A1));
  label->setFont(kit::Font::system(15));
  baseView()->addSubview(std::move(label));
}
