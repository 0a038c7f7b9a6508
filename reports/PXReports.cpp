#include "reports/PXReports.h"

#include "core/launch/PXScreenRegistry.h"

void PXReports::registerScreens() {}
