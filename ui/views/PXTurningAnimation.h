#pragma once

#include <memory>

#include "kit/gui/Animation.h"

// A layer's endless turn about its centre, at constant speed, one turn per
// `secondsPerTurn` (the spinners of overlays and list headers).
std::unique_ptr<kit::BasicAnimation> PXTurningAnimation(double secondsPerTurn);
