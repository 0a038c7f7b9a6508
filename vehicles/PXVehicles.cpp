#include "vehicles/PXVehicles.h"

#include "core/launch/PXScreenRegistry.h"

void PXVehicles::registerScreens() {}
