#include "kit/services/Battery.h"

#include "kit/base/AppContext.h"

namespace kit {

Battery::~Battery() = default;

Battery& Battery::current() {
  AppContext& context = AppContext::current();
  if (Battery* battery = context.existingSingleton<Battery>()) return *battery;
  return context.setSingleton<Battery>(std::make_unique<FixedBattery>(-1));
}

Battery& Battery::install(std::unique_ptr<Battery> battery) {
  return AppContext::current().setSingleton<Battery>(std::move(battery));
}

}  // namespace kit
