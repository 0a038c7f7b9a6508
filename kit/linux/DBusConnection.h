#pragma once

#include <cstdint>
#include <functional>
#include <limits>
#include <memory>
#include <string>

typedef struct _GVariant GVariant;

namespace kit {

// One reference to an immutable GVariant (or none). GVariants may be shared
// between threads, so a value made on the main thread can travel to the bus
// thread and back.
class GVariantRef {
 public:
  GVariantRef() = default;
  // Takes ownership of `value`: a floating reference becomes an owned one.
  static GVariantRef take(GVariant* value);
  GVariantRef(const GVariantRef& other);
  GVariantRef& operator=(const GVariantRef& other);
  GVariantRef(GVariantRef&& other) noexcept : value_(other.value_) { other.value_ = nullptr; }
  GVariantRef& operator=(GVariantRef&& other) noexcept;
  ~GVariantRef();

  GVariant* get() const { return value_; }
  explicit operator bool() const { return value_ != nullptr; }

 private:
  GVariant* value_ = nullptr;
};

// A client connection to one message bus, served by a GLib thread of its own:
// every call is asynchronous and its outcome, like every signal, is handed to
// the main loop. Nothing here blocks the main thread. A bus that cannot be
// reached makes every call answer with an error, so a service falls back the
// same way whether the bus, the peer or the peer's answer is missing.
//
// Peers are not trusted: every call names the type of the answer it expects
// and every subscription the type of its signal's arguments. An answer of
// another type arrives as an error (kWrongReplyType), a signal of another
// type is dropped, so a handler only ever reads what it asked for.
// Destroying the connection never waits for a peer: calls still in flight
// are cancelled and their handlers never run.
//
// Main thread only. Handlers run on the main loop and never after their
// subscription was dropped, their call cancelled or the connection destroyed.
//
//   kit::DBusConnection bus(kit::DBusConnection::addressOf(kit::DBusConnection::Bus::kSession));
//   bus.call("org.example.Peer", "/org/example/Peer", "org.example.Peer", "Hello", nullptr, "(s)",
//            [](kit::DBusConnection::Reply reply) { if (!reply.ok()) KIT_LOG(kInfo) << reply.errorMessage; });
class DBusConnection {
 public:
  enum class Bus { kSession, kSystem };
  // DBUS_SESSION_BUS_ADDRESS or DBUS_SYSTEM_BUS_ADDRESS when set, else the
  // usual socket when it exists; empty when this machine has no such bus.
  // Nothing is ever started to provide one.
  static std::string addressOf(Bus bus);

  // Connects to the bus at `address` on the bus thread.
  explicit DBusConnection(std::string address);
  ~DBusConnection();
  DBusConnection(const DBusConnection&) = delete;
  DBusConnection& operator=(const DBusConnection&) = delete;

  // The error name of an answer whose type is not the one the call named.
  static constexpr char kWrongReplyType[] = "org.freedesktop.DBus.Error.InvalidSignature";

  struct Reply {
    GVariantRef body;  // the out arguments, of the type the call named; null on error
    std::string errorName;
    std::string errorMessage;
    bool ok() const { return errorName.empty(); }
  };
  using CallId = uint64_t;
  static constexpr int kDefaultTimeoutMs = -1;  // the bus's usual 25 s
  // For a call a person may take a while to answer (a permission prompt); it
  // still ends when the connection does.
  static constexpr int kNoTimeoutMs = std::numeric_limits<int>::max();
  // Calls `method` with `parameters` (a tuple, floating or owned; null for
  // none). `replyType` is the type of the out arguments, a tuple: "()" for
  // none, "(o)" for one object path. onReply runs on the main loop unless the
  // call was cancelled; a call that cannot be sent as given (a malformed
  // path or name) answers with org.freedesktop.DBus.Error.InvalidArgs.
  CallId call(const std::string& destination, const std::string& path, const std::string& interface,
              const std::string& method, GVariant* parameters, const std::string& replyType,
              std::function<void(Reply)> onReply, int timeoutMs = kDefaultTimeoutMs);
  void cancel(CallId id);

  struct Signal {
    std::string sender;
    std::string path;
    std::string interface;
    std::string member;
    GVariantRef parameters;
  };
  using SubscriptionId = uint64_t;
  // Signals matching every non-empty field whose arguments have
  // `parameterType` (a tuple type, "(oo)"); others are dropped. `arg0`
  // matches the first string argument.
  SubscriptionId subscribe(const std::string& sender, const std::string& path, const std::string& interface,
                           const std::string& member, const std::string& parameterType,
                           std::function<void(const Signal&)> handler, const std::string& arg0 = {});
  void unsubscribe(SubscriptionId id);
  // Tells onChange the unique name of `name`'s owner ("" for none): once when
  // that is known, then at every change, including a name handed straight
  // from its owner to the next one in the bus's queue, which is another
  // service that knows nothing of what the one before was told. Dropped with
  // unsubscribe().
  SubscriptionId watchName(const std::string& name,
                           std::function<void(const std::string& owner)> onChange);

  void emitSignal(const std::string& path, const std::string& interface, const std::string& member,
                  GVariant* parameters);

  // The peer side, for services this process offers (mock services in tests):
  // every method call that reaches this connection goes to the handler, which
  // answers it with reply() or replyError(), from the main loop.
  class MethodCall {
   public:
    const std::string& sender() const { return sender_; }
    const std::string& path() const { return path_; }
    const std::string& interface() const { return interface_; }
    const std::string& method() const { return method_; }
    GVariant* parameters() const { return parameters_.get(); }
    void reply(GVariant* outArguments) const;
    void replyError(const std::string& name, const std::string& message) const;

   private:
    friend class DBusConnection;
    std::string sender_, path_, interface_, method_;
    GVariantRef parameters_;
    std::shared_ptr<void> message_;     // the GDBusMessage
    std::shared_ptr<void> connection_;  // the GDBusConnection
  };
  void serveMethodCalls(std::function<void(const MethodCall&)> handler);

 private:
  struct Handlers;
  class Thread;
  std::shared_ptr<Handlers> handlers_;
  std::unique_ptr<Thread> thread_;
  uint64_t nextId_ = 1;
};

}  // namespace kit
