#include "app/PXAppScreens.h"

#include "account/PXAccount.h"
#include "identity/PXIdentity.h"
#include "movecar/PXMoveCarScreens.h"
#include "reports/PXReports.h"
#include "travel/PXTravel.h"
#include "ui/PXInterfaceKit.h"
#include "ui/news/PXNewsShareService.h"
#include "ui/share/PXNewsSheetShareService.h"
#include "vehicles/PXVehicles.h"

void PXRegisterAppScreens() {
  PXInterfaceKit::registerScreens();
  PXAccount::registerScreens();
  PXMoveCarScreens::registerScreens();
  PXTravel::install();
  PXVehicles::registerScreens();
  PXIdentity::registerScreens();
  PXReports::registerScreens();
  PXNewsShareService::install(std::make_unique<PXNewsSheetShareService>());
}
