#include "ui/guide/PXLaunchGuideRootController.h"

#include <vector>

#include "kit/base/MainQueue.h"
#include "kit/gui/Screen.h"
#include "ui/guide/PXLaunchGuidePageController.h"

namespace {
constexpr uint32_t kFirstPageColor = 0xFF39ACB0;
constexpr uint32_t kLastPageColor = 0xFF4DD67D;
constexpr double kPadInset = 40;
// The dots sit on the page's card: dark on the three pale cards, white on
// the last page's red one.
constexpr uint32_t kDarkDotColor = 0x8C000000;
constexpr uint32_t kDarkPageDotColor = 0x33000000;
constexpr uint32_t kLightDotColor = 0xFFFFFFFF;
constexpr uint32_t kLightPageDotColor = 0x66FFFFFF;
}  // namespace

PXLaunchGuideRootController::PXLaunchGuideRootController() = default;

PXLaunchGuideRootController::~PXLaunchGuideRootController() {
  // The book holds plain pointers to the pages, which are children here.
  if (pageViewController_) pageViewController_->clear();
}

PXLaunchGuideModelController& PXLaunchGuideRootController::modelController() {
  if (!modelController_) modelController_ = std::make_unique<PXLaunchGuideModelController>();
  return *modelController_;
}

PXLaunchGuidePageController* PXLaunchGuideRootController::currentPage() const {
  if (!pageViewController_) return nullptr;
  return dynamic_cast<PXLaunchGuidePageController*>(pageViewController_->currentViewController());
}

void PXLaunchGuideRootController::loadView() {
  const kit::Rect screen = kit::Screen::main().bounds();
  auto root = std::make_unique<kit::View>(screen);
  root->setBackgroundColor(kit::Color::fromARGB(kFirstPageColor));
  setView(std::move(root));
}

void PXLaunchGuideRootController::viewDidLoad() {
  const kit::Rect screen = view()->bounds();
  kit::Rect pages = screen;
  if (kit::Screen::main().isPad()) {
    pages = {kPadInset, kPadInset, screen.width - 2 * kPadInset, screen.height - 2 * kPadInset};
  }
  pageViewController_ = addChildViewController(kit::ViewController::create<kit::PageViewController>());
  pageViewController_->delegate = this;
  pageViewController_->view()->setFrame(pages);
  pageViewController_->view()->setName("pageContainer");
  pageViewController_->attachView(view(), view()->subviews().size());
  pageViewController_->didMoveToParentViewController(this);

  // Above the pages.
  pageControl_ = view()->addSubview(std::make_unique<kit::PageControl>());
  pageControl_->setNumberOfPages(4);
  pageControl_->setFrame({0, screen.height - 20, screen.width, 20});
  pageControl_->setUserInteractionEnabled(false);

  modelController().rootController = this;
  pageViewController_->setViewController(keep(modelController().viewControllerAtIndex(0)),
                                         kit::PageDirection::kForward, /*animated=*/false);
  pageViewController_->dataSource = this;
  updatePageControl();
}

kit::ViewController* PXLaunchGuideRootController::keep(std::unique_ptr<PXLaunchGuidePageController> page) {
  if (!page) return nullptr;
  page->view()->setFrame(pageViewController_->view()->bounds());
  return addChildViewController(std::move(page));
}

kit::ViewController* PXLaunchGuideRootController::viewControllerBefore(kit::PageViewController& /*pager*/,
                                                                       kit::ViewController& page) {
  auto* shown = dynamic_cast<PXLaunchGuidePageController*>(&page);
  return shown ? keep(modelController().viewControllerBeforeViewController(*shown)) : nullptr;
}

kit::ViewController* PXLaunchGuideRootController::viewControllerAfter(kit::PageViewController& /*pager*/,
                                                                      kit::ViewController& page) {
  auto* shown = dynamic_cast<PXLaunchGuidePageController*>(&page);
  return shown ? keep(modelController().viewControllerAfterViewController(*shown)) : nullptr;
}

void PXLaunchGuideRootController::didFinishAnimating(kit::PageViewController& pager, bool /*finished*/,
                                                     kit::ViewController* previous, bool completed) {
  kit::ViewController* shown = pager.currentViewController();
  if (completed && isVisible()) {
    // The page that slid away disappears (its end button hides); the new one appears.
    if (previous) {
      previous->beginAppearanceTransition(false, true);
      previous->endAppearanceTransition();
    }
    if (shown) {
      shown->beginAppearanceTransition(true, true);
      shown->endAppearanceTransition();
    }
  }
  dropHiddenPages();
  updatePageControl();
}

void PXLaunchGuideRootController::dropHiddenPages() {
  kit::ViewController* shown = pageViewController_->currentViewController();
  std::vector<kit::ViewController*> hidden;
  for (const auto& child : childViewControllers()) {
    if (child.get() != shown && child.get() != pageViewController_) hidden.push_back(child.get());
  }
  // After the current event: the drag that turned the page is still being handled.
  for (kit::ViewController* page : hidden) kit::MainQueue::deleteSoon(page->removeFromParentViewController());
}

void PXLaunchGuideRootController::updatePageControl() {
  PXLaunchGuidePageController* page = currentPage();
  if (!page) return;
  const size_t index = modelController().indexOfViewController(*page);
  if (index == PXLaunchGuideModelController::kNotFound) return;
  // Each page has its own band, whichever way it was reached: a drag back from
  // the last page does not leave the last page's green behind it.
  view()->setBackgroundColor(kit::Color::fromARGB(index == 3 ? kLastPageColor : kFirstPageColor));
  pageControl_->setCurrentPage(static_cast<int>(index));
  const bool redCard = index == 3;
  pageControl_->setCurrentPageIndicatorTintColor(kit::Color::fromARGB(redCard ? kLightDotColor : kDarkDotColor));
  pageControl_->setPageIndicatorTintColor(kit::Color::fromARGB(redCard ? kLightPageDotColor : kDarkPageDotColor));
  pageControl_->setNeedsDisplay();
}

std::vector<kit::ViewController*> PXLaunchGuideRootController::appearanceChildren() const {
  std::vector<kit::ViewController*> children;
  if (kit::ViewController* page = currentPage()) children.push_back(page);
  return children;
}
