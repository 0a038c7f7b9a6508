#include "app/PXAppScreens.h"

#include <memory>
#include <string>

#include "core/launch/PXScreenRegistry.h"
#include "ui/PXInterfaceKit.h"

namespace {

PXScreenRegistry::Factory placeholder(std::string name) {
  return [name](const kit::Value& options) { return std::make_unique<PXPlaceholderScreen>(name, options); };
}

}  // namespace

void PXRegisterAppScreens() {
  PXInterfaceKit::registerScreens();
  // FIXME: the sign-in screen comes with the account subsystem; a placeholder until then.
  PXScreenRegistry::sharedInstance().registerScreen(PXScreenRegistry::kLogin, placeholder(PXScreenRegistry::kLogin));
}
