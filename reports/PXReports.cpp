#include "reports/PXReports.h"

#include <memory>
#include <string>

#include "core/launch/PXScreenRegistry.h"
#include "core/messages/PXMessageScreen.h"
#include "reports/PXAlarmViewController.h"
#include "reports/PXReportCityListViewController.h"
#include "reports/PXReportCluesDetailViewController.h"
#include "reports/PXReportLevelFilterViewController.h"
#include "reports/PXReportListViewController.h"
#include "reports/PXReportMyCluesViewController.h"
#include "reports/PXReportScreens.h"
#include "reports/PXReportSearchViewController.h"
#include "reports/PXReportSupportClueViewController.h"
#include "ui/base/PXViewControllerScreen.h"

void PXReports::registerScreens() {
  PXScreenRegistry& registry = PXScreenRegistry::sharedInstance();
  // Home opens it with {"isFromHomePage": true}; the trip screens without.
  registry.registerScreen(PXMessageScreen::kAlarm, [](const kit::Value& options) {
    auto alarm = kit::ViewController::create<PXAlarmViewController>();
    alarm->setIsFromHomePage(options["isFromHomePage"].boolValue());
    return std::make_unique<PXViewControllerScreen>(std::move(alarm));
  });
  registry.registerScreen(PXReportScreens::kList, [](const kit::Value&) {
    return std::make_unique<PXViewControllerScreen>(
        kit::ViewController::create<PXReportListViewController>());
  });
  registry.registerScreen(PXReportScreens::kMyClues, [](const kit::Value&) {
    return std::make_unique<PXViewControllerScreen>(kit::ViewController::create<PXReportMyCluesViewController>());
  });
  // The wanted person comes as its record's dictionary.
  registry.registerScreen(PXReportScreens::kCluesDetail, [](const kit::Value& options) {
    auto item = std::make_shared<PXCriminalItem>(
        PXJSONModel::fromValue<PXCriminalItem>(options).value_or(PXCriminalItem()));
    return std::make_unique<PXViewControllerScreen>(
        kit::ViewController::create<PXReportCluesDetailViewController>(std::move(item)));
  });
  registry.registerScreen(PXReportScreens::kSearch, [](const kit::Value&) {
    return std::make_unique<PXViewControllerScreen>(kit::ViewController::create<PXReportSearchViewController>());
  });
  // The pickers: {"selectString": the text shown marked, "type": 0 to 3}.
  registry.registerScreen(PXReportScreens::kCityFilter, [](const kit::Value& options) {
    return std::make_unique<PXViewControllerScreen>(kit::ViewController::create<PXReportCityListViewController>(
        options["selectString"].stringValue(), static_cast<unsigned>(options["type"].intValue())));
  });
  registry.registerScreen(PXReportScreens::kLevelFilter, [](const kit::Value& options) {
    return std::make_unique<PXViewControllerScreen>(kit::ViewController::create<PXReportLevelFilterViewController>(
        options["selectString"].stringValue(), static_cast<unsigned>(options["type"].intValue())));
  });
  registry.registerScreen(PXReportScreens::kSupportClue, [](const kit::Value& options) {
    return std::make_unique<PXViewControllerScreen>(
        kit::ViewController::create<PXReportSupportClueViewController>(
            PXJSONModel::fromValue<PXCriminalItem>(options).value_or(PXCriminalItem{})));
  });
}
