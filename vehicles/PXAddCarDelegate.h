#pragma once

#include "core/model/PXVehicleItem.h"

// Told by the older add-car form of the binding record it made.
class PXAddCarDelegate {
 public:
  virtual void successAddCar(const PXVehicleItem& /*item*/) {}

 protected:
  ~PXAddCarDelegate() = default;
};
