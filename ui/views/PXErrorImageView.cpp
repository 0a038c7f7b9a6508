#include "ui/views/PXErrorImageView.h"

#include "kit/gui/Screen.h"

namespace {

kit::Image buttonBackground(const char* name) {
  return kit::Image::named(name).resizable(kit::EdgeInsets{17, 20, 17, 20});
}

}  // namespace

PXErrorImageView::PXErrorImageView(const kit::Rect& frame) : kit::View(frame) {
  setBackgroundColor(kit::Color::white());
  setClipsToBounds(true);
  setName("dataErrorView");

  auto background = std::make_unique<kit::ImageView>(kit::Image::named("anti_fraud_bg"));
  background->setBackgroundColor(kit::Color::clear());
  background->setHidden(true);
  background->setName("backgroundImageView");
  backgroundImageView_ = addSubview(std::move(background));

  auto picture = std::make_unique<kit::ImageView>();
  picture->setBackgroundColor(kit::Color::clear());
  picture->setName("imageView");
  imageView_ = addSubview(std::move(picture));

  auto title = std::make_unique<kit::Label>();
  title->setBackgroundColor(kit::Color::clear());
  title->setTextColor(kit::Color::fromARGB(0xFF5C5C5E));
  title->setFont(kit::Font::system(16));
  title->setTextAlignment(kit::TextAlign::kCenter);
  title->setName("titleLabel");
  titleLabel_ = addSubview(std::move(title));

  auto content = std::make_unique<kit::Label>();
  content->setBackgroundColor(kit::Color::clear());
  content->setTextColor(kit::Color::fromARGB(0xFF9D9D9D));
  content->setFont(kit::Font::system(14));
  content->setTextAlignment(kit::TextAlign::kCenter);
  content->setName("contentLabel");
  contentLabel_ = addSubview(std::move(content));

  auto button = std::make_unique<kit::Button>();
  button->setBackgroundColor(kit::Color::clear());
  // The font before the title: the title is sized when it is set.
  button->titleLabel()->setFont(kit::Font::named("STHeitiSC-Light", 16));
  button->setTitle(kReloadTitle, kit::ControlState::kNormal);
  button->setTitleColor(kit::Color::fromARGB(0xFF5C5C5E), kit::ControlState::kNormal);
  button->setBackgroundImage(buttonBackground("white_btn_bg"), kit::ControlState::kNormal);
  button->setBackgroundImage(buttonBackground("white_btn_bg_selected"), kit::ControlState::kHighlighted);
  button->setName("button");
  // Safe: the button belongs to this page.
  button->addAction(kit::ControlEvent::kTouchUpInside, [this](kit::Control&) { buttonClicked(); });
  button_ = addSubview(std::move(button));
}

PXErrorImageView::~PXErrorImageView() { delegate.reset(); }

void PXErrorImageView::setImage(kit::Image image) {
  if (image.isSameObject(image_)) return;
  image_ = std::move(image);
  imageView_->setImage(image_);
  setNeedsLayout();
  layoutIfNeeded();
}

void PXErrorImageView::setTitleString(std::string text) {
  if (text == titleString_) return;
  titleString_ = std::move(text);
  titleLabel_->setText(titleString_);
  setNeedsLayout();
  layoutIfNeeded();
}

void PXErrorImageView::setContentString(std::string text) {
  if (contentString_ == text) return;
  contentString_ = std::move(text);
  contentLabel_->setText(*contentString_);
  setNeedsLayout();
  layoutIfNeeded();
}

void PXErrorImageView::buttonClicked() {
  if (PXErrorImageViewDelegate* d = delegate.get()) d->PXErrorImageViewDidSelectBtn(*this, nullptr);
}

void PXErrorImageView::layoutSubviews() {
  ++layoutCount_;
  const double H = bounds().height;
  const double Wv = bounds().width;
  const double SW = kit::Screen::main().bounds().width;
  const kit::Size p = image_.size();
  backgroundImageView_->setFrame({0, 0, SW, SW * 338 / 375});
  const double y0 = (H - 167) / 2 - 50;
  imageView_->setFrame({(Wv - p.width) / 2, y0, p.width, p.height});
  const double y1 = y0 + p.height + 20;
  titleLabel_->setFrame({0, y1, SW, 17});
  contentLabel_->setFrame({0, y1 + 27, SW, 15});
  const bool emptyContent = contentString_ && contentString_->empty();
  button_->setFrame({(SW - 150) / 2, emptyContent ? y1 + 27 : y1 + 27 + 35, 150, 35});
}
