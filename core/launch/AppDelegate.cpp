#include "core/launch/AppDelegate.h"

#include "core/PXBuildConstants.h"
#include "core/PXNotification.h"
#include "core/launch/PXFastLaunchService.h"
#include "core/launch/PXFastServiceManager.h"
#include "core/social/PXTencentOpenHandle.h"
#include "core/social/PXWechatOpenHandle.h"
#include "core/social/PXWeiboOpenHandle.h"
#include "kit/base/AppContext.h"
#include "kit/base/NotificationCenter.h"
#include "kit/services/MapComponent.h"

AppDelegate::AppDelegate() = default;

AppDelegate::~AppDelegate() {
  // The launch service outlives the window; it must not keep pointing at it.
  PXFastLaunchService* launch = kit::AppContext::currentOrNull()
                                    ? kit::AppContext::current().existingSingleton<PXFastLaunchService>()
                                    : nullptr;
  if (launch && launch->window() == window_.get()) launch->setWindow(nullptr);
}

bool AppDelegate::didFinishLaunchingWithOptions(const kit::Value& launchOptions) {
  PXFastServiceManager::sharedInstance().setUpEssentialService(launchOptions);
  window_ = std::make_unique<PXWindow>();
  PXFastLaunchService& launch = PXFastLaunchService::sharedInstance();
  launch.setWindow(window_.get());
  launch.launchStartPageVC();
  return true;
}

void AppDelegate::applicationDidBecomeActive() {
  kit::NotificationCenter::defaultCenter().post(PXNotification::kHomeNewsLoad);
  PXFastServiceManager::sharedInstance().setUpLazyService();
  kit::MapComponent::current().mapViewDidForeground();
}

void AppDelegate::applicationWillResignActive() { kit::MapComponent::current().mapViewWillBackground(); }

bool AppDelegate::openURL(const std::string& url, const std::string& /*sourceApplication*/) {
  PXSNSOpenHandle::sharedInstance().setIsFromUrlSchema(true);
  const size_t colon = url.find(':');
  const std::string scheme = colon == std::string::npos ? std::string() : url.substr(0, colon);
  if (scheme == kPXWechatAppId) {
    PXWechatOpenHandle::sharedInstance().handleOpenURL(url);
  } else if (scheme == std::string("wb") + kPXWeiboAppKey) {
    PXWeiboOpenHandle::sharedInstance().handleOpenURL(url);
  } else if (scheme == std::string("tencent") + kPXQQAppId) {
    PXTencentOpenHandle::sharedInstance().handleOpenUrl(url);
  }
  return true;
}
