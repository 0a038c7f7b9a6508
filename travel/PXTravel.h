#pragma once

// The safe-travel and guardian features. Call install() once per AppContext,
// after PXInterfaceKit::install() and before start-up: it fills the hooks
// core leaves to the trip features; travel's screens are registered there
// too, under the names other folders push them by.
struct PXTravel {
  static void install();
  // The screens alone, for tests that need no start-up hooks.
  static void registerScreens();

 private:
  static void registerGuardianScreens();
};
