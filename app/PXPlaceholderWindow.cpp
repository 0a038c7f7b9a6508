#include "app/PXPlaceholderWindow.h"

#include "core/launch/PXFastLaunchService.h"
#include "core/launch/PXScreenRegistry.h"
#include "core/launch/PXWindow.h"
#include "kit/base/Log.h"
#include "kit/gui/Button.h"
#include "kit/gui/Label.h"

PXPlaceholderWindow::PXPlaceholderWindow(const PXWindow& source)
    : source_(source), window_(std::make_unique<kit::Window>()) {
  window_->setBackgroundColor(kit::Color::white());
  nameLabel_ = window_->addSubview(std::make_unique<kit::Label>(kit::Rect{20, 200, 280, 80}));
  nameLabel_->setFont(kit::Font::system(17));
  nameLabel_->setTextColor(kit::Color::fromRGB(0x333333));
  nameLabel_->setTextAlignment(kit::TextAlign::kCenter);
  nameLabel_->setNumberOfLines(0);
  guideButton_ = window_->addSubview(std::make_unique<kit::Button>(kit::Rect{60, 428, 200, 44}));
  guideButton_->setBackgroundColor(kit::Color::fromRGB(0x4DD67D));
  guideButton_->setTitle("bottomButton", kit::ControlState::kNormal);
  guideButton_->setTitleColor(kit::Color::white(), kit::ControlState::kNormal);
  guideButton_->setHidden(true);
  guideButton_->addAction(kit::ControlEvent::kTouchUpInside,
                          [](kit::Control&) { PXFastLaunchService::sharedInstance().loadingGuideViewComplete(); });
}

PXPlaceholderWindow::~PXPlaceholderWindow() = default;

void PXPlaceholderWindow::update() {
  const PXScreen* root = source_.rootViewController();
  std::string shown = root ? root->describe() : std::string();
  if (source_.isKeyAndVisible() && window_->isHidden()) window_->makeKeyAndVisible();
  if (shown == shown_) return;
  shown_ = std::move(shown);
  KIT_LOG(kInfo) << "showing " << (shown_.empty() ? "no screen" : shown_);
  nameLabel_->setText(shown_);
  guideButton_->setHidden(shown_ != PXScreenRegistry::kLaunchGuide);
}
