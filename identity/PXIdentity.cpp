#include "identity/PXIdentity.h"

#include <memory>

#include "core/launch/PXScreenRegistry.h"
#include "identity/PXIdentityRecogViewController.h"
#include "ui/base/PXViewControllerScreen.h"

void PXIdentity::registerScreens() {
  PXScreenRegistry::sharedInstance().registerScreen("PXIdentityRecogViewController", [](const kit::Value&) {
    return std::make_unique<PXViewControllerScreen>(kit::ViewController::create<PXIdentityRecogViewController>());
  });
}
