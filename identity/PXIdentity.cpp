#include "identity/PXIdentity.h"

#include "core/launch/PXScreenRegistry.h"

void PXIdentity::registerScreens() {}
