#include "movecar/PXMoveCarScreens.h"

#include "core/launch/PXScreenRegistry.h"

void PXMoveCarScreens::registerScreens() {}
