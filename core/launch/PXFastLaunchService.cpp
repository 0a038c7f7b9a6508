#include "core/launch/PXFastLaunchService.h"

#include "core/PXBuildConstants.h"
#include "core/launch/PXScreenRegistry.h"
#include "core/storage/PXLiteStorage.h"
#include "kit/base/AppContext.h"
#include "kit/base/Check.h"
#include "kit/base/MainQueue.h"
#include "kit/base/UserDefaults.h"

PXFastLaunchService& PXFastLaunchService::sharedInstance() {
  return kit::AppContext::current().singleton<PXFastLaunchService>();
}

PXFastLaunchService::PXFastLaunchService() = default;
PXFastLaunchService::~PXFastLaunchService() = default;

std::string PXFastLaunchService::versionFirstLoadKey() { return std::string("APPFirstLoad:") + kPXShortVersion; }

bool PXFastLaunchService::isSignedIn() {
  const PXLiteStorage& store = PXLiteStorage::sharedInstance();
  return !store.is_user_kicked() && store.user_id().has_value() && store.token().has_value();
}

void PXFastLaunchService::launchStartPageVC() {
  KIT_DCHECK(window_ != nullptr);
  kit::UserDefaults& defaults = kit::UserDefaults::standard();
  if (!defaults.boolForKey(versionFirstLoadKey()) && !defaults.boolForKey(kFirstLoadKey)) {
    // Marked before the guide shows: leaving the guide early still counts as seen.
    defaults.setBool(kFirstLoadKey, true);
    defaults.synchronize();
    replace(guide_, PXScreenRegistry::sharedInstance().create(PXScreenRegistry::kLaunchGuide));
    setRoot(guide_.get());
  } else if (isSignedIn()) {
    initHomePage();
  } else {
    showLoginStack();
  }
  if (window_) window_->makeKeyAndVisible();
}

void PXFastLaunchService::initHomePage() {
  PXScreenRegistry& registry = PXScreenRegistry::sharedInstance();
  replace(homeNavi_, registry.createNavigationController(registry.create(PXScreenRegistry::kHome)));
  setRoot(homeNavi_.get());
}

void PXFastLaunchService::initLoginPage() {
  // The screen the user is on is not rebuilt.
  if (loginNavi_ && window_ && window_->rootViewController() == loginNavi_.get()) return;
  if (clearAlertViews) clearAlertViews();
  showLoginStack();
  replace(homeNavi_, nullptr);
}

void PXFastLaunchService::loadingGuideViewComplete() {
  if (isSignedIn()) {
    initHomePage();
  } else {
    showLoginStack();
  }
}

void PXFastLaunchService::showLoginStack() {
  PXScreenRegistry& registry = PXScreenRegistry::sharedInstance();
  replace(loginNavi_, registry.createNavigationController(
                          registry.create(PXScreenRegistry::kLogin, kit::Value{{"isFromHome", true}})));
  setRoot(loginNavi_.get());
}

void PXFastLaunchService::setRoot(PXScreen* screen) {
  KIT_DCHECK(window_ != nullptr);
  if (window_) window_->setRootViewController(screen);
  // The guide is shown once; when it leaves the window it goes.
  if (guide_ && screen != guide_.get()) replace(guide_, nullptr);
}

void PXFastLaunchService::replace(std::unique_ptr<PXScreen>& slot, std::unique_ptr<PXScreen> next) {
  std::unique_ptr<PXScreen> previous = std::exchange(slot, std::move(next));
  if (!previous) return;
  // The window must never point at a destroyed screen.
  if (window_ && window_->rootViewController() == previous.get()) window_->setRootViewController(slot.get());
  kit::MainQueue::deleteSoon(std::move(previous));
}
