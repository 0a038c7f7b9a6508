#include "travel/PXTravel.h"

#include "core/launch/PXFastServiceManager.h"
#include "core/launch/PXScreenRegistry.h"
#include "core/messages/PXMessageScreen.h"
#include "core/move/PXMoveContext.h"
#include "core/messages/PXMessageHandler.h"
#include "core/move/PXMoveContextService.h"
#include "travel/PXMoveEndService.h"
#include "travel/PXCarViewController.h"
#include "travel/PXWalkNightViewController.h"
#include "travel/PXWillArriveHandler.h"
#include "ui/base/PXViewControllerScreen.h"

void PXTravel::install() {
  // The trip context is created at start-up, from what was saved: it gets
  // its hooks there rather than being made early here.
  PXStartUpHooks& hooks = PXFastServiceManager::sharedInstance().hooks();
  hooks.restoreMoveContext = [restore = std::move(hooks.restoreMoveContext)] {
    if (restore) restore();
    // A trip the server runs and this phone does not know is ended at once,
    // in the foreground, with nobody waiting for the answer.
    PXMoveContext::sharedInstance().onQuitUnknownTrip = [] {
      PXMoveEndService::sharedInstance().sendQuitRequestInBackground(false, nullptr);
    };
  };
  // The near-destination countdown: a 1001 message opened by the user, and
  // the automatic end planned by a fix near the destination in the background.
  // Made now so that it follows the application's moves from the start: one
  // made later in the background would take the application for active.
  PXWillArriveHandler::sharedInstance();
  PXMessageHandler::sharedInstance().notifyWillArrive = [](const PXPushMessage& message) {
    PXWillArriveHandler::sharedInstance().notifyWillArrive(message);
  };
  PXMoveContextService::sharedInstance().autoQuitInBackground = [](double seconds) {
    PXWillArriveHandler::sharedInstance().autoQuitInBackground(seconds);
  };
  PXScreenRegistry& registry = PXScreenRegistry::sharedInstance();
  registry.registerScreen(PXMessageScreen::kWalkNight, [](const kit::Value&) {
    return std::make_unique<PXViewControllerScreen>(kit::ViewController::create<PXWalkNightViewController>());
  });
  registry.registerScreen(PXMessageScreen::kCar, [](const kit::Value&) {
    return std::make_unique<PXViewControllerScreen>(kit::ViewController::create<PXCarViewController>());
  });
}
