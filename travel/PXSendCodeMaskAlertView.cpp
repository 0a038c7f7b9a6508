#include "travel/PXSendCodeMaskAlertView.h"

#include "core/kit/KFExtension.h"
#include "core/social/PXWechatOpenHandle.h"
#include "core/storage/PXLiteStorage.h"
#include "kit/gui/ImageView.h"
#include "kit/gui/Screen.h"
#include "travel/PXInvitationCardParts.h"

namespace {

const kit::Color kPressedColor = kit::Color::fromARGB(0xFFE2E2E2);

// The WeChat and SMS buttons start a shade darker than the grey a press leaves them in.
kit::Color initialColor(int tag) {
  return tag == PXSendCodeMaskAlertView::kQQTag ? kit::Color::clear() : kit::Color::fromARGB(0x99E5E5E5);
}

kit::Color restingColor(int tag) {
  return tag == PXSendCodeMaskAlertView::kQQTag ? kit::Color::clear() : kit::Color::fromARGB(0x99EEEEEE);
}

// The code a reply carries: the text (or number) of "signal", when it is not blank.
std::optional<std::string> codeOf(const kit::Value& value) {
  if (value.isString() && !stringIsNullOrEmpty(value)) return trim(value.asString());
  if (value.isInt()) return std::to_string(value.intValue());
  return std::nullopt;
}

}  // namespace

PXSendCodeMaskAlertView::PXSendCodeMaskAlertView() { initViews(); }

PXSendCodeMaskAlertView::~PXSendCodeMaskAlertView() = default;

void PXSendCodeMaskAlertView::initViews() {
  const double s = kit::Screen::main().scale();
  const double big = s == 3 ? 17 : 15;
  const double small = big - 1;
  const double row = s == 3 ? 53 : 43;
  const kit::Rect screen = kit::Screen::main().bounds();
  const double width = screen.width - 20 * s;

  // Safe: the window, and with it the veil, belongs to this sheet.
  PXInvitationCardParts::ModalCard modal =
      PXInvitationCardParts::makeModalCard(kit::Window::kLevelAlert + 2, "sendCodeWindow", [this] {
        report(0);
        hide();
      });
  window_ = std::move(modal.window);
  backgroundControl_ = modal.veil;
  backgroundView_ = modal.card;

  auto label = [&](kit::Rect frame, const kit::Font& font, uint32_t argb, const std::string& text,
                   kit::TextAlign align) {
    auto l = std::make_unique<kit::Label>(frame);
    l->setFont(font);
    l->setTextColor(kit::Color::fromARGB(argb));
    l->setText(text);
    l->setTextAlignment(align);
    l->setBackgroundColor(kit::Color::clear());
    return l;
  };
  const kit::Font light = kit::Font::named("STHeitiSC-Light", small);
  backgroundView_->addSubview(label(kit::Rect(0, 15, width, small), light, 0xFF5C5C5E, "我的暗号", kit::TextAlign::kCenter));
  const double codeY = small + 25;
  secretCodeLabel_ = backgroundView_->addSubview(label(kit::Rect(0, codeY, width, big + 20),
                                                       kit::Font::named("Helvetica", big + 15), 0xFF5C5C5E,
                                                       kNoCodeText, kit::TextAlign::kCenter));
  const double hintY = codeY + big + 40;
  backgroundView_->addSubview(label(kit::Rect(10, hintY, width - 20, small), light, 0xFFA1A1A1,
                                    "将暗号通过以下方式邀请好友", kit::TextAlign::kLeft));

  struct Way {
    int tag;
    const char* icon;
    const char* title;
    bool lightFont;
  };
  const Way kWays[] = {{kWechatTag, "invite_icon_wechat", "微信邀请", false},
                       {kQQTag, "invite_icon_qq", "QQ邀请", false},
                       {kSmsTag, "invite_icon_message", "短信邀请", true}};
  double y = hintY + small + 10;
  // WeChat is offered only where its client can take the invitation.
  const bool wechat = PXWechatOpenHandle::sharedInstance().isWechatAvaliable();
  for (const Way& way : kWays) {
    if (way.tag == kWechatTag && !wechat) continue;
    auto button = std::make_unique<kit::Button>(kit::Rect(0, y, width, row));
    button->setTag(way.tag);
    button->setBackgroundColor(initialColor(way.tag));
    auto icon = std::make_unique<kit::ImageView>(kit::Image::named(way.icon));
    icon->setFrame(kit::Rect(5, (row - 43) / 2, 43, 43));
    button->addSubview(std::move(icon));
    button->addSubview(label(kit::Rect(55, 0, 200, row), way.lightFont ? light : kit::Font::system(small), 0xFF5C5C5E,
                             way.title, kit::TextAlign::kLeft));
    // Safe: the buttons belong to this sheet's window.
    button->addAction(kit::ControlEvent::kTouchDown,
                      [](kit::Control& pressed) { pressed.setBackgroundColor(kPressedColor); });
    button->addAction(kit::ControlEvent::kTouchUpOutside | kit::ControlEvent::kTouchCancel,
                      [](kit::Control& pressed) { pressed.setBackgroundColor(restingColor(pressed.tag())); });
    button->addAction(kit::ControlEvent::kTouchUpInside,
                      [this](kit::Control& pressed) { buttonClicked(static_cast<kit::Button&>(pressed)); });
    buttons_.push_back(backgroundView_->addSubview(std::move(button)));
    y += row;
  }
  const double height = y + 15;
  backgroundView_->setFrame(kit::Rect((screen.width - width) / 2, (screen.height - height) / 2, width, height));

  if (PXLiteStorage::Text stored = PXLiteStorage::sharedInstance().signal()) {
    if (std::optional<std::string> code = codeOf(kit::Value(*stored))) setCode(*code);
  }
  for (kit::Button* button : buttons_) button->setEnabled(hasCode_);
}

kit::Button* PXSendCodeMaskAlertView::inviteButton(int tag) const {
  for (kit::Button* button : buttons_) {
    if (button->tag() == tag) return button;
  }
  return nullptr;
}

void PXSendCodeMaskAlertView::setCode(const std::string& code) {
  secretCodeLabel_->setText(code);
  hasCode_ = true;
  for (kit::Button* button : buttons_) button->setEnabled(true);
}

void PXSendCodeMaskAlertView::show() {
  window_->makeKeyAndVisible();
  reqeust_ = PXGenericRequest::create("guardian/signal");
  auto weak = weakFactory_.weakPtr();
  fetching_ = true;
  // Safe: the request calls its block itself, so it is alive while the block runs.
  reqeust_->onSuccess = [weak, request = reqeust_.get()](const PXResult& result) {
    PXSendCodeMaskAlertView* self = weak.get();
    if (!self) return;
    self->fetching_ = false;
    // Another person's code must never go out in this person's invitation.
    if (!request->isForSignedInPerson() || !result.value().isDictionary()) return;
    // A reply without a usable code leaves the sheet as it was.
    if (std::optional<std::string> code = codeOf(result.value()["signal"])) self->setCode(*code);
  };
  // A failed request leaves the stored code (or none) on the sheet.
  reqeust_->onError = [weak](int, const std::string&) {
    if (PXSendCodeMaskAlertView* self = weak.get()) self->fetching_ = false;
  };
  reqeust_->doGet();
}

void PXSendCodeMaskAlertView::hide() {
  delegate = nullptr;
  window_->setHidden(true);
}

void PXSendCodeMaskAlertView::buttonClicked(kit::Button& button) {
  button.setBackgroundColor(restingColor(button.tag()));
  if (!hasCode_) return;
  report(button.tag() - 100);
  hide();
}

void PXSendCodeMaskAlertView::report(long index) {
  if (PXSendCodeMaskViewDelegate* d = delegate.get()) {
    d->sendMaskAlertViewClickedButtonAtIndex(*this, index, secretCodeLabel_->text());
  }
}
