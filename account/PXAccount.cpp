#include "account/PXAccount.h"

#include <memory>

#include "account/PXAboutUSViewController.h"
#include "account/PXChangePhoneNumberViewController.h"
#include "account/PXLoginViewController.h"
#include "account/PXModifyBaseInfoViewController.h"
#include "account/PXModifyUserInfoViewController.h"
#include "account/PXSettingViewController.h"
#include "core/launch/PXScreenRegistry.h"
#include "ui/base/PXViewControllerScreen.h"

namespace {

// A screen made with no options.
template <typename T>
void registerPlain(const std::string& name) {
  PXScreenRegistry::sharedInstance().registerScreen(name, [](const kit::Value&) {
    return std::make_unique<PXViewControllerScreen>(kit::ViewController::create<T>());
  });
}

}  // namespace

void PXAccount::registerScreens() {
  PXScreenRegistry::sharedInstance().registerScreen(PXScreenRegistry::kLogin, [](const kit::Value& options) {
    auto login = kit::ViewController::create<PXLoginViewController>();
    login->setIsFromHome(options["isFromHome"].boolValue());
    return std::make_unique<PXViewControllerScreen>(std::move(login));
  });
  registerPlain<PXModifyUserInfoViewController>("PXModifyUserInfoViewController");
  registerPlain<PXModifyBaseInfoViewController>("PXModifyBaseInfoViewController");
  registerPlain<PXChangePhoneNumberViewController>("PXChangePhoneNumberViewController");
  registerPlain<PXSettingViewController>("PXSettingViewController");
  registerPlain<PXAboutUSViewController>("PXAboutUSViewController");
}
