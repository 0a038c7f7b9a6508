#include "app/PXAppScreens.h"

#include <memory>
#include <string>

#include "account/PXAccount.h"
#include "core/launch/PXScreenRegistry.h"
#include "identity/PXIdentity.h"
#include "movecar/PXMoveCarScreens.h"
#include "reports/PXReports.h"
#include "travel/PXTravel.h"
#include "ui/PXInterfaceKit.h"
#include "ui/news/PXNewsShareService.h"
#include "ui/share/PXNewsSheetShareService.h"
#include "vehicles/PXVehicles.h"

namespace {

PXScreenRegistry::Factory placeholder(std::string name) {
  return [name](const kit::Value& options) { return std::make_unique<PXPlaceholderScreen>(name, options); };
}

}  // namespace

void PXRegisterAppScreens() {
  PXInterfaceKit::registerScreens();
  PXAccount::registerScreens();
  PXMoveCarScreens::registerScreens();
  PXTravel::install();
  PXVehicles::registerScreens();
  PXIdentity::registerScreens();
  PXReports::registerScreens();
  PXNewsShareService::install(std::make_unique<PXNewsSheetShareService>());
  // FIXME: the sign-in screen comes with the account subsystem; a placeholder until then.
  PXScreenRegistry::sharedInstance().registerScreen(PXScreenRegistry::kLogin, placeholder(PXScreenRegistry::kLogin));
}
