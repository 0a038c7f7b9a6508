#include "vehicles/PXVehicles.h"

#include <memory>
#include <optional>

#include "core/launch/PXScreenRegistry.h"
#include "core/model/PXViolationListItem.h"
#include "ui/base/PXViewControllerScreen.h"
#include "vehicles/PXCarBindingBaseViewController.h"
#include "vehicles/PXCarBindingListViewController.h"
#include "vehicles/PXCarBindingViewController.h"
#include "vehicles/PXDriveLicenseBaseController.h"
#include "vehicles/PXMyDriveLicenseViewController.h"
#include "vehicles/PXVehicleDetailViewController.h"
#include "vehicles/PXVehicleListViewController.h"

void PXVehicles::registerScreens() {
  PXScreenRegistry& registry = PXScreenRegistry::sharedInstance();
  registry.registerScreen("PXDriveLicenseBaseController", [](const kit::Value&) {
    return std::make_unique<PXViewControllerScreen>(kit::ViewController::create<PXDriveLicenseBaseController>());
  });
  registry.registerScreen("PXMyDriveLicenseViewController", [](const kit::Value&) {
    return std::make_unique<PXViewControllerScreen>(kit::ViewController::create<PXMyDriveLicenseViewController>());
  });
  registry.registerScreen("PXVehicleListViewController", [](const kit::Value&) {
    return std::make_unique<PXViewControllerScreen>(kit::ViewController::create<PXVehicleListViewController>());
  });
  // Options: "violationItem", the car's summary as a dictionary (none: no
  // car), and "page_source" (1 when missing: a query comes first).
  registry.registerScreen("PXVehicleDetailViewController", [](const kit::Value& options) {
    auto screen = kit::ViewController::create<PXVehicleDetailViewController>(
        PXJSONModel::fromValue<PXViolationListItem>(options["violationItem"]));
    const kit::Value& source = options["page_source"];
    screen->setPage_source(source.isNumber() ? static_cast<int>(source.intValue()) : 1);
    return std::make_unique<PXViewControllerScreen>(std::move(screen));
  });
  // The user's cars: the entry, the binding form and the bound-cars list (which fetches its cars itself).
  registry.registerScreen("PXCarBindingBaseViewController", [](const kit::Value&) {
    return std::make_unique<PXViewControllerScreen>(kit::ViewController::create<PXCarBindingBaseViewController>());
  });
  registry.registerScreen("PXCarBindingViewController", [](const kit::Value&) {
    return std::make_unique<PXViewControllerScreen>(kit::ViewController::create<PXCarBindingViewController>());
  });
  registry.registerScreen("PXCarBindingListViewController", [](const kit::Value&) {
    return std::make_unique<PXViewControllerScreen>(kit::ViewController::create<PXCarBindingListViewController>());
  });
}
