#pragma once

// The sign-in and account screens, registered with the screen registry under the names
// other folders push them by. Call once per AppContext, after
// PXInterfaceKit::registerScreens().
struct PXAccount {
  static void registerScreens();
};
