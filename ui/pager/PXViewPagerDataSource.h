#pragma once

#include <cstdint>
#include <memory>
#include <string>

namespace kit {
class View;
class ViewController;
}  // namespace kit
class PXViewPagerController;

// Tabs and pages of a pager. A page is asked for as a controller first, then
// as a view; answering neither (null) gives an empty page.
class PXViewPagerDataSource {
 public:
  virtual uint64_t numberOfTabsForViewPager(PXViewPagerController& pager) = 0;
  // The tab's title.
  virtual std::string viewForTabAtIndex(PXViewPagerController& pager, uint64_t index) = 0;
  virtual std::unique_ptr<kit::ViewController> contentViewControllerForTabAtIndex(PXViewPagerController& /*pager*/,
                                                                                  uint64_t /*index*/) {
    return nullptr;
  }
  virtual std::unique_ptr<kit::View> contentViewForTabAtIndex(PXViewPagerController& /*pager*/, uint64_t /*index*/) {
    return nullptr;
  }

 protected:
  ~PXViewPagerDataSource() = default;
};
