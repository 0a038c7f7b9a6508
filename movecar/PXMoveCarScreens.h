#pragma once

// The move-car screens, registered with the screen registry under the names
// other folders push them by. Call once per AppContext, after
// PXInterfaceKit::registerScreens().
struct PXMoveCarScreens {
  static void registerScreens();
};
