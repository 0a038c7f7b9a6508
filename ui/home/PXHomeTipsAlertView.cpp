#include "ui/home/PXHomeTipsAlertView.h"

#include "kit/gui/ImageView.h"
#include "kit/gui/Screen.h"
#include "ui/alerts/PXDimmedWindow.h"

PXHomeTipsAlertView::PXHomeTipsAlertView() { initViews(); }

PXHomeTipsAlertView::~PXHomeTipsAlertView() { delegate = nullptr; }

void PXHomeTipsAlertView::initViews() {
  const kit::Rect screen = kit::Screen::main().bounds();
  // Safe: the control belongs to this overlay's window.
  PXDimmedWindow parts = PXDimmedWindow::make(kit::Window::kLevelAlert + 2, kit::Color::fromARGB(0xFFF7F7F7),
                                              [this] { contentControlPressed(); });
  window_ = std::move(parts.window);
  backgroundView_ = parts.backgroundView;

  const kit::Image picture = kit::Image::named("home_tips_alert");
  const double w = picture.size().width;
  const double h = picture.size().height;
  auto imageView = std::make_unique<kit::ImageView>(picture);
  imageView->setFrame({(kPanelWidth - w) / 2, 0, w, h});
  imageView->setBackgroundColor(kit::Color::clear());
  backgroundView_->addSubview(std::move(imageView));

  auto line = std::make_unique<kit::View>(kit::Rect{0, h, kPanelWidth, 1 / kit::Screen::main().scale()});
  line->setBackgroundColor(kit::Color::fromARGB(0xFFD7D7D7));
  backgroundView_->addSubview(std::move(line));

  auto button = std::make_unique<kit::Button>(kit::Rect{0, h, kPanelWidth, kButtonHeight});
  button->setBackgroundColor(kit::Color::clear());
  button->setTitle(kConfirmTitle, kit::ControlState::kNormal);
  button->setTitleColor(kit::Color::fromARGB(0xFF5897D5), kit::ControlState::kNormal);
  button->titleLabel()->setFont(kit::Font::named("STHeitiSC-Light", 18));
  // Safe: the button belongs to this overlay's window.
  button->addAction(kit::ControlEvent::kTouchUpInside, [this](kit::Control&) { confirmButtonClicked(); });
  confirmButton_ = backgroundView_->addSubview(std::move(button));

  backgroundView_->setFrame({(screen.width - kPanelWidth) / 2, (screen.height - (h + kButtonHeight)) / 2,
                             kPanelWidth, h + kButtonHeight});
}

void PXHomeTipsAlertView::show() { window_->setHidden(false); }

void PXHomeTipsAlertView::hide() {
  delegate = nullptr;
  window_->setHidden(true);
}

void PXHomeTipsAlertView::confirmButtonClicked() {
  if (PXHomeTipsAlertViewDelegate* target = delegate.get()) target->confirmButtonClicked();
  hide();
}
