#include "account/PXVerifyCodeAlertView.h"

#include "core/kit/QKUTF8.h"
#include "core/model/PXUser.h"
#include "core/storage/PXLiteStorage.h"
#include "kit/base/AppContext.h"
#include "kit/base/Files.h"
#include "kit/gui/Application.h"
#include "kit/gui/Layer.h"
#include "kit/gui/Screen.h"

namespace {

constexpr uint32_t kTextColor = 0xFF5C5C5E;
constexpr uint32_t kFrameColor = 0xFFC2C2C2;
constexpr double kKeyboardHeight = 216;

// The panel's width and the prompt's height on this screen.
double panelWidth() { return kit::Screen::main().bounds().width - 20 * kit::Screen::main().scale(); }
double promptHeight() { return kit::Screen::main().scale() == 3 ? 17 : 15; }

}  // namespace

PXVerifyCodeAlertView::PXVerifyCodeAlertView() { buildViews(); }

PXVerifyCodeAlertView::~PXVerifyCodeAlertView() { delegate.reset(); }

std::string PXVerifyCodeAlertView::verifyCodePath(const std::string& phone) {
  return kit::AppContext::current().sandbox().documentsPath() + "/" + phone + "_verifyCode";
}

void PXVerifyCodeAlertView::buildViews() {
  window_ = std::make_unique<kit::Window>(kit::Screen::main().bounds());
  window_->setWindowLevel(kit::Window::kLevelAlert + 2);
  window_->setBackgroundColor(kit::Color::fromARGB(0xB3000000));
  window_->setName("verifyCodeAlertWindow");
  window_->setModal(true);

  auto control = std::make_unique<kit::Control>();
  control->setFrame(window_->bounds());
  control->setExclusiveTouch(true);
  control->setMultipleTouchEnabled(false);
  control->setName("contentControl");
  // Safe: the control belongs to this alert's window.
  control->addAction(kit::ControlEvent::kTouchUpInside, [this](kit::Control&) { contentControlPressed(); });
  contentControl_ = window_->addSubview(std::move(control));

  // Opaque: nothing behind the veil shows through its prompt and code.
  auto panel = std::make_unique<kit::View>();
  panel->setBackgroundColor(kit::Color::white());
  panel->layer()->setCornerRadius(5);
  panel->setClipsToBounds(true);
  panel->setName("backgroundView");
  backgroundView_ = contentControl_->addSubview(std::move(panel));

  auto prompt = std::make_unique<kit::Label>();
  prompt->setFont(kit::Font::boldSystem(15));
  prompt->setTextColor(kit::Color::fromARGB(kTextColor));
  prompt->setTextAlignment(kit::TextAlign::kCenter);
  prompt->setBackgroundColor(kit::Color::clear());
  vefiryCodeLabel_ = backgroundView_->addSubview(std::move(prompt));

  const double hairline = 1 / kit::Screen::main().scale();
  auto input = std::make_unique<kit::View>();
  input->setBackgroundColor(kit::Color::fromARGB(0xFFEDEDED));
  input->layer()->setBorderWidth(hairline);
  input->layer()->setBorderColor(kit::Color::fromARGB(kFrameColor));
  input->layer()->setCornerRadius(3);
  inputView_ = backgroundView_->addSubview(std::move(input));

  auto field = std::make_unique<kit::TextField>();
  field->setAutoresizingMask(kit::kFlexibleWidth);
  field->setFont(kit::Font::system(15));
  field->setTextColor(kit::Color::fromARGB(kTextColor));
  field->setBackgroundColor(kit::Color::clear());
  field->setTextAlignment(kit::TextAlign::kLeft);
  field->setContentVerticalAlignment(kit::ContentVerticalAlignment::kCenter);
  field->setKeyboardType(kit::KeyboardType::kDecimalPad);
  field->setKeyboardAppearance(kit::KeyboardAppearance::kDark);
  field->setReturnKeyType(kit::ReturnKeyType::kDone);
  field->setClearButtonMode(kit::ClearButtonMode::kWhileEditing);
  field->setPlaceholder("输入右侧验证码");
  field->setPlaceholderColor(kit::Color::fromARGB(0xFFC8C8C8));
  field->setName("inputTextField");
  // The return key only closes the keyboard.
  field->shouldChangeCharacters = [](kit::TextField& editing, kit::TextRange, const std::string& text) {
    if (text != "\n") return true;
    editing.resignFirstResponder();
    return false;
  };
  field->shouldReturn = [](kit::TextField& editing) {
    editing.resignFirstResponder();
    return false;
  };
  inputTextField_ = backgroundView_->addSubview(std::move(field));

  auto picture = std::make_unique<kit::Button>();
  picture->setBackgroundColor(kit::Color::clear());
  picture->layer()->setBorderWidth(hairline);
  picture->layer()->setBorderColor(kit::Color::fromARGB(kFrameColor));
  picture->layer()->setCornerRadius(2);
  picture->setClipsToBounds(true);
  picture->setName("verifyCodeButton");
  // Safe: the button belongs to this alert's window.
  picture->addAction(kit::ControlEvent::kTouchUpInside, [this](kit::Control&) { showVerifyCode(); });
  verifyCodeButton_ = backgroundView_->addSubview(std::move(picture));

  auto confirm = std::make_unique<kit::Button>();
  const auto stretched = [](const char* name) {
    return kit::Image::named(name).resizable(kit::EdgeInsets{15, 20, 15, 20});
  };
  confirm->setBackgroundImage(stretched("invite_btn_green"), kit::ControlState::kNormal);
  confirm->setBackgroundImage(stretched("invite_btn_green_selected"), kit::ControlState::kHighlighted);
  confirm->setTitle("确定", kit::ControlState::kNormal);
  confirm->setTitleColor(kit::Color::white(), kit::ControlState::kNormal);
  confirm->titleLabel()->setFont(kit::Font::named("STHeitiSC-Light", 14));
  confirm->setName("confirmButton");
  // Safe: the button belongs to this alert's window.
  confirm->addAction(kit::ControlEvent::kTouchUpInside, [this](kit::Control&) { confirmButtonClicked(); });
  confirmButton_ = backgroundView_->addSubview(std::move(confirm));

  updateViews();
  window_->setHidden(true);
}

void PXVerifyCodeAlertView::updateViews() {
  const kit::Rect screen = kit::Screen::main().bounds();
  const double W = panelWidth();
  const double L = promptHeight();
  const double height = L + 135;
  // Above the keyboard, which the field brings up.
  backgroundView_->setFrame({(screen.width - W) / 2, screen.height - height - kKeyboardHeight - 75, W, height});
  vefiryCodeLabel_->setFrame({0, 15, W, L});
  vefiryCodeLabel_->setText(kPrompt);
  inputView_->setFrame({10, L + 30, W - 86, 40});
  inputTextField_->setFrame({20, L + 30, W - 106, 40});
  inputTextField_->setText("");
  verifyCodeButton_->setFrame({W - 66, L + 30, 59, 40});
  confirmButton_->setFrame({78, L + 80, W - 155, 40});
}

void PXVerifyCodeAlertView::show() {
  updateViews();
  showVerifyCode();
  // One field takes the keys at a time: the one of the window below gives them up.
  kit::Window* previous = kit::Application::shared().keyWindow();
  if (previous && previous != window_.get()) previous->endEditing(true);
  window_->makeKeyAndVisible();
  inputTextField_->becomeFirstResponder();
}

void PXVerifyCodeAlertView::hide() {
  delegate.reset();
  inputTextField_->resignFirstResponder();
  window_->setHidden(true);
}

void PXVerifyCodeAlertView::showVerifyCode() {
  if (!PXUser::isValidPhone(phoneNumber_)) return;
  // A blank around the number would break the address; the number is the same without it.
  const std::string phone = QKTrimmed(phoneNumber_);
  verifyCodeRequest_.reset();
  verifyCodeRequest_ = PXGenericRequest::create("user/register/code?phone_number=" + phone);
  // Safe: verifyCodeRequest_ is a member; destroying it cancels the request.
  verifyCodeRequest_->onSuccess = [this](const PXResult& result) { didFetchPicture(result.value().asString()); };
  verifyCodeRequest_->onError = [this](int, const std::string&) {
    verifyCodeButton_->setImage(kit::Image::named(kPlaceholderPicture), kit::ControlState::kNormal);
  };
  verifyCodeRequest_->doDownloadFile(verifyCodePath(phone));
}

void PXVerifyCodeAlertView::didFetchPicture(const std::string& path) {
  kit::Image picture = kit::Image::fromFile(path);
  if (!picture) {
    // The server answered something else than a picture, e.g. an error text.
    kit::removeFile(path);
    picture = kit::Image::named(kPlaceholderPicture);
  }
  verifyCodeButton_->setImage(std::move(picture), kit::ControlState::kNormal);
}

void PXVerifyCodeAlertView::confirmButtonClicked() {
  if (PXLiteStorage::isEmptyText(inputTextField_->text())) {
    if (!progressHub_) {
      progressHub_ = backgroundView_->addSubview(
          std::make_unique<PXProgressOverlay>(*backgroundView_, 0, 0, 0, 0, std::vector<kit::View*>{}));
      progressHub_->setMode(PXProgressOverlay::Mode::kText);
    }
    progressHub_->setLabelText(kEmptyCodeNotice);
    progressHub_->show(true);
    backgroundView_->bringSubviewToFront(progressHub_);
    progressHub_->hide(true, 2);
    return;
  }
  callPressedButtonAtIndex(1);
}

void PXVerifyCodeAlertView::contentControlPressed() {
  callPressedButtonAtIndex(0);
  hide();
}

void PXVerifyCodeAlertView::callPressedButtonAtIndex(int index) {
  // The delegate may hide this alert, which clears the delegate: keep it for the call.
  if (PXVerifyCodeMaskViewDelegate* receiver = delegate.get()) {
    receiver->verifyCodeAlertView(*this, index, inputTextField_->text());
  }
}
