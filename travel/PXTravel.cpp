#include "travel/PXTravel.h"

#include "core/launch/PXFastServiceManager.h"
#include "core/move/PXMoveContext.h"
#include "travel/PXMoveEndService.h"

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
}
