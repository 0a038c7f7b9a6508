#include "account/PXAccountForm.h"

#include <cmath>
#include <memory>

#include "core/kit/QKUTF8.h"
#include "kit/gui/Layer.h"
#include "kit/gui/Screen.h"

namespace PXAccountForm {

namespace {

constexpr uint32_t kBorderColor = 0xFFD8D8D8;
constexpr uint32_t kPlaceholderColor = 0xFFCCCCCC;
constexpr uint32_t kAgreementTextColor = 0xFFA1A1A1;
constexpr uint32_t kLinkColor = 0xFF5897D5;

}  // namespace

double formWidth() { return kit::Screen::main().bounds().width / 320 * 270; }

double formLeft() { return (kit::Screen::main().bounds().width - formWidth()) / 2; }

double fieldFontSize() { return kit::Screen::main().scale() == 3 ? 18 : 16; }

kit::View* addFieldBox(kit::View& parent, const kit::Rect& frame) {
  auto box = std::make_unique<kit::View>(frame);
  box->setBackgroundColor(kit::Color::white());
  box->layer()->setBorderWidth(1);
  box->layer()->setBorderColor(kit::Color::fromARGB(kBorderColor));
  box->layer()->setCornerRadius(2);
  return parent.addSubview(std::move(box));
}

kit::TextField* addField(kit::View& box, double width, const std::string& placeholder, double fontSize,
                         kit::KeyboardType keyboard) {
  auto field = std::make_unique<kit::TextField>(kit::Rect{10, 0, width, box.bounds().height});
  field->setFont(kit::Font::system(fontSize));
  field->setTextColor(kit::Color::fromARGB(kFieldTextColor));
  field->setPlaceholder(placeholder);
  field->setPlaceholderColor(kit::Color::fromARGB(kPlaceholderColor));
  field->setTextAlignment(kit::TextAlign::kLeft);
  field->setContentVerticalAlignment(kit::ContentVerticalAlignment::kCenter);
  field->setKeyboardType(keyboard);
  field->setKeyboardAppearance(kit::KeyboardAppearance::kDark);
  field->setReturnKeyType(kit::ReturnKeyType::kDone);
  field->setClearButtonMode(kit::ClearButtonMode::kWhileEditing);
  return box.addSubview(std::move(field));
}

kit::Button* addVerifyButton(kit::View& parent, const kit::Rect& frame) {
  auto button = std::make_unique<kit::Button>(frame);
  button->setBackgroundColor(kit::Color::fromARGB(kGrey));
  button->layer()->setCornerRadius(3);
  button->setTitle(kVerifyTitle, kit::ControlState::kNormal);
  button->setTitleColor(kit::Color::white(), kit::ControlState::kNormal);
  button->titleLabel()->setFont(kit::Font::system(15));
  return parent.addSubview(std::move(button));
}

void updateVerifyButtonText(kit::Button& button, int n) {
  if (n < 0) {
    button.setEnabled(true);
    button.setTitle(kVerifyTitle, kit::ControlState::kNormal);
    button.setBackgroundColor(kit::Color::fromARGB(kGreen));
    return;
  }
  const std::string title = std::to_string(n) + "秒";
  button.setTitle(title, kit::ControlState::kNormal);
  button.setTitle(title, kit::ControlState::kDisabled);
  button.setBackgroundColor(kit::Color::fromARGB(kGrey));
  button.setEnabled(false);
}

void tintVerifyButton(kit::Button& button, bool valid) {
  if (!valid) {
    button.setBackgroundColor(kit::Color::fromARGB(kGrey));
  } else if (button.isEnabled()) {
    button.setBackgroundColor(kit::Color::fromARGB(kGreen));
  }
}

kit::Button* addPictureButton(kit::View& parent, const kit::Rect& frame, const std::string& title, double fontSize,
                              const char* normal, const char* highlighted, const char* disabled) {
  auto button = std::make_unique<kit::Button>(frame);
  const auto picture = [](const char* name) {
    return kit::Image::named(name).resizable(kit::EdgeInsets{15, 20, 15, 20});
  };
  button->setBackgroundImage(picture(normal), kit::ControlState::kNormal);
  button->setBackgroundImage(picture(highlighted), kit::ControlState::kHighlighted);
  if (disabled) button->setBackgroundImage(picture(disabled), kit::ControlState::kDisabled);
  button->setTitle(title, kit::ControlState::kNormal);
  button->setTitleColor(kit::Color::white(), kit::ControlState::kNormal);
  button->titleLabel()->setFont(kit::Font::named("STHeitiSC-Light", fontSize));
  return parent.addSubview(std::move(button));
}

kit::Button* addAgreementLine(kit::View& parent, double top, double width, const std::string& text) {
  auto line = std::make_unique<kit::Label>(kit::Rect{0, top, width, 13});
  line->setText(text);
  line->setTextAlignment(kit::TextAlign::kCenter);
  line->setFont(kit::Font::named("STHeitiSC-Light", 13));
  line->setTextColor(kit::Color::fromARGB(kAgreementTextColor));
  line->setBackgroundColor(kit::Color::clear());
  parent.addSubview(std::move(line));

  auto link = std::make_unique<kit::Button>();
  link->setTitle(kAgreementTitle, kit::ControlState::kNormal);
  link->setTitleColor(kit::Color::fromARGB(kLinkColor), kit::ControlState::kNormal);
  link->titleLabel()->setFont(kit::Font::system(13));
  const double linkWidth = std::ceil(link->sizeThatFits({0, 0}).width);
  link->setFrame({(width - linkWidth) / 2, top + 13, linkWidth, 23});
  link->setName("protocolButton");
  return parent.addSubview(std::move(link));
}

void showLoading(kit::View& view, PXProgressOverlay*& hub) {
  if (!hub) {
    hub = view.addSubview(std::make_unique<PXProgressOverlay>(view, 0, 0, 0, 0, std::vector<kit::View*>{}));
    hub->setLabelText("  加载中  ");
  }
  view.bringSubviewToFront(hub);
  hub->show(true);
}

void hideLoading(PXProgressOverlay* hub) {
  if (hub) hub->hide(true);
}

void setParam(PXParams& params, const std::string& key, const std::optional<std::string>& value) {
  if (value) params.set(key, *value);
}

std::optional<std::string> nonEmpty(const std::string& text) {
  return text.empty() ? std::nullopt : std::optional<std::string>(text);
}

std::optional<std::string> xtokenOf(const kit::Value& data) {
  const kit::Value* token = data.find("xtoken");
  if (!token) return std::nullopt;
  if (token->isString()) return QKTrimmed(token->asString());
  if (token->isNumber()) return token->stringValue();
  return std::nullopt;
}

}  // namespace PXAccountForm
