#pragma once

#include <memory>

#include "kit/gui/Button.h"

// The green action button of the vehicle screens: a white title in the
// system font of 16 on the stretchable "invite_btn_green" backgrounds.
std::unique_ptr<kit::Button> PXMakeGreenButton(const kit::Rect& frame, const char* title);
