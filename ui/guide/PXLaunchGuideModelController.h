#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

class PXLaunchGuideRootController;
class PXLaunchGuidePageController;

// The launch guide's pages: their keys, in order, and a factory that makes a
// page anew for every request. The book does not wrap. Main thread only.
class PXLaunchGuideModelController {
 public:
  static constexpr size_t kNotFound = static_cast<size_t>(-1);

  PXLaunchGuideModelController();

  PXLaunchGuideRootController* rootController = nullptr;
  const std::vector<std::string>& pageData() const { return pageData_; }

  std::unique_ptr<PXLaunchGuidePageController> viewControllerAtIndex(size_t index) const;
  size_t indexOfViewController(const PXLaunchGuidePageController& page) const;
  std::unique_ptr<PXLaunchGuidePageController> viewControllerBeforeViewController(
      const PXLaunchGuidePageController& page) const;
  std::unique_ptr<PXLaunchGuidePageController> viewControllerAfterViewController(
      const PXLaunchGuidePageController& page) const;

 private:
  std::vector<std::string> pageData_;
};
