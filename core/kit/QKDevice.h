#pragma once

#include <cstdint>
#include <memory>

#include "kit/gui/NavigationItem.h"

// Device facts.
struct QKDevice {
  static bool qk_isPad();
  // Scale exactly 2 (a scale-3 screen answers false).
  static bool qk_isRetinaDisplay();
  // Bytes of the file system holding the home folder; 0 (logged) on failure.
  static int64_t qk_fileSystemFreeSize();
  static int64_t qk_fileSystemSize();
  static bool qk_isBeingDebugged();
};

// Application facts and the network activity indicator's counter.
struct QKApplication {
  // The short version read as a 32-bit float ("2.1.4" reads 2.1).
  static double qk_applicationVersion();
  // The indicator shows while the counter is above 0; it never goes below 0.
  static void qk_increaseNetworkActivityCounter();
  static void qk_decreaseNetworkActivityCounter();
  static int networkActivityCounterForTesting();
};

// Bar spaces.
struct QKBarButtonItem {
  static std::unique_ptr<kit::BarButtonItem> qk_flexibleSpace();
  static std::unique_ptr<kit::BarButtonItem> qk_spaceWithWidth(double width);
};
