#pragma once

// The alarm, wanted-person and clue screens, registered with the screen registry under the names
// other folders push them by. Call once per AppContext, after
// PXInterfaceKit::registerScreens().
struct PXReports {
  static void registerScreens();
};
