#pragma once

// The identity-check and anti-fraud screens, registered with the screen registry under the names
// other folders push them by. Call once per AppContext, after
// PXInterfaceKit::registerScreens().
struct PXIdentity {
  static void registerScreens();
};
