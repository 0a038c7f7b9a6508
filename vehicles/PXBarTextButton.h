#pragma once

#include <memory>
#include <string>

#include "kit/gui/Button.h"

// The white text button the vehicle screens put on the right of the bar
// (60 x 28, system 14, dimmer when pressed or disabled, exclusive touch).
std::unique_ptr<kit::Button> PXMakeBarTextButton(const std::string& title);
