#include "ui/PXInterfaceKit.h"

#include <memory>

#include "core/launch/PXFastLaunchService.h"
#include "core/launch/PXFastServiceManager.h"
#include "core/launch/PXScreenRegistry.h"
#include "core/messages/PXMessageScreen.h"
#include "core/net/PXSignInAlert.h"
#include "core/system/PXModalAlert.h"
#include "kit/base/WeakPtr.h"
#include "kit/gui/Application.h"
#include "ui/alerts/PXMaskAlertViewManager.h"
#include "ui/alerts/PXMaskModalAlertPresenter.h"
#include "ui/alerts/PXMaskSignInAlertPresenter.h"
#include "ui/base/PXBaseViewController.h"
#include "ui/base/PXViewControllerScreen.h"
#include "ui/guide/PXLaunchGuideRootController.h"
#include "ui/home/PXHomeViewController.h"
#include "ui/messages/PXMessageBoxViewController.h"
#include "ui/messages/PXMessageCategoryViewController.h"

namespace {

// The launch guide's delegate: its end button hands over to the launch service.
class LaunchServiceGuideDelegate final : public PXLaunchGuideViewDelegate {
 public:
  static LaunchServiceGuideDelegate& instance() {
    static LaunchServiceGuideDelegate delegate;
    return delegate;
  }
  void loadingGuideViewComplete() override { PXFastLaunchService::sharedInstance().loadingGuideViewComplete(); }
  kit::WeakPtr<PXLaunchGuideViewDelegate> weakPtr() { return weakFactory_.weakPtr(); }

 private:
  kit::WeakPtrFactory<LaunchServiceGuideDelegate> weakFactory_{this};
};

template <typename T>
PXScreenRegistry::Factory screenOf() {
  return [](const kit::Value&) { return std::make_unique<PXViewControllerScreen>(kit::ViewController::create<T>()); };
}

}  // namespace

void PXInterfaceKit::install() {
  PXSignInAlert::installPresenter(std::make_unique<PXMaskSignInAlertPresenter>());
  PXModalAlert::installPresenter(std::make_unique<PXMaskModalAlertPresenter>());
  PXBaseViewController::setTranslucentNavigationBarAppearance();
  // Leaving for sign-in takes every queued alert down with the home stack:
  // none may come back over the sign-in page and act on screens that are gone.
  PXFastLaunchService::sharedInstance().clearAlertViews = [] { PXMaskAlertViewManager::sharedInstance().clearAlertView(); };
  PXStartUpHooks& hooks = PXFastServiceManager::sharedInstance().hooks();
  hooks.setStatusBarStyle = [](int style) {
    kit::Application& application = kit::Application::shared();
    application.setStatusBarStyle(style == 1 ? kit::StatusBarStyle::kLightContent : kit::StatusBarStyle::kBlackOpaque);
    application.setStatusBarHidden(false);
  };
  hooks.setTranslucentNavigationBar = [] { PXBaseViewController::setTranslucentNavigationBarAppearance(); };
}

void PXInterfaceKit::registerScreens() {
  PXScreenRegistry& registry = PXScreenRegistry::sharedInstance();
  registry.registerNavigationController(&PXViewControllerScreen::navigationWithRoot);
  registry.registerScreen(PXScreenRegistry::kLaunchGuide, [](const kit::Value&) {
    auto guide = kit::ViewController::create<PXLaunchGuideRootController>();
    guide->delegate = LaunchServiceGuideDelegate::instance().weakPtr();
    return std::make_unique<PXViewControllerScreen>(std::move(guide));
  });
  registry.registerScreen(PXScreenRegistry::kHome, screenOf<PXHomeViewController>());
  registry.registerScreen("PXMessageBoxViewController", screenOf<PXMessageBoxViewController>());
  // Routing opens the list of a tapped message's category with the message itself.
  registry.registerScreen(PXMessageScreen::kMessageCategory, [](const kit::Value& options) {
    PXPushMessage message;
    message.initWithDictionary(options["message"]);
    return std::make_unique<PXViewControllerScreen>(
        kit::ViewController::create<PXMessageCategoryViewController>(std::move(message)));
  });
}
