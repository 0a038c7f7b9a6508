#include "ui/share/PXSettingShareAlertView.h"

#include "core/social/PXTencentOpenHandle.h"
#include "core/social/PXWechatOpenHandle.h"
#include "core/social/PXWeiboOpenHandle.h"
#include "kit/gui/Label.h"
#include "kit/gui/Screen.h"
#include "ui/alerts/PXDimmedWindow.h"

namespace {

constexpr double kFirstRowY = 52;
constexpr double kSecondRowY = 153;
constexpr double kLeftX = 45;
constexpr double kRightX = 155;
constexpr double kButtonSide = 50;

}  // namespace

PXSettingShareAlertView::PXSettingShareAlertView() { initViews(); }

PXSettingShareAlertView::~PXSettingShareAlertView() { delegate = nullptr; }

void PXSettingShareAlertView::initViews() {
  const kit::Rect screen = kit::Screen::main().bounds();
  // Safe: the control belongs to this sheet's window.
  PXDimmedWindow parts = PXDimmedWindow::make(kit::Window::kLevelAlert + 2, kit::Color::fromARGB(0xFFF7F7F7),
                                              [this] { contentControlPressed(); });
  window_ = std::move(parts.window);
  parts.contentControl->setExclusiveTouch(true);
  parts.contentControl->setMultipleTouchEnabled(false);
  backgroundView_ = parts.backgroundView;

  auto title = std::make_unique<kit::Label>(kit::Rect{0, 15, kPanelWidth, 17});
  title->setBackgroundColor(kit::Color::clear());
  title->setTextColor(kit::Color::fromARGB(0xFF5C5C5E));
  title->setFont(kit::Font::named("STHeitiSC-Light", 17));
  title->setTextAlignment(kit::TextAlign::kCenter);
  title->setText(kTitle);
  backgroundView_->addSubview(std::move(title));
  const double pixel = 1 / kit::Screen::main().scale();
  for (const kit::Rect& frame : {kit::Rect{15, 24, 63, pixel}, kit::Rect{170, 24, 67, pixel}}) {
    auto line = std::make_unique<kit::View>(frame);
    line->setBackgroundColor(kit::Color::fromARGB(0xFFD7D7D7));
    backgroundView_->addSubview(std::move(line));
  }

  // Asked once, in this order.
  const bool wechat = PXWechatOpenHandle::sharedInstance().isWechatAvaliable();
  const bool qq = PXTencentOpenHandle::sharedInstance().isQQAvaliable();
  const bool weibo = PXWeiboOpenHandle::sharedInstance().isWeiboAvaliable();
  double rowY = kFirstRowY;
  if (wechat) {
    addTarget(kTagWechatFriend, "setting_share_wechat_friend", "微信", kLeftX, rowY);
    addTarget(kTagWechatMoments, "setting_share_wechat", "朋友圈", kRightX, rowY);
    rowY = kSecondRowY;
  }
  if (qq) addTarget(kTagQQ, "setting_share_qq", "QQ", kLeftX, rowY);
  if (weibo) addTarget(kTagWeibo, "setting_share_weibo", "微博", qq ? kRightX : kLeftX, rowY);

  const double height = rowY + 101;
  backgroundView_->setFrame({(screen.width - kPanelWidth) / 2, (screen.height - height) / 2 - 50, kPanelWidth, height});
}

void PXSettingShareAlertView::addTarget(int tag, const char* image, const char* title, double x, double y) {
  auto button = std::make_unique<kit::Button>(kit::Rect{x, y, kButtonSide, kButtonSide});
  button->setTag(tag);
  button->setBackgroundColor(kit::Color::clear());
  button->setImage(kit::Image::named(image), kit::ControlState::kNormal);
  // Safe: the button belongs to this sheet's window.
  button->addAction(kit::ControlEvent::kTouchUpInside,
                    [this](kit::Control& sender) { shareButtonClicked(static_cast<kit::Button&>(sender)); });
  backgroundView_->addSubview(std::move(button));

  auto label = std::make_unique<kit::Label>(kit::Rect{x, y + 56, kButtonSide, 15});
  label->setBackgroundColor(kit::Color::clear());
  label->setTextColor(kit::Color::fromARGB(0xFFA1A1A1));
  label->setTextAlignment(kit::TextAlign::kCenter);
  label->setFont(tag == kTagQQ ? kit::Font::named("HelveticaNeue", 15) : kit::Font::named("STHeitiSC-Light", 15));
  label->setText(title);
  backgroundView_->addSubview(std::move(label));
}

void PXSettingShareAlertView::show() { window_->setHidden(false); }

void PXSettingShareAlertView::hide() {
  delegate = nullptr;
  window_->setHidden(true);
}

void PXSettingShareAlertView::shareButtonClicked(kit::Button& button) {
  kit::WeakPtr<PXSettingShareAlertViewDelegate> target = delegate;
  const auto type = static_cast<unsigned>(button.tag() - 100);
  // Hidden first: the delegate may drop this sheet when it hears the choice.
  hide();
  if (PXSettingShareAlertViewDelegate* d = target.get()) d->shareWithType(type);
}

void PXSettingShareAlertView::contentControlPressed() { hide(); }
