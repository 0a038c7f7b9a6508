#include "ui/guide/PXLaunchGuideRootController.h"

#include "kit/base/MainQueue.h"
#include "kit/gui/Screen.h"
#include "ui/guide/PXLaunchGuidePageController.h"

namespace {
constexpr uint32_t kFirstPageColor = 0xFF39ACB0;
constexpr uint32_t kLastPageColor = 0xFF4DD67D;
constexpr double kPadInset = 40;
}  // namespace

PXLaunchGuideRootController::PXLaunchGuideRootController() = default;
PXLaunchGuideRootController::~PXLaunchGuideRootController() = default;

PXLaunchGuideModelController& PXLaunchGuideRootController::modelController() {
  if (!modelController_) modelController_ = std::make_unique<PXLaunchGuideModelController>();
  return *modelController_;
}

void PXLaunchGuideRootController::loadView() {
  const kit::Rect screen = kit::Screen::main().bounds();
  auto root = std::make_unique<kit::View>(screen);
  root->setBackgroundColor(kit::Color::fromARGB(kFirstPageColor));
  kit::Rect pages = screen;
  if (kit::Screen::main().isPad()) {
    pages = {kPadInset, kPadInset, screen.width - 2 * kPadInset, screen.height - 2 * kPadInset};
  }
  pageContainer_ = root->addSubview(std::make_unique<kit::View>(pages));
  pageContainer_->setName("pageContainer");
  pageControl_ = root->addSubview(std::make_unique<kit::PageControl>());
  pageControl_->setNumberOfPages(4);
  pageControl_->setFrame({0, screen.height - 40, screen.width, 20});
  pageControl_->setUserInteractionEnabled(false);
  // Safe: the recognizer belongs to this screen's root view.
  root->addGestureRecognizer(std::make_unique<kit::PanGestureRecognizer>([this](kit::GestureRecognizer& pan) {
    if (pan.state() == kit::GestureRecognizer::State::kEnded) swipe(pan.translation().x);
    if (pan.state() == kit::GestureRecognizer::State::kCancelled) swipe(0);
  }));
  setView(std::move(root));
}

void PXLaunchGuideRootController::viewDidLoad() {
  modelController().rootController = this;
  showPage(modelController().viewControllerAtIndex(0));
}

void PXLaunchGuideRootController::swipe(double translationX) {
  std::unique_ptr<PXLaunchGuidePageController> next;
  if (currentPage_ && translationX <= -kTurnDistance) {
    next = modelController().viewControllerAfterViewController(*currentPage_);
  } else if (currentPage_ && translationX >= kTurnDistance) {
    next = modelController().viewControllerBeforeViewController(*currentPage_);
  }
  const bool completed = next != nullptr;
  if (next) showPage(std::move(next));
  pageViewControllerDidFinishAnimating(completed);
}

void PXLaunchGuideRootController::pageViewControllerDidFinishAnimating(bool /*completed*/) {
  if (!currentPage_) return;
  const size_t index = modelController().indexOfViewController(*currentPage_);
  if (index == 3) view()->setBackgroundColor(kit::Color::fromARGB(kLastPageColor));
  if (index == 0) view()->setBackgroundColor(kit::Color::fromARGB(kFirstPageColor));
  if (index != PXLaunchGuideModelController::kNotFound) pageControl_->setCurrentPage(static_cast<int>(index));
}

void PXLaunchGuideRootController::showPage(std::unique_ptr<PXLaunchGuidePageController> page) {
  if (!page) return;
  const bool visible = isVisible();
  if (currentPage_) {
    PXLaunchGuidePageController* old = currentPage_;
    if (visible) old->beginAppearanceTransition(false, false);
    old->detachView();
    if (visible) old->endAppearanceTransition();
    // After the current event: the old page may be the one whose gesture is running.
    kit::MainQueue::deleteSoon(old->removeFromParentViewController());
  }
  PXLaunchGuidePageController* shown = addChildViewController(std::move(page));
  shown->view()->setFrame(pageContainer_->bounds());
  if (visible) shown->beginAppearanceTransition(true, false);
  shown->attachView(pageContainer_, pageContainer_->subviews().size());
  if (visible) shown->endAppearanceTransition();
  currentPage_ = shown;
}
