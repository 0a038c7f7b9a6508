#include "app/PXAppScreens.h"

#include <memory>
#include <string>

#include "core/launch/PXScreenRegistry.h"

namespace {

PXScreenRegistry::Factory placeholder(std::string name) {
  return [name](const kit::Value& options) { return std::make_unique<PXPlaceholderScreen>(name, options); };
}

}  // namespace

void PXRegisterAppScreens() {
  PXScreenRegistry& registry = PXScreenRegistry::sharedInstance();
  // FIXME: the launch guide and the home screen come with the interface kit,
  // the sign-in screen with the account subsystem; placeholders until then.
  for (const char* name : {PXScreenRegistry::kLaunchGuide, PXScreenRegistry::kHome, PXScreenRegistry::kLogin}) {
    registry.registerScreen(name, placeholder(name));
  }
}
