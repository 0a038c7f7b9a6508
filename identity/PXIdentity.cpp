#include "identity/PXIdentity.h"

#include <memory>

#include "core/launch/PXScreenRegistry.h"
#include "identity/PXAntiFraudController.h"
#include "identity/PXIdentityRecogViewController.h"
#include "identity/PXIdentityResultViewController.h"
#include "identity/PXMyIdentityRecognizeViewController.h"
#include "ui/base/PXViewControllerScreen.h"

void PXIdentity::registerScreens() {
  PXScreenRegistry::sharedInstance().registerScreen("PXAntiFraudController", [](const kit::Value&) {
    return std::make_unique<PXViewControllerScreen>(kit::ViewController::create<PXAntiFraudController>());
  });
  PXScreenRegistry::sharedInstance().registerScreen("PXIdentityRecogViewController", [](const kit::Value&) {
    return std::make_unique<PXViewControllerScreen>(kit::ViewController::create<PXIdentityRecogViewController>());
  });
  PXScreenRegistry::sharedInstance().registerScreen(PXMessageScreen::kIdentityResult, [](const kit::Value& options) {
    std::optional<PXPushMessage> message;
    if (options["message"].isDictionary()) message = PXJSONModel::fromValue<PXPushMessage>(options["message"]);
    return std::make_unique<PXViewControllerScreen>(
        kit::ViewController::create<PXIdentityResultViewController>(std::move(message)));
  });
  PXScreenRegistry::sharedInstance().registerScreen(PXMessageScreen::kMyIdentityRecognize, &PXMyIdentityRecognizeViewController::createScreen);
}
