#pragma once

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "kit/linux/DBusConnection.h"

namespace kit::testing {

// A service on the test's bus (PrivateBus), answering on the main loop, so a
// test drives it with runUntil like any other peer: methods answered by the
// handlers given to on(), properties kept in a table (Get, GetAll and Set of
// org.freedesktop.DBus.Properties, unless on() answers them), signals sent
// with emit(). Every call is recorded. Unknown methods get
// org.freedesktop.DBus.Error.UnknownMethod.
//
//   kit::testing::MockBusService peer("org.example.Peer");
//   peer.on("org.example.Peer", "Hello", [](const auto& call) { call.reply(g_variant_new("(s)", "hi")); });
//   ASSERT_TRUE(env.runUntil([&] { return peer.isOwner(); }));
class MockBusService {
 public:
  // Connects to DBUS_SESSION_BUS_ADDRESS and asks for `name`.
  explicit MockBusService(std::string name);
  ~MockBusService();

  bool isOwner() const { return owner_; }
  // Whether the bus has put it in the queue for a name another service owns:
  // it becomes the owner the moment that one gives the name up.
  bool isQueued() const { return queued_; }

  using Handler = std::function<void(const DBusConnection::MethodCall&)>;
  void on(const std::string& interface, const std::string& method, Handler handler);
  void setProperty(const std::string& path, const std::string& interface, const std::string& name, GVariant* value);
  // Null when not set.
  GVariant* property(const std::string& path, const std::string& interface, const std::string& name) const;
  void emit(const std::string& path, const std::string& interface, const std::string& member, GVariant* parameters);

  struct Call {
    std::string path;
    std::string interface;
    std::string method;
    std::string parameters;  // printed as GVariant text, e.g. "('tollan', uint32 8)"
  };
  const std::vector<Call>& calls() const { return calls_; }
  // The calls of `interface`.`method`, in order.
  std::vector<Call> callsOf(const std::string& interface, const std::string& method) const;

  // Gives the name up; isOwner() turns false once the bus has answered. The
  // bus handles a connection's messages in order, so by then it has passed on
  // every answer this service gave before.
  void releaseName();
  // Leaves the bus at once, as a crash would: the name has no owner any more,
  // and answers the bus has not read yet may be lost with the connection.
  void vanish();

 private:
  void handle(const DBusConnection::MethodCall& call);

  std::string name_;
  std::unique_ptr<DBusConnection> connection_;
  bool owner_ = false;
  bool queued_ = false;
  std::map<std::string, Handler> handlers_;  // by "interface.method"
  std::map<std::string, std::map<std::string, GVariantRef>> properties_;  // by "path interface", then name
  std::vector<Call> calls_;
};

}  // namespace kit::testing
