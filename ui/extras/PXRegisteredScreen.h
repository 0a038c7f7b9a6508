#pragma once

#include <memory>
#include <string>

#include "kit/base/Value.h"

namespace kit {
class ViewController;
}

// A screen of another part of the application, made by the screen registry
// and usable as a controller of this kit. A name whose screen is not built
// yet gives an empty screen titled with the name.
struct PXRegisteredScreen {
  static std::unique_ptr<kit::ViewController> create(const std::string& name,
                                                     const kit::Value& options = kit::Value());
};
