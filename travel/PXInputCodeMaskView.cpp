#include "travel/PXInputCodeMaskView.h"

#include <algorithm>

#include "core/kit/KFExtension.h"
#include "kit/gui/Screen.h"
#include "kit/gui/TextInput.h"
#include "travel/PXInvitationCardParts.h"

namespace {

double baseSize() { return kit::Screen::main().scale() == 3 ? 17 : 15; }

// A code is six letters and digits; letters go in as capitals. What else
// was typed is dropped, and whether anything was.
std::string codeCharacters(const std::string& text, bool& dropped) {
  std::string code;
  for (char c : text) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    if ((c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')) {
      code += c;
    } else {
      dropped = true;
    }
  }
  return code;
}

}  // namespace

PXInputCodeMaskView::PXInputCodeMaskView() { initViews(); }

PXInputCodeMaskView::~PXInputCodeMaskView() = default;

void PXInputCodeMaskView::initViews() {
  const double d = baseSize();
  // Safe: the window, and with it the veil, belongs to this modal.
  PXInvitationCardParts::ModalCard modal = PXInvitationCardParts::makeModalCard(
      kit::Window::kLevelAlert + 2, "inputCodeWindow", [this] { contentControlPressed(); });
  window_ = std::move(modal.window);
  contentControl_ = modal.veil;
  backgroundView_ = modal.card;

  auto title = std::make_unique<kit::Label>();
  title->setFont(kit::Font::boldSystem(d + 2));
  title->setTextColor(kit::Color::fromARGB(0xff5c5c5e));
  title->setTextAlignment(kit::TextAlign::kCenter);
  title->setText("输入暗号");
  secretCodeLabel_ = backgroundView_->addSubview(std::move(title));

  auto box = std::make_unique<kit::View>();
  box->setBackgroundColor(kit::Color::fromARGB(0xfff2f2f2));
  box->layer()->setBorderWidth(1 / kit::Screen::main().scale());
  box->layer()->setBorderColor(kit::Color::fromARGB(0xffc2c2c2));
  box->layer()->setCornerRadius(3);
  inputView_ = backgroundView_->addSubview(std::move(box));

  auto field = std::make_unique<kit::TextField>();
  field->setTextColor(kit::Color::fromARGB(0xff5c5c5e));
  field->setFont(kit::Font::system(d));
  field->setAutoresizingMask(kit::kFlexibleWidth);
  field->setReturnKeyType(kit::ReturnKeyType::kDone);
  field->setKeyboardType(kit::KeyboardType::kASCIICapable);
  field->setKeyboardAppearance(kit::KeyboardAppearance::kDark);
  field->setClearButtonMode(kit::ClearButtonMode::kWhileEditing);
  field->setAutocapitalizationType(kit::AutocapitalizationType::kAllCharacters);
  field->setPlaceholder("输入6位暗号加对方为好友");
  field->setPlaceholderColor(kit::Color::fromARGB(0xffc8c8c8));
  // Return only closes the keyboard; lower-case letters go in as capitals,
  // and the field takes six letters and digits, saying so when it refuses.
  // Safe: the field belongs to this modal's window.
  field->shouldChangeCharacters = [this](kit::TextField& f, kit::TextRange range, const std::string& replacement) {
    if (replacement == "\n") {
      f.resignFirstResponder();
      return false;
    }
    bool dropped = false;
    std::string code = codeCharacters(replacement, dropped);
    const size_t kept = kit::utf16Length(f.text()) - std::min(range.length, kit::utf16Length(f.text()));
    const size_t room = kCodeLength > kept ? kCodeLength - kept : 0;
    if (code.size() > room) {
      code.resize(room);
      dropped = true;
    }
    if (dropped) showNotice(kCodeRuleText);
    if (!dropped && code == replacement) return true;
    if (!code.empty() || range.length > 0) f.replaceRange(range, code);
    return false;
  };
  field->shouldReturn = [](kit::TextField& f) {
    f.resignFirstResponder();
    return false;
  };
  inputTextField_ = backgroundView_->addSubview(std::move(field));

  auto tips = std::make_unique<kit::Label>();
  tips->setTextColor(kit::Color::fromARGB(0xff9f9f9f));
  tips->setFont(kit::Font::system(d - 3));
  tips->setTextAlignment(kit::TextAlign::kCenter);
  tips->setText("( 暗号有效时间24小时 )");
  tipsLabel_ = backgroundView_->addSubview(std::move(tips));

  auto button = std::make_unique<kit::Button>();
  const kit::EdgeInsets caps{15, 20, 15, 20};
  button->setBackgroundImage(kit::Image::named("invite_btn_green").resizable(caps), kit::ControlState::kNormal);
  button->setBackgroundImage(kit::Image::named("invite_btn_green_selected").resizable(caps),
                             kit::ControlState::kHighlighted);
  button->setTitle("确定", kit::ControlState::kNormal);
  button->setTitleColor(kit::Color::white(), kit::ControlState::kNormal);
  button->titleLabel()->setFont(kit::Font::named("STHeitiSC-Light", d - 1));
  // Safe: the button belongs to this modal's window.
  button->addAction(kit::ControlEvent::kTouchUpInside, [this](kit::Control&) { confirmButtonClicked(); });
  confirmButton_ = backgroundView_->addSubview(std::move(button));
}

void PXInputCodeMaskView::updateViews() {
  const double d = baseSize();
  const kit::Rect screen = kit::Screen::main().bounds();
  const double a = screen.width - 20 * kit::Screen::main().scale();
  const double top = d + 27;
  const double buttonY = top + 50 + (d - 3) + 10;
  const double height = buttonY + 55;
  // The card first, above a 216-point keyboard: the field grows with the
  // card's width, so a card sized after it would stretch it by all of it.
  backgroundView_->setFrame(kit::Rect((screen.width - a) / 2, screen.height - height - 216 - 75, a, height));
  secretCodeLabel_->setFrame(kit::Rect(0, 15, a, d + 2));
  inputView_->setFrame(kit::Rect(15, top, a - 30, 40));
  inputTextField_->setFrame(kit::Rect(30, top, a - 60, 40));
  tipsLabel_->setFrame(kit::Rect(0, top + 50, a, d - 3));
  confirmButton_->setFrame(kit::Rect(78, buttonY, a - 155, 40));
}

void PXInputCodeMaskView::show() {
  updateViews();
  window_->makeKeyAndVisible();
  inputTextField_->becomeFirstResponder();
}

void PXInputCodeMaskView::hide() {
  delegate = nullptr;
  window_->endEditing(true);
  window_->setHidden(true);
}

void PXInputCodeMaskView::contentControlPressed() {
  callCancelled();
  hide();
}

void PXInputCodeMaskView::confirmButtonClicked() {
  const std::string code = inputTextField_->text();
  if (stringIsNullOrEmpty(code)) {
    showNotice(kInvalidCodeText);
    return;
  }
  // A shorter code is no code: nothing is asked of the server for it.
  if (kit::utf16Length(code) != kCodeLength) {
    showNotice(kCodeRuleText);
    return;
  }
  callPressedButtonAtIndex(1);
  hide();
}

void PXInputCodeMaskView::showNotice(const std::string& text) {
  if (!progressHub_) {
    // Below the field, so the code it speaks of stays in sight.
    auto hud = std::make_unique<PXProgressOverlay>(*backgroundView_, inputView_->frame().maxY(), 0, 0, 0,
                                                   std::vector<kit::View*>{});
    hud->setMode(PXProgressOverlay::Mode::kText);
    // A notice only speaks: the card's buttons under it still take the finger.
    hud->setUserInteractionEnabled(false);
    progressHub_ = backgroundView_->addSubview(std::move(hud));
  }
  progressHub_->setLabelText(text);
  backgroundView_->bringSubviewToFront(progressHub_);
  progressHub_->show(true);
  progressHub_->hide(true, 2);
}

void PXInputCodeMaskView::callCancelled() { callPressedButtonAtIndex(0); }

void PXInputCodeMaskView::callPressedButtonAtIndex(long index) {
  if (PXInputCodeMaskViewDelegate* d = delegate.get()) {
    d->inputMaskAlertViewClickedButtonAtIndex(*this, index, inputTextField_->text());
  }
}

void PXInputCodeMaskView::hideProgressHub() {
  if (!progressHub_) return;
  kit::MainQueue::deleteSoon(progressHub_->removeFromSuperview());
  progressHub_ = nullptr;
}
