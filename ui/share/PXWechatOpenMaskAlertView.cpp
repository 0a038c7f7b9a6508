#include "ui/share/PXWechatOpenMaskAlertView.h"

#include "kit/gui/Screen.h"
#include "ui/alerts/PXDimmedWindow.h"

namespace {

constexpr double kBoxWidth = 270;
constexpr double kBoxHeight = 415;

}  // namespace

PXWechatOpenMaskAlertView::PXWechatOpenMaskAlertView() { initViews(); }

PXWechatOpenMaskAlertView::~PXWechatOpenMaskAlertView() { delegate = nullptr; }

void PXWechatOpenMaskAlertView::initViews() {
  // Safe: the control belongs to this prompt's window.
  PXDimmedWindow parts = PXDimmedWindow::make(kit::Window::kLevelAlert, kit::Color::fromARGB(0xFFFFFFFF),
                                              [this] { contentControlPressed(); });
  window_ = std::move(parts.window);
  parts.contentControl->setExclusiveTouch(true);
  parts.contentControl->setMultipleTouchEnabled(false);
  backgroundView_ = parts.backgroundView;

  auto picture = std::make_unique<kit::ImageView>(kit::Image::named("setting_wechat_qrcode"));
  picture->setFrame({0, 0, kBoxWidth, kBoxHeight});
  picture->setBackgroundColor(kit::Color::clear());
  qrcodeImageView_ = backgroundView_->addSubview(std::move(picture));

  auto button = std::make_unique<kit::Button>(kit::Rect{57, 360, 156, 35});
  button->setBackgroundColor(kit::Color::clear());
  button->setBackgroundImage(kit::Image::named("invite_btn_green_low").resizable({15, 20, 15, 20}),
                             kit::ControlState::kNormal);
  button->setTitle(kButtonTitle, kit::ControlState::kNormal);
  button->setTitleColor(kit::Color::white(), kit::ControlState::kNormal);
  button->titleLabel()->setFont(kit::Font::system(16));
  // Safe: the button belongs to this prompt's window.
  button->addAction(kit::ControlEvent::kTouchUpInside, [this](kit::Control&) { wechatButtonClicked(); });
  wechatButton_ = backgroundView_->addSubview(std::move(button));
}

void PXWechatOpenMaskAlertView::updateViews() {
  const kit::Rect screen = kit::Screen::main().bounds();
  backgroundView_->setFrame(
      {(screen.width - kBoxWidth) / 2, (screen.height - kBoxHeight) / 2 - 10, kBoxWidth, kBoxHeight});
}

void PXWechatOpenMaskAlertView::show() {
  updateViews();
  window_->setHidden(false);
}

void PXWechatOpenMaskAlertView::hide() {
  delegate = nullptr;
  window_->setHidden(true);
}

void PXWechatOpenMaskAlertView::wechatButtonClicked() {
  kit::WeakPtr<PXWechatOpenMaskAlertViewDelegate> target = delegate;
  // Hidden first: the delegate may drop this prompt when it hears the press.
  hide();
  if (PXWechatOpenMaskAlertViewDelegate* d = target.get()) d->confirm2WechatOpen();
}

void PXWechatOpenMaskAlertView::contentControlPressed() { hide(); }
