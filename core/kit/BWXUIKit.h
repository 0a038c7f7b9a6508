#pragma once

// Screen facts for layout code, in points.
struct BWXUIKit {
  // True unless the status bar is portrait or upside down (an unknown orientation counts as horizontal).
  static bool isHorizontal();
  // True when the main screen is exactly 568 points high.
  static bool isIphone5();
  // The main screen's height / width, exchanged when horizontal.
  static float nowScreenHeight();
  static float nowScreenWidth();
};
