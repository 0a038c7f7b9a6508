#include "core/kit/BWXUIKit.h"

#include "kit/gui/Application.h"
#include "kit/gui/Screen.h"

bool BWXUIKit::isHorizontal() {
  const kit::InterfaceOrientation o = kit::Application::shared().statusBarOrientation();
  return o != kit::InterfaceOrientation::kPortrait && o != kit::InterfaceOrientation::kPortraitUpsideDown;
}

bool BWXUIKit::isIphone5() { return kit::Screen::main().bounds().height == 568; }

float BWXUIKit::nowScreenHeight() {
  const kit::Rect b = kit::Screen::main().bounds();
  return static_cast<float>(isHorizontal() ? b.width : b.height);
}

float BWXUIKit::nowScreenWidth() {
  const kit::Rect b = kit::Screen::main().bounds();
  return static_cast<float>(isHorizontal() ? b.height : b.width);
}
