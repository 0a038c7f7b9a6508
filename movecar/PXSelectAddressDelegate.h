#pragma once

#include "core/location/PXUserBaiduLocInfo.h"

// Hears the address picker's choice. Optional: the default ignores it.
class PXSelectAddressDelegate {
 public:
  // The chosen place (null when the row had none), before the picker closes.
  virtual void didSelectAddress(const PXUserBaiduLocInfo* /*address*/) {}

 protected:
  ~PXSelectAddressDelegate() = default;
};
