#include "travel/PXTravel.h"

#include "core/launch/PXScreenRegistry.h"

void PXTravel::registerScreens() {}
