#include "movecar/PXMoveCarScreens.h"

#include <memory>

#include "core/launch/PXScreenRegistry.h"
#include "core/messages/PXMessageScreen.h"
#include "core/messages/PXPushMessage.h"
#include "movecar/PXMoveCarAndStatusViewController.h"
#include "ui/base/PXViewControllerScreen.h"

void PXMoveCarScreens::registerScreens() {
  PXScreenRegistry::sharedInstance().registerScreen(PXMessageScreen::kMoveCarAndStatus, [](const kit::Value& options) {
    const kit::Value& pushMessage = options["pushMessage"];
    if (pushMessage.isDictionary()) {
      PXPushMessage message;
      message.initWithDictionary(pushMessage);
      return std::make_unique<PXViewControllerScreen>(
          kit::ViewController::create<PXMoveCarAndStatusViewController>(std::move(message)));
    }
    return std::make_unique<PXViewControllerScreen>(kit::ViewController::create<PXMoveCarAndStatusViewController>());
  });
}
