#include "ui/intro/PXGuideViewController.h"

#include <cmath>

#include "kit/base/Log.h"
#include "kit/gui/Animation.h"
#include "kit/gui/Button.h"
#include "kit/gui/Controls.h"
#include "kit/gui/ImageLibrary.h"
#include "kit/gui/ImageView.h"
#include "kit/gui/Label.h"
#include "kit/gui/NavigationController.h"
#include "kit/gui/Screen.h"
#include "kit/gui/Text.h"
#include "ui/intro/PXGuideAnimations.h"
#include "ui/intro/PXGuideViewDelegate.h"
#include "ui/intro/PXGuideViewNoAnimationCell.h"

namespace {

constexpr uint32_t kBackgroundColor = 0xFF35C284;
constexpr uint32_t kStartButtonColor = 0xFFF9AE3E;
constexpr char kCellIdentifier[] = "guideCellIdentifier";

kit::Image picture(const char* name) { return kit::ImageLibrary::shared().named(name); }
kit::Rect screenBounds() { return kit::Screen::main().bounds(); }

}  // namespace

PXGuideViewController::PXGuideViewController() = default;

PXGuideViewController::~PXGuideViewController() = default;

void PXGuideViewController::viewDidLoad() {
  PXBaseViewController::viewDidLoad();
  const kit::Rect screen = screenBounds();
  const double W = screen.width;
  const double H = screen.height;
  kit::View* root = view();
  root->setBackgroundColor(kit::Color::fromARGB(kBackgroundColor));
  const double b = PXGuideViewNoAnimationCell::pictureBox().height;

  auto strip = std::make_unique<kit::ImageView>(picture("guide_bg"));
  strip->setFrame({0, (H - b) / 2 - 54, 320, 22});
  strip->setBackgroundColor(kit::Color::clear());
  cloudImageView_ = root->addSubview(std::move(strip));

  auto grid = std::make_unique<kit::CollectionView>(root->bounds());
  grid->setScrollDirection(kit::CollectionView::ScrollDirection::kHorizontal);
  grid->setMinimumLineSpacing(0);
  grid->setMinimumInteritemSpacing(0);
  grid->setBackgroundColor(kit::Color::clear());
  grid->setPagingEnabled(true);
  grid->setShowsHorizontalScrollIndicator(false);
  grid->setAutoresizingMask(kit::kFlexibleWidth | kit::kFlexibleHeight);
  grid->setItemSize(grid->bounds().size());
  grid->setDataSource(this);
  grid->setCollectionDelegate(this);
  gridView_ = root->addSubview(std::move(grid));

  const double gap = H > 480 ? 30 : 15;
  auto dots = std::make_unique<kit::PageControl>();
  dots->setFrame({0, b + (H - b) / 2 + gap, root->bounds().width, 8});
  dots->setAutoresizingMask(kit::kFlexibleTopMargin);
  dots->setUserInteractionEnabled(false);
  dots->setBackgroundColor(kit::Color::clear());
  dots->setNumberOfPages(4);
  dots->setCurrentPage(0);
  dots->setDotImages(picture("guide_dot_normal"), picture("guide_dot_indicator"));
  pageControl_ = root->addSubview(std::move(dots));

  if (isFromSetting) {
    auto cancel = std::make_unique<kit::Button>(kit::Rect{W - 55, 20, 40, 40});
    cancel->setBackgroundColor(kit::Color::clear());
    cancel->setImage(picture("guide_button_cancel"), kit::ControlState::kNormal);
    cancel->setImage(picture("guide_button_cancel"), kit::ControlState::kHighlighted);
    // Safe: the button belongs to this screen's view tree.
    cancel->addAction(kit::ControlEvent::kTouchUpInside, [this](kit::Control&) { cancelButtonClicked(); });
    cancelButton_ = root->addSubview(std::move(cancel));
  }
}

void PXGuideViewController::viewDidAppear(bool animated) {
  PXBaseViewController::viewDidAppear(animated);
  setCurrentPage(0);
}

void PXGuideViewController::viewWillDisappear(bool animated) {
  PXBaseViewController::viewWillDisappear(animated);
  // Off the screen for good; kept until the screen goes, as a scroll may still be reported.
  if (gridView_ && gridView_->superview()) removedGridView_ = gridView_->removeFromSuperview();
  if (pageControl_ && pageControl_->superview()) removedPageControl_ = pageControl_->removeFromSuperview();
}

void PXGuideViewController::scrollViewDidScroll(kit::ScrollView& scrollView) {
  const double x = scrollView.contentOffset().x;
  const double f = scrollView.frame().width;
  if (f <= 0) return;
  const double page = std::floor((x - f / 2) / f) + 1;
  setCurrentPage(page > 0 ? static_cast<uint64_t>(page) : 0);
  pageControl_->setCurrentPage(static_cast<int>(currentPage_));
}

int PXGuideViewController::numberOfItems(kit::CollectionView&, int) { return 4; }

std::unique_ptr<kit::CollectionViewCell> PXGuideViewController::cellForItem(kit::CollectionView& view,
                                                                           kit::IndexPath indexPath) {
  std::unique_ptr<kit::CollectionViewCell> reused = view.dequeueReusableCell(kCellIdentifier);
  std::unique_ptr<PXGuideViewNoAnimationCell> cell(dynamic_cast<PXGuideViewNoAnimationCell*>(reused.get()));
  if (cell) {
    reused.release();
  } else {
    cell = std::make_unique<PXGuideViewNoAnimationCell>(kCellIdentifier);
  }
  cell->setImageWithIndex(indexPath.row);
  return cell;
}

void PXGuideViewController::setCurrentPage(uint64_t page) {
  KIT_LOG(kDebug) << static_cast<int>(currentPage_) << " - " << static_cast<int>(page);
  if (page == currentPage_) return;
  reverseCellAnimationsAtIndexPath({0, static_cast<int>(currentPage_)});
  currentPage_ = page;
  startCellAnimationsAtIndexPath({0, static_cast<int>(page)});
}

void PXGuideViewController::startCellAnimationsAtIndexPath(kit::IndexPath indexPath) {
  if (indexPath.row == 3) startButtonAppear();
}

void PXGuideViewController::reverseCellAnimationsAtIndexPath(kit::IndexPath indexPath) {
  if (indexPath.row == 3) hideButtonAppear();
}

double PXGuideViewController::startButtonHeight() const { return screenBounds().height > 480 ? 55 : 45; }

void PXGuideViewController::createStartButton() {
  if (startButton_) return;
  const double W = screenBounds().width;
  const double H = screenBounds().height;
  const double h = startButtonHeight();
  auto button = std::make_unique<kit::Button>(kit::Rect{0, H, W, h});
  button->setBackgroundColor(kit::Color::fromARGB(kStartButtonColor));
  // Safe: the button belongs to this screen's view tree.
  button->addAction(kit::ControlEvent::kTouchUpInside, [this](kit::Control&) { startButtonClicked(); });
  startButton_ = view()->addSubview(std::move(button));

  const kit::Font font = kit::Font::named("STHeitiSC-Light", 18);
  const std::string text = "开启使用";
  const double t = kit::TextMeasure::boundingSize(text, font, {200, 20}).width;
  auto label = std::make_unique<kit::Label>(kit::Rect{(W - t - 24) / 2, 0, t, h});
  label->setBackgroundColor(kit::Color::clear());
  label->setTextColor(kit::Color::white());
  label->setFont(font);
  label->setText(text);
  kit::Label* rawLabel = startButton_->addSubview(std::move(label));

  const double a = H > 480 ? 20 : 15;
  auto normal = std::make_unique<kit::ImageView>(picture("guide_start_arrow"));
  normal->setFrame({rawLabel->frame().maxX() + 8, a, 9, 16});
  normal->setBackgroundColor(kit::Color::clear());
  arrowNormal_ = startButton_->addSubview(std::move(normal));
  auto opacity = std::make_unique<kit::ImageView>(picture("guide_start_arrow"));
  opacity->setFrame({arrowNormal_->frame().maxX() - 2, a, 9, 16});
  opacity->setBackgroundColor(kit::Color::clear());
  opacity->setAlpha(0.6f);
  arrowOpacity_ = startButton_->addSubview(std::move(opacity));
}

void PXGuideViewController::startButtonAppear() {
  createStartButton();
  slideStartButton(/*in=*/true, 0.3, &PXGuideViewController::arrowAnimationStep1);
}

void PXGuideViewController::hideButtonAppear() {
  if (!startButton_) return;
  slideStartButton(/*in=*/false, 0.5, &PXGuideViewController::stopArrows);
}

void PXGuideViewController::stopArrows() {
  arrowNormal_->layer()->removeAllAnimations();
  arrowOpacity_->layer()->removeAllAnimations();
}

void PXGuideViewController::slideStartButton(bool in, double duration, void (PXGuideViewController::*then)()) {
  const double W = screenBounds().width;
  const double H = screenBounds().height;
  const double h = startButtonHeight();
  const kit::Point shown{W / 2, H - h / 2};
  const kit::Point hidden{W / 2, H + h / 2};
  auto slide = PXGuideAnimations::basic("position", in ? hidden : shown, in ? shown : hidden, duration,
                                        kit::TimingFunction::kEaseOut);
  kit::WeakPtr<PXGuideViewController> weak = weakFactory_.weakPtr();
  slide->onStop = [weak, then](kit::Animation&, bool) {
    if (PXGuideViewController* self = weak.get()) (self->*then)();
  };
  // The button rests where the slide ends, so it stays on the screen and takes taps.
  startButton_->setCenter(in ? shown : hidden);
  startButton_->layer()->addAnimation(std::move(slide), "");
}

void PXGuideViewController::pulse(kit::ImageView* arrow, double from, double to,
                                  void (PXGuideViewController::*next)()) {
  auto fade = PXGuideAnimations::basic("opacity", from, to, 0.3, kit::TimingFunction::kLinear);
  kit::WeakPtr<PXGuideViewController> weak = weakFactory_.weakPtr();
  fade->onStop = [weak, next](kit::Animation&, bool finished) {
    if (finished && weak) ((*weak.get()).*next)();
  };
  arrow->layer()->addAnimation(std::move(fade), "");
}

void PXGuideViewController::arrowAnimationStep1() {
  pulse(arrowOpacity_, 0.6, 1.0, &PXGuideViewController::arrowStep1b);
}

void PXGuideViewController::arrowStep1b() { pulse(arrowNormal_, 1.0, 0.6, &PXGuideViewController::arrowAnimationStep2); }

void PXGuideViewController::arrowAnimationStep2() {
  pulse(arrowOpacity_, 1.0, 0.6, &PXGuideViewController::arrowStep2b);
}

void PXGuideViewController::arrowStep2b() { pulse(arrowNormal_, 0.6, 1.0, &PXGuideViewController::arrowAnimationStep1); }

void PXGuideViewController::startButtonClicked() {
  if (PXGuideViewDelegate* d = delegate.get()) d->loadingGuideViewComplete();
}

void PXGuideViewController::cancelButtonClicked() {
  if (kit::NavigationController* navigation = navigationController()) navigation->popViewController(true);
}
