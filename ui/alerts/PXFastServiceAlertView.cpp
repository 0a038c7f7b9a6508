#include "ui/alerts/PXFastServiceAlertView.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "kit/base/AppContext.h"
#include "kit/gui/Application.h"
#include "kit/gui/Screen.h"
#include "kit/gui/Text.h"

namespace {

constexpr double kPaddingX = 10;
constexpr double kPaddingY = 8;

size_t characterCount(const std::string& utf8) {
  return static_cast<size_t>(std::count_if(utf8.begin(), utf8.end(), [](char c) {
    return (static_cast<unsigned char>(c) & 0xC0) != 0x80;
  }));
}

kit::TimeDelta secondsDelta(double seconds) {
  return kit::TimeDelta(std::llround(seconds * 1'000'000.0));
}

}  // namespace

PXFastServiceAlertView& PXFastServiceAlertView::sharedInstance() {
  return kit::AppContext::current().singleton<PXFastServiceAlertView>();
}

// The application object is made first, so it outlives this toast's window.
PXFastServiceAlertView::PXFastServiceAlertView() { kit::Application::shared(); }
PXFastServiceAlertView::~PXFastServiceAlertView() = default;

void PXFastServiceAlertView::alertWithNetworkError() { showText("  您的网络不通，请稍后重试！  "); }

void PXFastServiceAlertView::alertWithNetworkTimeoutError() { showText("  加载超时，请稍后重试！  "); }

void PXFastServiceAlertView::alertWithCustomizeString(const std::string& text) { showText("  " + text + "  "); }

void PXFastServiceAlertView::showInTurn(const std::string& text) {
  const std::string shown = "  " + text + "  ";
  if (!showing_ || visibleText() == shown) {
    showText(shown);
    return;
  }
  if (std::find(inTurn_.begin(), inTurn_.end(), shown) == inTurn_.end()) inTurn_.push_back(shown);
}

void PXFastServiceAlertView::showWhile(const std::string& text, std::function<bool()> holds) {
  if (!holds || !holds()) return;
  const std::string shown = "  " + text + "  ";
  auto it = std::find_if(held_.begin(), held_.end(), [&](const auto& held) { return held.first == shown; });
  if (it == held_.end()) {
    held_.emplace_back(shown, std::move(holds));
  } else {
    it->second = std::move(holds);
  }
  showInTurn(text);
}

void PXFastServiceAlertView::withdraw(const std::string& text) {
  const std::string shown = "  " + text + "  ";
  std::erase_if(held_, [&](const auto& held) { return held.first == shown; });
  std::erase(inTurn_, shown);
  if (visibleText() == shown) {
    displayTimer_.stop();
    displayEnded();
  }
}

double PXFastServiceAlertView::displayDuration(const std::string& shownText) {
  const double byLength = std::min(0.5 + 0.06 * static_cast<double>(characterCount(shownText)), 5.0);
  return std::max(byLength, kShortestDisplay);
}

std::string PXFastServiceAlertView::visibleText() const { return showing_ && label_ ? label_->text() : ""; }

void PXFastServiceAlertView::showText(const std::string& text) {
  const kit::Rect screen = kit::Screen::main().bounds();
  if (!window_) {
    window_ = std::make_unique<kit::Window>(screen);
    window_->setWindowLevel(kit::Window::kLevelAlert + 2);
    window_->setBackgroundColor(kit::Color::clear());
    window_->setOpaque(false);
    // The application under a toast stays usable.
    window_->setUserInteractionEnabled(false);
    window_->setName("toastWindow");
    auto box = std::make_unique<kit::View>();
    box->layer()->setCornerRadius(5);
    box->setClipsToBounds(true);
    auto label = std::make_unique<kit::Label>();
    label->setBackgroundColor(kit::Color::clear());
    label->setTextAlignment(kit::TextAlign::kCenter);
    // A text wider than the window goes on as many lines as it needs, within it.
    label->setNumberOfLines(0);
    label->setLineBreakMode(kit::LineBreakMode::kWordWrap);
    box_ = window_->addSubview(std::move(box));
    label_ = box_->addSubview(std::move(label));
  }
  // The look is set again for every toast.
  box_->setBackgroundColor(kit::Color::fromARGB(0x88000000));
  label_->setTextColor(kit::Color::white());
  label_->setFont(kit::Font::system(14));
  label_->setText(text);

  const kit::Size textSize = label_->sizeThatFits({screen.width - 4 * kPaddingX, 0});
  const kit::Size boxSize{textSize.width + 2 * kPaddingX, textSize.height + 2 * kPaddingY};
  const kit::Point centre{screen.width / 2, screen.height / 2 + screen.height * 0.25};
  box_->setFrame({centre.x - boxSize.width / 2, centre.y - boxSize.height / 2, boxSize.width, boxSize.height});
  label_->setFrame({kPaddingX, kPaddingY, textSize.width, textSize.height});

  fadeTimer_.stop();
  box_->layer()->removeAllAnimations();
  box_->setAlpha(1);
  window_->setHidden(false);
  showing_ = true;
  // Safe: the timers are members of this toast.
  displayTimer_.start(secondsDelta(displayDuration(text)), [this] { displayEnded(); });
}

void PXFastServiceAlertView::displayEnded() {
  // A held text comes back in turn while its condition holds: after the
  // others waiting, or at once (its time again) when none waits.
  for (auto it = held_.begin(); it != held_.end();) {
    if (!it->second()) {
      std::erase(inTurn_, it->first);
      it = held_.erase(it);
      continue;
    }
    if (std::find(inTurn_.begin(), inTurn_.end(), it->first) == inTurn_.end()) inTurn_.push_back(it->first);
    ++it;
  }
  if (inTurn_.empty()) {
    fadeOut();
    return;
  }
  const std::string next = std::move(inTurn_.front());
  inTurn_.pop_front();
  showText(next);
}

void PXFastServiceAlertView::fadeOut() {
  showing_ = false;
  kit::View::animate(kFadeDuration, [this] { box_->setAlpha(0); });
  // Safe: the timer is a member of this toast.
  fadeTimer_.start(secondsDelta(kFadeDuration), [this] { window_->setHidden(true); });
}
