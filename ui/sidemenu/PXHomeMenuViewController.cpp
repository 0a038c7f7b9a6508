#include "ui/sidemenu/PXHomeMenuViewController.h"

#include "core/launch/PXFastLaunchService.h"
#include "core/launch/PXScreenRegistry.h"
#include "core/model/PXUser.h"
#include "kit/gui/ImageView.h"
#include "ui/base/PXNavigationController.h"
#include "ui/base/PXViewControllerScreen.h"
#include "ui/sidemenu/PXHomeMenuNaviView.h"
#include "ui/sidemenu/PXSideMenuController.h"

namespace {

constexpr uint32_t kMenuBackground = 0xFF35393B;
constexpr int kNotSignedIn = 3;

}  // namespace

PXHomeMenuViewController::PXHomeMenuViewController() {
  homeNaviProvider = [] {
    auto* screen = dynamic_cast<PXViewControllerScreen*>(PXFastLaunchService::sharedInstance().homeNavi());
    return screen ? screen->controller() : nullptr;
  };
  rootScreenFactory = [](const std::string& name) {
    return PXViewControllerScreen::controllerOf(PXScreenRegistry::sharedInstance().create(name));
  };
}

PXHomeMenuViewController::~PXHomeMenuViewController() {
  // The container must not keep showing a stack that goes with this page.
  if (PXSideMenuController* container = sideMenuController()) {
    kit::ViewController* content = container->contentViewController();
    if (content && (content == circleNavi_.get() || content == messageNavi_.get() || content == settingNavi_.get())) {
      container->setContentViewController(nullptr, false);
    }
  }
}

void PXHomeMenuViewController::viewDidLoad() {
  PXBaseViewController::viewDidLoad();
  if (PXUser::getLoginStatus() == kNotSignedIn) {
    PXFastLaunchService::sharedInstance().initLoginPage();
    return;
  }
  kit::View* root = view();
  root->setBackgroundColor(kit::Color::fromARGB(kMenuBackground));
  const kit::Rect b = root->bounds();
  auto menu = std::make_unique<PXHomeMenuNaviView>(kit::Rect{0, 20, b.width, b.height - 20});
  menu->setAutoresizingMask(kit::kFlexibleWidth | kit::kFlexibleHeight);
  menu->delegate = this;
  naviView_ = root->addSubview(std::move(menu));
}

void PXHomeMenuViewController::viewWillAppear(bool animated) {
  PXBaseViewController::viewWillAppear(animated);
  if (naviView_) naviView_->viewWillAppear(animated);
  if (naviImageView()) naviImageView()->setImage(kit::Image());
}

void PXHomeMenuViewController::didSelectTableViewCell(PXHomeMenuNaviView&, kit::IndexPath indexPath) {
  switch (indexPath.row) {
    case 1: setHomeWithAnimted(true); break;
    case 2: showSection(2, circleNavi_, "PXCircleViewController"); break;
    case 3: showSection(3, messageNavi_, "PXMessageBoxViewController"); break;
    case 4: showSection(4, settingNavi_, "PXSettingViewController"); break;
    default: break;  // the user's row
  }
}

void PXHomeMenuViewController::showSection(int section, std::unique_ptr<PXNavigationController>& stack,
                                           const char* rootName) {
  if (!stack) stack = std::make_unique<PXNavigationController>(rootScreenFactory(rootName));
  // The new content first, so the container never shows a stack being dropped.
  if (PXSideMenuController* container = sideMenuController()) container->setContentViewController(stack.get(), true);
  releaseOtherView(section);
}

void PXHomeMenuViewController::releaseOtherView(int section) {
  switch (section) {
    case 1: circleNavi_.reset(); messageNavi_.reset(); settingNavi_.reset(); break;
    case 2: messageNavi_.reset(); settingNavi_.reset(); break;
    case 3: circleNavi_.reset(); settingNavi_.reset(); break;
    case 4: circleNavi_.reset(); messageNavi_.reset(); break;
    default: break;
  }
}

int64_t PXHomeMenuViewController::getCurrentTableIndex() const {
  return naviView_ ? naviView_->selectIndexPath().row : 1;
}

void PXHomeMenuViewController::setHomeWithAnimted(bool animated) {
  kit::ViewController* home = homeNaviProvider ? homeNaviProvider() : nullptr;
  if (!home) return;
  if (PXSideMenuController* container = sideMenuController()) container->setContentViewController(home, animated);
  releaseOtherView(1);
}
