#include "identity/PXAntiFraudStyle.h"

#include <cmath>
#include <memory>
#include <utility>

#include "core/kit/PXTextMeasure.h"
#include "identity/PXAntiFraudController.h"
#include "identity/PXAntiFraudLookup.h"
#include "kit/base/MainQueue.h"
#include "kit/gui/GestureRecognizer.h"
#include "kit/gui/Image.h"
#include "kit/gui/Screen.h"
#include "kit/gui/TextInput.h"
#include "ui/alerts/PXFastServiceAlertView.h"

namespace PXAntiFraudStyle {

kit::View* setUpScreen(PXBaseViewController& screen, const std::string& name) {
  screen.setUpNavigationBar(PXAntiFraudController::kTitle);
  screen.view()->setBackgroundColor(kit::Color::white());
  screen.view()->setClipsToBounds(true);
  screen.baseView()->setHidden(true);
  auto content = std::make_unique<kit::View>(screen.baseView()->frame());
  content->setBackgroundColor(kit::Color::white());
  content->setClipsToBounds(true);
  content->setName(name);
  return screen.view()->insertSubviewBelow(std::move(content), screen.baseView());
}

kit::Size backgroundImageSize() {
  const double width = kit::Screen::main().bounds().width;
  return {width, width * 338 / 375};
}

kit::Label* addLabel(kit::View& parent, kit::Font font, uint32_t color) {
  auto label = std::make_unique<kit::Label>();
  label->setFont(std::move(font));
  label->setTextColor(kit::Color::fromARGB(color));
  label->setTextAlignment(kit::TextAlign::kCenter);
  return parent.addSubview(std::move(label));
}

kit::TextField* addNumberBox(kit::View& parent, const std::string& name, std::function<void()> changed) {
  auto made = std::make_unique<kit::TextField>();
  made->setName(name);
  made->setPlaceholder(PXAntiFraudController::kPlaceholder);
  made->setFont(kit::Font::system(18));
  made->setTextColor(kit::Color::fromARGB(kTextColor));
  made->setTextAlignment(kit::TextAlign::kCenter);
  made->setKeyboardType(kit::KeyboardType::kPhonePad);
  made->setBackgroundColor(kit::Color::white());
  made->layer()->setBorderWidth(0.5);
  made->layer()->setBorderColor(kit::Color::fromARGB(kBoxBorder));
  kit::TextField* box = parent.addSubview(std::move(made));
  box->shouldChangeCharacters = [](kit::TextField& field, kit::TextRange, const std::string& replacement) {
    if (replacement.empty()) return true;
    // The replaced range is not subtracted: a full box takes only deletions.
    if (kit::utf16Length(field.text()) + kit::utf16Length(PXAntiFraudController::clearNumberString(replacement)) <=
        PXAntiFraudController::kMaxLength) {
      return true;
    }
    PXFastServiceAlertView::show(PXAntiFraudController::kTooLongText);
    return false;
  };
  box->shouldReturn = [](kit::TextField& field) {
    field.resignFirstResponder();
    return false;
  };
  // Safe: the action belongs to the box it edits.
  box->addAction(kit::ControlEvent::kEditingChanged, [box, changed = std::move(changed)](kit::Control&) {
    const std::string cleaned = PXAntiFraudController::clearNumberString(box->text());
    if (cleaned != box->text()) {
      // What was dropped is said, so that nobody looks up a number other than the one typed.
      box->setText(cleaned);
      PXFastServiceAlertView::show(PXAntiFraudController::kOnlyDigitsText);
    }
    changed();
  });
  return box;
}

kit::Button* addSearchButton(kit::View& parent, kit::TextField& box, std::function<void()> search) {
  kit::Button* button = addButton(parent, PXAntiFraudController::kSearchTitle, "invite_btn_green",
                                  "invite_btn_green_selected", kEntryCaps);
  button->setName("searchButton");
  button->setTitleColor(kit::Color::fromARGB(kDisabledTitle), kit::ControlState::kDisabled);
  button->addAction(kit::ControlEvent::kTouchUpInside, [search = std::move(search)](kit::Control&) { search(); });
  // Off while the box is empty, so a tap on it says what it waits for and opens the box.
  auto offTap = std::make_unique<kit::TapGestureRecognizer>([&box](kit::GestureRecognizer&) {
    PXFastServiceAlertView::show(PXAntiFraudController::kPlaceholder);
    box.becomeFirstResponder();
  });
  offTap->shouldBegin = [button](kit::GestureRecognizer&) { return !button->isEnabled(); };
  button->addGestureRecognizer(std::move(offTap));
  return button;
}

void setBackgrounds(kit::Button& button, const char* normal, const char* pressed, kit::EdgeInsets caps) {
  button.setBackgroundImage(kit::Image::named(normal).resizable(caps), kit::ControlState::kNormal);
  button.setBackgroundImage(kit::Image::named(pressed).resizable(caps), kit::ControlState::kHighlighted);
}

VerdictViews addVerdictViews(kit::View& parent, std::string& statusIconName, std::string& liveIconName) {
  VerdictViews v{};
  v.statusIcon = parent.addSubview(std::make_unique<kit::ImageView>(kit::Image::named("anti_fraud_safe")));
  v.statusIcon->setName("statusIcon");
  statusIconName = "anti_fraud_safe";
  v.liveIcon = parent.addSubview(std::make_unique<kit::ImageView>(kit::Image::named("anti_fraud_warn")));
  v.liveIcon->setName("liveIcon");
  liveIconName = "anti_fraud_warn";
  v.liveIcon->setAlpha(0);
  v.phoneNumberLabel = addLabel(parent, kit::Font::boldSystem(24), kTextColor);
  v.phoneNumberLabel->setName("phoneNumberLabel");
  v.phoneTypeLabel = addLabel(parent, kit::Font::system(15), kGreyText);
  v.phoneTypeLabel->setName("phoneTypeLabel");
  v.tagLabel = addLabel(parent, kit::Font::system(13), kNetworkColor);
  v.tagLabel->setName("tagLabel");
  v.tagLabel->layer()->setBorderWidth(1);
  v.tagLabel->layer()->setCornerRadius(3);
  return v;
}

kit::Label* addTipLabel(kit::View& parent) {
  kit::Label* tip = addLabel(parent, kit::Font::system(14), 0xFFFFFFFF);
  tip->setName("tipLabel");
  tip->setNumberOfLines(2);
  tip->layer()->setCornerRadius(5);
  tip->layer()->setMasksToBounds(true);
  tip->setAlpha(0);
  tip->setUserInteractionEnabled(false);
  return tip;
}

kit::Button* addButton(kit::View& parent, const std::string& title, const char* normal, const char* pressed,
                       kit::EdgeInsets caps) {
  auto button = std::make_unique<kit::Button>();
  setBackgrounds(*button, normal, pressed, caps);
  button->setTitle(title, kit::ControlState::kNormal);
  button->setTitleColor(kit::Color::white(), kit::ControlState::kNormal);
  button->titleLabel()->setFont(kit::Font::system(16));
  return parent.addSubview(std::move(button));
}

void setReportLook(kit::Button& button, bool withdraw) {
  setBackgrounds(button, withdraw ? "invite_btn_gray" : "invite_btn_green",
                 withdraw ? "invite_btn_gray_selected" : "invite_btn_green_selected", kResultCaps);
  button.setTitle(withdraw ? PXAntiFraudController::kWithdrawTitle : PXAntiFraudController::kReportTitle,
                  kit::ControlState::kNormal);
  button.setTitleColor(withdraw ? kit::Color::fromARGB(kDarkGrey) : kit::Color::white(), kit::ControlState::kNormal);
}

void setIcon(kit::ImageView& icon, std::string& name, const std::string& picture) {
  if (name == picture) return;
  name = picture;
  icon.setImage(kit::Image::named(picture));
}

const char* verdictPicture(bool official, bool network) {
  return official ? "anti_fraud_official" : network ? "anti_fraud_warn" : "anti_fraud_safe";
}

void setTagColor(kit::Label& tag, uint32_t color) {
  const kit::Color c = kit::Color::fromARGB(color);
  tag.setTextColor(c);
  tag.layer()->setBorderColor(c);
}

double tagWidth(const std::string& text, const kit::Font& font) {
  return std::ceil(sizeWithFontAlt(text, font, {0, 0}).width) + 2 * kTagPadding;
}

double setTagText(kit::Label& tag, const std::string& text) {
  tag.setText(text);
  return tagWidth(text, tag.font());
}

void setSafeLook(kit::ImageView& statusIcon, kit::ImageView& liveIcon, kit::Label& type, kit::Label& tag,
                 double& tagWidth, bool warning) {
  statusIcon.setAlpha(warning ? 0 : 1);
  liveIcon.setAlpha(warning ? 1 : 0);
  type.setText(warning ? PXAntiFraudLookup::kReportedType : PXAntiFraudLookup::kSafeType);
  if (warning) {
    tagWidth = setTagText(tag, PXAntiFraudLookup::networkTag("1"));
    setTagColor(tag, kNetworkColor);
  }
  tag.setHidden(!warning);
}

namespace {

void crossFadeSafeLook(const MarkedPage& page, bool warning) {
  kit::View::animate(
      kCrossFadeDuration,
      [&page, warning] {
        setSafeLook(page.statusIcon, page.liveIcon, page.type, page.tag, page.tagWidth, warning);
        page.layout();
      },
      nullptr);
}

}  // namespace

void markDone(const MarkedPage& page, const std::string& status, bool reported) {
  if (status == PXAntiFraudLookup::kStatusSafe) {
    if (reported) {
      page.buttonMargin = 41;
      setIcon(page.liveIcon, page.liveIconName, "anti_fraud_warn");
    } else {
      page.buttonMargin = 10;
    }
    crossFadeSafeLook(page, reported);
  } else {
    const int count = page.lookup.changeMarkCount(reported ? 1 : -1);
    page.tagWidth = setTagText(page.tag, PXAntiFraudLookup::networkTag(page.lookup.markCount()));
    page.layout();
    if (!reported && count == 0) {
      page.turnSafe();
      setIcon(page.liveIcon, page.liveIconName, "anti_fraud_safe");
      page.buttonMargin = 10;
      crossFadeSafeLook(page, false);
    }
  }
}

void showTip(kit::Label& tip, const std::string& text, std::function<kit::Label*()> currentTip) {
  tip.setBackgroundColor(kit::Color::fromARGB(kTipBackground));
  tip.setText(text);
  tip.setAlpha(1);
  kit::MainQueue::postDelayed(std::chrono::seconds(1), [currentTip = std::move(currentTip), text] {
    kit::Label* label = currentTip();
    // A newer tip keeps its own second.
    if (!label || label->text() != text) return;
    kit::View::animate(kFadeDuration, [label] { label->setAlpha(0); }, nullptr);
  });
}

void nextHalfTurn(int& state, double& angle, kit::ImageView& icon, std::string& iconName) {
  switch (state) {
    case 0:
      state = 1;
      angle = -1;
      setIcon(icon, iconName, "anti_fraud_warn");
      break;
    case 1:
      state = 2;
      angle = 0.000001;
      break;
    case 2:
      state = 3;
      angle = 1;
      setIcon(icon, iconName, "anti_fraud_safe");
      break;
    default:
      state = 0;
      angle = 0.000001;
      break;
  }
}

void slide(kit::View* view, double dy) {
  const kit::Rect frame = view->frame();
  view->setFrame({frame.origin().x, frame.origin().y + dy, frame.size().width, frame.size().height});
}

void fadeInResult(std::initializer_list<kit::View*> views) {
  for (kit::View* v : views) {
    slide(v, kSlide);
    v->setAlpha(0);
  }
  kit::View::animate(
      kFadeDuration,
      [&views] {
        for (kit::View* v : views) {
          slide(v, -kSlide);
          v->setAlpha(1);
        }
      },
      nullptr);
}

}  // namespace PXAntiFraudStyle
