#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <memory>
#include <thread>

#include "kit/linux/DBusConnection.h"
#include "kit/linux/testing/MockBusService.h"
#include "kit/linux/testing/PrivateBus.h"
#include "kit/testing/TestEnvironment.h"

namespace kit::testing {

// The base of tests that meet system and session services on a bus of their
// own (PrivateBus): the test environment, then the bus, which must have
// started. A fixture with its own SetUp calls this one first:
//
//   void SetUp() override { ASSERT_NO_FATAL_FAILURE(PrivateBusTestBase::SetUp()); ... }
class PrivateBusTestBase : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(bus_.started()); }

  // A connection to `bus` as the code under test opens one; both buses are the private one.
  static std::shared_ptr<DBusConnection> connectTo(DBusConnection::Bus bus) {
    return std::make_shared<DBusConnection>(DBusConnection::addressOf(bus));
  }
  // Returns once `service` owns its name, so calls to it reach its handlers.
  void waitUntilOwned(const MockBusService& service) {
    ASSERT_TRUE(env_.runUntil([&] { return service.isOwner(); }));
  }
  // Takes `service` off the bus as a service that quits does: its name given
  // up first, so the answers it already sent reach their callers ahead of
  // anything said after it left, then its connection closed.
  void leave(MockBusService& service) {
    service.releaseName();
    ASSERT_TRUE(env_.runUntil([&] { return !service.isOwner(); }));
    service.vanish();
  }

  // Whether dropping `connection`, its last reference, is over within
  // `limit`. One that is not is left to hang on a thread of its own, so the
  // test can say so instead of hanging itself.
  static bool closesWithin(std::shared_ptr<DBusConnection> connection, std::chrono::milliseconds limit) {
    auto closed = std::make_shared<std::promise<void>>();
    std::future<void> done = closed->get_future();
    std::thread([connection = std::move(connection), closed]() mutable {
      connection.reset();
      closed->set_value();
    }).detach();
    return done.wait_for(limit) == std::future_status::ready;
  }

  TestEnvironment env_;  // First: made first, destroyed last.
  PrivateBus bus_;
};

}  // namespace kit::testing
