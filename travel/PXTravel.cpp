#include "travel/PXTravel.h"

#include "core/launch/PXFastServiceManager.h"
#include "core/launch/PXScreenRegistry.h"
#include "core/messages/PXMessageHandler.h"
#include "core/messages/PXMessageScreen.h"
#include "core/move/PXMoveContext.h"
#include "core/move/PXMoveContextService.h"
#include "travel/PXCarViewController.h"
#include "travel/PXCircleViewController.h"
#include "travel/PXInviteHolderViewController.h"
#include "travel/PXMoveEndService.h"
#include "travel/PXSendInvitationViewController.h"
#include "travel/PXWalkNightViewController.h"
#include "travel/PXMoveHomeViewController.h"
#include "travel/PXTrackListViewController.h"
#include "travel/PXTrackViewController.h"
#include "travel/PXWatcherListViewController.h"
#include "travel/PXWillArriveHandler.h"
#include "ui/base/PXViewControllerScreen.h"

void PXTravel::install() {
  // The trip context is created at start-up, from what was saved: it gets
  // its hooks there rather than being made early here.
  PXStartUpHooks& hooks = PXFastServiceManager::sharedInstance().hooks();
  hooks.restoreMoveContext = [restore = std::move(hooks.restoreMoveContext)] {
    if (restore) restore();
    // A trip the server runs and this phone does not is ended there, as the
    // person signed in now, with nobody waiting for it: no overlay.
    PXMoveContext::sharedInstance().onQuitUnknownTrip = [](int32_t moveId) {
      PXMoveEndService::sharedInstance().endStartedTrip(moveId, PXMoveEndService::SignIn::current());
    };
    PXMoveContext::sharedInstance().onSignOut = [] { PXMoveEndService::sharedInstance().endForSignOut(); };
    PXMoveContext::sharedInstance().onEndedByServer = [](int32_t, int32_t type) {
      PXMoveEndService::tellEndedByServer(type);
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

  registerScreens();
}

void PXTravel::registerScreens() {
  PXScreenRegistry& registry = PXScreenRegistry::sharedInstance();
  registry.registerScreen("PXMoveHomeViewController", [](const kit::Value&) {
    return std::make_unique<PXViewControllerScreen>(kit::ViewController::create<PXMoveHomeViewController>());
  });
  // Message routing passes the trip as "moveId" and its event as "eventId".
  registry.registerScreen(PXMessageScreen::kTrack, [](const kit::Value& options) {
    auto track = kit::ViewController::create<PXTrackViewController>();
    track->setMoveId(options["moveId"].stringValue());
    track->setEventId(options["eventId"].intValue());
    return std::make_unique<PXViewControllerScreen>(std::move(track));
  });
  // Opened for one person with {"userId": …}.
  registry.registerScreen("PXTrackListViewController", [](const kit::Value& options) {
    auto list = kit::ViewController::create<PXTrackListViewController>();
    list->setUserId(options["userId"].stringValue());
    return std::make_unique<PXViewControllerScreen>(std::move(list));
  });
  registry.registerScreen(PXMessageScreen::kWalkNight, [](const kit::Value&) {
    return std::make_unique<PXViewControllerScreen>(kit::ViewController::create<PXWalkNightViewController>());
  });
  registry.registerScreen(PXMessageScreen::kCar, [](const kit::Value&) {
    return std::make_unique<PXViewControllerScreen>(kit::ViewController::create<PXCarViewController>());
  });
  registerGuardianScreens();
}

void PXTravel::registerGuardianScreens() {
  PXScreenRegistry& registry = PXScreenRegistry::sharedInstance();
  // Message routing and the QR scanner open it with "userID" (text) and "isTarget".
  registry.registerScreen(PXMessageScreen::kSendInvitation, [](const kit::Value& options) {
    std::optional<std::string> userID;
    if (options["userID"].isString()) userID = options["userID"].asString();
    auto screen = kit::ViewController::create<PXSendInvitationViewController>(std::move(userID));
    screen->setIsTarget(options["isTarget"].isNull() ? true : options["isTarget"].boolValue());
    return std::make_unique<PXViewControllerScreen>(std::move(screen));
  });
  // The safe-travel home's circle button and the side menu open the circle.
  registry.registerScreen("PXCircleViewController", [](const kit::Value&) {
    return std::make_unique<PXViewControllerScreen>(kit::ViewController::create<PXCircleViewController>());
  });
  // The trip list's add-friend action.
  registry.registerScreen("PXInviteHolderViewController", [](const kit::Value&) {
    return std::make_unique<PXViewControllerScreen>(kit::ViewController::create<PXInviteHolderViewController>());
  });
  // The trip screen's watcher button. Pushed by name, the list stands on the
  // stack as a screen of its own; PXWatcherListViewController::showOver()
  // lays it over the trip screen instead.
  registry.registerScreen("PXWatcherListViewController", [](const kit::Value&) {
    return std::make_unique<PXViewControllerScreen>(kit::ViewController::create<PXWatcherListViewController>());
  });
}
