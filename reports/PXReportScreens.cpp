#include "reports/PXReportScreens.h"

#include "core/launch/PXScreenRegistry.h"
#include "reports/PXReportDetailViewController.h"
#include "ui/base/PXViewControllerScreen.h"

std::unique_ptr<kit::ViewController> PXReportScreens::create(const std::string& name,
                                                             const kit::Value& options) {
  return PXViewControllerScreen::controllerOf(
      PXScreenRegistry::sharedInstance().create(name, options));
}

std::unique_ptr<kit::ViewController> PXReportScreens::create(const std::string& name,
                                                             const PXCriminalItem& item) {
  return create(name, item.toDictionary());
}

std::unique_ptr<kit::ViewController> PXReportScreens::forRow(std::shared_ptr<PXCriminalItem> item) {
  if (item->flag != 0) return create(kCluesDetail, *item);
  return kit::ViewController::create<PXReportDetailViewController>(std::move(item));
}
