#pragma once

#include <string>

#include "kit/services/Battery.h"

namespace kit {

// The machine's battery as the kernel reports it: the first supply of type
// "Battery" under /sys/class/power_supply (by name), its "capacity" in
// percent. A desktop without one reports -1, like a device that does not
// know its level. Read afresh on every query.
class LinuxBattery final : public Battery {
 public:
  explicit LinuxBattery(std::string powerSupplyPath = "/sys/class/power_supply");

 protected:
  float readLevel() const override;

 private:
  std::string powerSupplyPath_;
};

}  // namespace kit
