#include "account/PXAccount.h"

#include "core/launch/PXScreenRegistry.h"

void PXAccount::registerScreens() {}
