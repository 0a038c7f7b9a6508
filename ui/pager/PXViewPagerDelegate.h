#pragma once

#include <cstdint>
#include <optional>

#include "kit/gui/Color.h"

class PXViewPagerController;

enum class PXViewPagerOption {
  kTabHeight = 0,
  kTabOffset,
  kTabWidth,
  kTabLocation,
  kStartFromSecondTab,
  kCenterCurrentTab,
  kTabType,
};

enum class PXViewPagerComponent { kIndicator = 0, kTabsViewBackground, kContent };

// Options and colours of a pager, and what it tells of tab changes. An
// unanswered option or colour (nullopt) leaves the pager's own value.
class PXViewPagerDelegate {
 public:
  virtual std::optional<double> valueForOption(PXViewPagerController& /*pager*/, PXViewPagerOption /*option*/,
                                               double /*defaultValue*/) {
    return std::nullopt;
  }
  virtual std::optional<kit::Color> colorForComponent(PXViewPagerController& /*pager*/,
                                                      PXViewPagerComponent /*component*/,
                                                      kit::Color /*defaultColor*/) {
    return std::nullopt;
  }
  virtual void didChangeTabToIndex(PXViewPagerController& /*pager*/, uint64_t /*index*/) {}

 protected:
  ~PXViewPagerDelegate() = default;
};
