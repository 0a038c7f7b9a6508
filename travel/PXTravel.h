#pragma once

// The safe-travel and guardian screens, registered with the screen registry under the names
// other folders push them by. Call once per AppContext, after
// PXInterfaceKit::registerScreens().
struct PXTravel {
  static void registerScreens();
};
