#include "identity/PXAntiFraudSearchController.h"

#include "identity/PXAntiFraudController.h"
#include "identity/PXAntiFraudStatusController.h"
#include "kit/gui/Keyboard.h"
#include "kit/gui/NavigationController.h"
#include "kit/gui/Screen.h"
#include "kit/gui/TextInput.h"

namespace {

constexpr double kMoveSeconds = 0.5;
constexpr double kIconSize = 100;

}  // namespace

PXAntiFraudSearchController::~PXAntiFraudSearchController() {
  if (phoneNumberBox_) phoneNumberBox_->clearCallbacks();
}

void PXAntiFraudSearchController::viewDidLoad() {
  PXBaseViewController::viewDidLoad();
  setTitle(PXAntiFraudController::kTitle);
  navigationItem().setTitleView(createTitleView());
  navigationItem().setLeftBarButtonItem(createBackBarButtonItem());
  view()->setBackgroundColor(kit::Color::white());
  view()->setClipsToBounds(true);
  baseView()->setHidden(true);
  const double W = kit::Screen::main().bounds().width;
  backgroundImageWidth_ = W;
  backgroundImageHeight_ = W * 338 / 375;

  auto entry = std::make_unique<kit::View>(baseView()->frame());
  entry->setBackgroundColor(kit::Color::white());
  entry->setClipsToBounds(true);
  entry->setName("entryView");
  entryView_ = view()->insertSubviewBelow(std::move(entry), baseView());
  backgroundImage_ = entryView_->addSubview(std::make_unique<kit::ImageView>(kit::Image::named("anti_fraud_bg")));
  mainIcon_ = entryView_->addSubview(std::make_unique<kit::ImageView>(kit::Image::named("anti_fraud_safe")));
  auto box = std::make_unique<kit::TextField>();
  box->setName("phoneNumberBox");
  box->setPlaceholder(PXAntiFraudController::kPlaceholder);
  box->setFont(kit::Font::system(18));
  box->setTextAlignment(kit::TextAlign::kCenter);
  box->setKeyboardType(kit::KeyboardType::kPhonePad);
  box->setBackgroundColor(kit::Color::white());
  box->layer()->setBorderWidth(0.5);
  box->layer()->setBorderColor(kit::Color::fromARGB(0xFFD4D4D4));
  phoneNumberBox_ = entryView_->addSubview(std::move(box));
  // Safe: the box belongs to this screen's view tree and drops its callbacks with the screen.
  phoneNumberBox_->shouldChangeCharacters = [this](kit::TextField& field, kit::TextRange, const std::string& text) {
    if (text.empty()) return true;
    // The replaced range is not subtracted: a full box takes only deletions.
    return kit::utf16Length(field.text()) + kit::utf16Length(PXAntiFraudController::clearNumberString(text)) <=
           PXAntiFraudController::kMaxLength;
  };
  phoneNumberBox_->shouldReturn = [](kit::TextField& field) {
    field.resignFirstResponder();
    return false;
  };
  phoneNumberBox_->addAction(kit::ControlEvent::kEditingChanged, [this](kit::Control&) { inputChanged(); });
  auto search = std::make_unique<kit::Button>();
  const kit::EdgeInsets caps{15, 20, 15, 20};
  search->setBackgroundImage(kit::Image::named("invite_btn_green").resizable(caps), kit::ControlState::kNormal);
  search->setBackgroundImage(kit::Image::named("invite_btn_green_selected").resizable(caps),
                             kit::ControlState::kHighlighted);
  search->setTitle(PXAntiFraudController::kSearchTitle, kit::ControlState::kNormal);
  search->setTitleColor(kit::Color::white(), kit::ControlState::kNormal);
  search->setName("searchButton");
  // Safe: the button belongs to this screen's view tree.
  search->addAction(kit::ControlEvent::kTouchUpInside, [this](kit::Control&) { beginSearch(); });
  searchButton_ = entryView_->addSubview(std::move(search));
  layoutEntry();
}

void PXAntiFraudSearchController::layoutEntry() {
  if (!entryView_) return;
  const double W = entryView_->bounds().width;
  backgroundImage_->setFrame({0, 0, backgroundImageWidth_, backgroundImageHeight_});
  mainIcon_->setFrame({(W - kIconSize) / 2, topMargin_, kIconSize, kIconSize});
  phoneNumberBox_->setFrame({30, topMargin_ + 116, W - 60, 44});
  searchButton_->setFrame({30, topMargin_ + 175, W - 60, 40});
}

void PXAntiFraudSearchController::viewWillAppear(bool animated) {
  PXBaseViewController::viewWillAppear(animated);
  phoneNumberBox_->setText("");
  checkSearchButton();
  // Safe: the tokens are members and end with the screen.
  keyboardFrame_ = kit::NotificationCenter::defaultCenter().addObserver(
      kit::Keyboard::kWillChangeFrameNotification, [this](const kit::Notification& n) { keyboardWillShow(n); });
  keyboardShow_ = kit::NotificationCenter::defaultCenter().addObserver(
      kit::Keyboard::kWillShowNotification, [this](const kit::Notification& n) { keyboardWillShow(n); });
  keyboardHide_ = kit::NotificationCenter::defaultCenter().addObserver(
      kit::Keyboard::kWillHideNotification, [this](const kit::Notification&) { keyboardWillHide(); });
}

void PXAntiFraudSearchController::viewWillDisappear(bool animated) {
  PXBaseViewController::viewWillDisappear(animated);
  keyboardFrame_.reset();
  keyboardShow_.reset();
  keyboardHide_.reset();
  phoneNumberBox_->resignFirstResponder();
}

void PXAntiFraudSearchController::viewDidDisappear(bool animated) {
  PXBaseViewController::viewDidDisappear(animated);
  topMargin_ = kRestTopMargin;
  layoutEntry();
}

void PXAntiFraudSearchController::touchesBegan(const kit::Touch& /*touch*/) {
  if (phoneNumberBox_) phoneNumberBox_->resignFirstResponder();
}

void PXAntiFraudSearchController::inputChanged() {
  const std::string cleaned = PXAntiFraudController::clearNumberString(phoneNumberBox_->text());
  if (cleaned != phoneNumberBox_->text()) phoneNumberBox_->setText(cleaned);
  checkSearchButton();
}

void PXAntiFraudSearchController::checkSearchButton() {
  if (searchButton_) searchButton_->setEnabled(!phoneNumberBox_->text().empty());
}

void PXAntiFraudSearchController::keyboardWillShow(const kit::Notification& notification) {
  const double room =
      kit::Screen::main().bounds().height - kit::Keyboard::frameFromUserInfo(notification.userInfo).height;
  if (room >= PXAntiFraudController::kEntryRoom) return;
  topMargin_ = kRestTopMargin - (PXAntiFraudController::kEntryRoom - room);
  kit::View::animate(kMoveSeconds, [this] { layoutEntry(); });
}

void PXAntiFraudSearchController::keyboardWillHide() {
  topMargin_ = kRestTopMargin;
  kit::View::animate(kMoveSeconds, [this] { layoutEntry(); });
}

void PXAntiFraudSearchController::beginSearch() {
  kit::NavigationController* navigation = navigationController();
  if (!navigation || phoneNumberBox_->text().empty()) return;
  navigation->pushViewController(kit::ViewController::create<PXAntiFraudStatusController>(phoneNumberBox_->text()),
                                 /*animated=*/true);
}
