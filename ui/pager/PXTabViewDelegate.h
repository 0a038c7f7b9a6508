#pragma once

#include <cstdint>

// Hears a touch on a tab of the pager's strip.
class PXTabViewDelegate {
 public:
  virtual void tabViewDidClicked(uint64_t index) = 0;

 protected:
  ~PXTabViewDelegate() = default;
};
