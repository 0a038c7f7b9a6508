#include "ui/guide/PXLaunchGuideModelController.h"

#include <algorithm>

#include "ui/guide/PXLaunchGuidePageController.h"
#include "ui/guide/PXLaunchGuideRootController.h"

PXLaunchGuideModelController::PXLaunchGuideModelController() : pageData_{"0", "1", "2", "3"} {}

std::unique_ptr<PXLaunchGuidePageController> PXLaunchGuideModelController::viewControllerAtIndex(
    size_t index) const {
  if (pageData_.empty() || index >= pageData_.size()) return nullptr;
  auto page = kit::ViewController::create<PXLaunchGuidePageController>();
  page->dataObject = pageData_[index];
  if (rootController) page->delegate = rootController->delegate;
  return page;
}

size_t PXLaunchGuideModelController::indexOfViewController(const PXLaunchGuidePageController& page) const {
  auto it = std::find(pageData_.begin(), pageData_.end(), page.dataObject);
  return it == pageData_.end() ? kNotFound : static_cast<size_t>(it - pageData_.begin());
}

std::unique_ptr<PXLaunchGuidePageController> PXLaunchGuideModelController::viewControllerBeforeViewController(
    const PXLaunchGuidePageController& page) const {
  const size_t index = indexOfViewController(page);
  if (index == 0 || index == kNotFound) return nullptr;
  return viewControllerAtIndex(index - 1);
}

std::unique_ptr<PXLaunchGuidePageController> PXLaunchGuideModelController::viewControllerAfterViewController(
    const PXLaunchGuidePageController& page) const {
  const size_t index = indexOfViewController(page);
  if (index == kNotFound || index + 1 == pageData_.size()) return nullptr;
  return viewControllerAtIndex(index + 1);
}
