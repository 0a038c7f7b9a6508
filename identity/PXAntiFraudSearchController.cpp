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

  auto box = std::make_unique<kit::TextField>();
  box->setName("phoneNumberBox");
  box->setPlaceholder(PXAntiFraudController::kPlaceholder);
  box->setFont(kit::Font::system(18));
  box->setTextColor(kit::Color::fromARGB(Style::kTextColor));
  box->setTextAlignment(kit::TextAlign::kCenter);
  box->setKeyboardType(kit::KeyboardType::kPhonePad);
  box->setBackgroundColor(kit::Color::white());
  box->layer()->setBorderWidth(0.5);
  box->layer()->setBorderColor(kit::Color::fromARGB(Style::kBoxBorder));
  phoneNumberBox_ = entryView_->addSubview(std::move(box));
  // Safe: the field and the button belong to this screen's view tree.
  phoneNumberBox_->shouldChangeCharacters = [this](kit::TextField&, kit::TextRange, const std::string& replacement) {
    return shouldChangeCharacters(replacement);
  };
  phoneNumberBox_->shouldReturn = [](kit::TextField& field) {
    field.resignFirstResponder();
    return false;
  };
  phoneNumberBox_->addAction(kit::ControlEvent::kEditingChanged, [this](kit::Control&) { inputChanged(); });
  searchButton_ = Style::addButton(*entryView_, PXAntiFraudController::kSearchTitle, "invite_btn_green",
                                   "invite_btn_green_selected", Style::kEntryCaps);
  searchButton_->setName("searchButton");
  searchButton_->addAction(kit::ControlEvent::kTouchUpInside, [this](kit::Control&) { beginSearch(); });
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

bool PXAntiFraudSearchController::shouldChangeCharacters(const std::string& replacement) const {
  if (replacement.empty()) return true;
  // The replaced range is not subtracted: a full box takes only deletions.
  return kit::utf16Length(phoneNumberBox_->text()) +
             kit::utf16Length(PXAntiFraudController::clearNumberString(replacement)) <=
         PXAntiFraudController::kMaxLength;
}

void PXAntiFraudSearchController::inputChanged() {
  const std::string cleaned = PXAntiFraudController::clearNumberString(phoneNumberBox_->text());
  if (cleaned != phoneNumberBox_->text()) phoneNumberBox_->setText(cleaned);
  checkSearchButton();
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
