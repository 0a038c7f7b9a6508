#pragma once

#include <memory>
#include <optional>
#include <string>

#include "kit/linux/testing/ChildProcess.h"

namespace kit::testing {

// A message bus of the test's own: a dbus-daemon on a private address that
// starts no services, so a service is there only when the test offers it.
// While it lives, both DBUS_SESSION_BUS_ADDRESS and DBUS_SYSTEM_BUS_ADDRESS
// point at it (the old values come back after), so the session and the
// system services of the code under test meet on it.
class PrivateBus {
 public:
  PrivateBus();
  ~PrivateBus();
  PrivateBus(const PrivateBus&) = delete;
  PrivateBus& operator=(const PrivateBus&) = delete;

  bool started() const { return !address_.empty(); }
  const std::string& address() const { return address_; }

 private:
  std::string folder_;
  std::unique_ptr<ChildProcess> daemon_;
  std::string address_;
  std::optional<std::string> oldSession_;
  std::optional<std::string> oldSystem_;
};

}  // namespace kit::testing
