#pragma once

// The vehicle and driving-licence screens, registered with the screen registry under the names
// other folders push them by. Call once per AppContext, after
// PXInterfaceKit::registerScreens().
struct PXVehicles {
  static void registerScreens();
};
