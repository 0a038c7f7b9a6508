#pragma once

// The safe-travel and guardian features. Call install() once per AppContext,
// after PXInterfaceKit::install() and before start-up: it fills the hooks
// core leaves to the trip features and registers the screens with the
// screen registry under the names other folders push them by.
struct PXTravel {
  static void install();
};
