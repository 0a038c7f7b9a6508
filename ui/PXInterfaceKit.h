#pragma once

// Puts the interface kit where the lower layers reach it through interfaces:
// the request layer's sign-in-lost alert and the core services' prompts and
// notices become the modal alert and the toast, and every
// navigation bar gets the translucent look (screens draw the green bar into
// their own bar-image views); the launch service's way to sign-in clears the
// alert stack, and start-up's status-bar and bar-look steps are the kit's.
// Call once per AppContext, at start-up and in screen-test fixtures.
struct PXInterfaceKit {
  static void install();
  // Registers the kit's screens (launch guide, home, message box, category
  // list) and its navigation stack with the screen registry; home pushes the
  // news screens itself. The launch guide's end button goes to the launch
  // service.
  static void registerScreens();
};
