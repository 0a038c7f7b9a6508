#include "account/PXAccount.h"

#include <memory>

#include "account/PXLoginViewController.h"
#include "core/launch/PXScreenRegistry.h"
#include "ui/base/PXViewControllerScreen.h"

void PXAccount::registerScreens() {
  PXScreenRegistry::sharedInstance().registerScreen(PXScreenRegistry::kLogin, [](const kit::Value& options) {
    auto login = kit::ViewController::create<PXLoginViewController>();
    login->setIsFromHome(options["isFromHome"].boolValue());
    return std::make_unique<PXViewControllerScreen>(std::move(login));
  });
}
