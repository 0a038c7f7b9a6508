#pragma once

#include <memory>

namespace kit {

// The device battery, one per AppContext: the machine's own (kit/linux), a
// fixed level in tests, or, when nothing was installed, a device that does
// not report a level. Main thread only.
class Battery {
 public:
  virtual ~Battery();

  static Battery& current();
  // Makes `battery` the current context's battery; install before first use.
  static Battery& install(std::unique_ptr<Battery> battery);

  // While off, the level is unknown.
  void setBatteryMonitoringEnabled(bool enabled) { monitoring_ = enabled; }
  bool isBatteryMonitoringEnabled() const { return monitoring_; }

  // The charge from 0 to 1, or -1 when unknown (monitoring off, or no battery).
  float batteryLevel() const { return monitoring_ ? readLevel() : -1; }

 protected:
  Battery() = default;
  // 0 to 1, or -1 when unknown.
  virtual float readLevel() const = 0;

 private:
  bool monitoring_ = false;
};

// A battery that always reports the same level: configuration, and tests.
class FixedBattery final : public Battery {
 public:
  explicit FixedBattery(float level) : level_(level) {}

 protected:
  float readLevel() const override { return level_; }

 private:
  float level_;
};

}  // namespace kit
