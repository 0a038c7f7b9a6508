#include "identity/PXAntiFraudSearchController.h"

#include <memory>

#include "identity/PXAntiFraudController.h"
#include "identity/PXAntiFraudStatusController.h"
#include "identity/PXAntiFraudStyle.h"
#include "kit/gui/Keyboard.h"
#include "kit/gui/NavigationController.h"
#include "kit/gui/Screen.h"
#include "kit/gui/TextInput.h"

namespace Style = PXAntiFraudStyle;

PXAntiFraudSearchController::PXAntiFraudSearchController() = default;
PXAntiFraudSearchController::~PXAntiFraudSearchController() = default;

void PXAntiFraudSearchController::viewDidLoad() {
  PXBaseViewController::viewDidLoad();
  const kit::Size background = Style::backgroundImageSize();
  backgroundImageWidth_ = background.width;
  backgroundImageHeight_ = background.height;
  entryView_ = Style::setUpScreen(*this, "entryView");
  backgroundImage_ = entryView_->addSubview(std::make_unique<kit::ImageView>(kit::Image::named("anti_fraud_bg")));
  entryIcon_ = entryView_->addSubview(std::make_unique<kit::ImageView>(kit::Image::named("anti_fraud_safe")));

  // Safe: the box and the button belong to this screen's view tree.
  phoneNumberBox_ = Style::addNumberBox(*entryView_, "phoneNumberBox", [this] { checkSearchButton(); });
  searchButton_ = Style::addSearchButton(*entryView_, *phoneNumberBox_, [this] { beginSearch(); });
  layoutEntry();
}

void PXAntiFraudSearchController::layoutEntry() {
  if (!entryView_) return;
  const double W = entryView_->bounds().width;
  backgroundImage_->setFrame({0, 0, backgroundImageWidth_, backgroundImageHeight_});
  entryIcon_->setFrame({(W - Style::kIconSize) / 2, topMargin_, Style::kIconSize, Style::kIconSize});
  phoneNumberBox_->setFrame({30, topMargin_ + 116, W - 60, 44});
  searchButton_->setFrame({30, topMargin_ + 175, W - 60, 40});
}

void PXAntiFraudSearchController::viewWillAppear(bool animated) {
  PXBaseViewController::viewWillAppear(animated);
  // Coming back from a lookup starts a new one.
  phoneNumberBox_->setText("");
  checkSearchButton();
  kit::NotificationCenter& center = kit::NotificationCenter::defaultCenter();
  keyboardObservers_.clear();
  // Safe: the observations end when the screen disappears or goes.
  for (const char* name : {kit::Keyboard::kWillChangeFrameNotification, kit::Keyboard::kWillShowNotification}) {
    keyboardObservers_.push_back(
        center.addObserver(name, [this](const kit::Notification& n) { keyboardWillShow(n); }));
  }
  keyboardObservers_.push_back(
      center.addObserver(kit::Keyboard::kWillHideNotification, [this](const kit::Notification&) { keyboardWillHide(); }));
}

void PXAntiFraudSearchController::viewWillDisappear(bool animated) {
  PXBaseViewController::viewWillDisappear(animated);
  keyboardObservers_.clear();
  phoneNumberBox_->endEditing(true);
}

void PXAntiFraudSearchController::viewDidDisappear(bool animated) {
  PXBaseViewController::viewDidDisappear(animated);
  topMargin_ = kRestTopMargin;
  layoutEntry();
}

void PXAntiFraudSearchController::touchesBegan(const kit::Touch& /*touch*/) {
  if (phoneNumberBox_) phoneNumberBox_->endEditing(true);
}

void PXAntiFraudSearchController::checkSearchButton() {
  searchButton_->setEnabled(!phoneNumberBox_->text().empty());
}

void PXAntiFraudSearchController::keyboardWillShow(const kit::Notification& notification) {
  const double room =
      kit::Screen::main().bounds().height - kit::Keyboard::frameFromUserInfo(notification.userInfo).height;
  if (room >= PXAntiFraudController::kEntryRoom) return;
  topMargin_ = kRestTopMargin - (PXAntiFraudController::kEntryRoom - room);
  // Safe: the animation block runs at once.
  kit::View::animate(Style::kFadeDuration, [this] { layoutEntry(); });
}

void PXAntiFraudSearchController::keyboardWillHide() {
  topMargin_ = kRestTopMargin;
  // Safe: the animation block runs at once.
  kit::View::animate(Style::kFadeDuration, [this] { layoutEntry(); });
}

void PXAntiFraudSearchController::beginSearch() {
  auto status = kit::ViewController::create<PXAntiFraudStatusController>();
  status->setPhoneNumber(phoneNumberBox_->text());
  navigationController()->pushViewController(std::move(status), /*animated=*/true);
}
