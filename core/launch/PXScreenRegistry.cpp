#include "core/launch/PXScreenRegistry.h"

#include "kit/base/AppContext.h"
#include "kit/base/Log.h"

PXScreenRegistry& PXScreenRegistry::sharedInstance() {
  return kit::AppContext::current().singleton<PXScreenRegistry>();
}

void PXScreenRegistry::registerScreen(const std::string& name, Factory factory) {
  factories_[name] = std::move(factory);
}

void PXScreenRegistry::registerNavigationController(NavigationFactory factory) {
  navigationFactory_ = std::move(factory);
}

std::unique_ptr<PXScreen> PXScreenRegistry::create(const std::string& name, const kit::Value& options) {
  auto it = factories_.find(name);
  if (it != factories_.end() && it->second) {
    if (std::unique_ptr<PXScreen> screen = it->second(options)) return screen;
  }
  KIT_LOG(kWarning) << "no screen registered as " << name << "; showing a placeholder";
  return std::make_unique<PXPlaceholderScreen>(name, options);
}

std::unique_ptr<PXScreen> PXScreenRegistry::createNavigationController(std::unique_ptr<PXScreen> root) {
  if (navigationFactory_) return navigationFactory_(std::move(root));
  return std::make_unique<PXPlaceholderNavigationController>(std::move(root));
}
