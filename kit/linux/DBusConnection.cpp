#include "kit/linux/DBusConnection.h"

#include <gio/gio.h>

#include <cstdlib>
#include <deque>
#include <filesystem>
#include <mutex>
#include <thread>
#include <unordered_map>

#include "kit/base/Check.h"
#include "kit/base/Log.h"
#include "kit/base/RunLoop.h"

namespace kit {

GVariantRef GVariantRef::take(GVariant* value) {
  GVariantRef ref;
  ref.value_ = value ? g_variant_take_ref(value) : nullptr;
  return ref;
}

GVariantRef::GVariantRef(const GVariantRef& other)
    : value_(other.value_ ? g_variant_ref(other.value_) : nullptr) {}

GVariantRef& GVariantRef::operator=(const GVariantRef& other) {
  if (this != &other) *this = GVariantRef(other);
  return *this;
}

GVariantRef& GVariantRef::operator=(GVariantRef&& other) noexcept {
  if (this != &other) {
    if (value_) g_variant_unref(value_);
    value_ = other.value_;
    other.value_ = nullptr;
  }
  return *this;
}

GVariantRef::~GVariantRef() {
  if (value_) g_variant_unref(value_);
}

// What the main side keeps; the bus thread reaches it only through posts to
// the main loop that hold a weak reference, so nothing arrives once it is gone.
struct DBusConnection::Handlers {
  std::unordered_map<CallId, std::function<void(Reply)>> calls;
  std::unordered_map<SubscriptionId, std::function<void(const Signal&)>> signals;
  std::function<void(const MethodCall&)> server;
};

namespace {

constexpr char kNoBusError[] = "org.freedesktop.DBus.Error.NoServer";

const char* orNull(const std::string& text) { return text.empty() ? nullptr : text.c_str(); }

// Fills in the D-Bus name and the message of `error`, and frees it.
void takeError(GError* error, DBusConnection::Reply& reply) {
  if (char* remote = g_dbus_error_get_remote_error(error)) {
    reply.errorName = remote;
    g_free(remote);
    g_dbus_error_strip_remote_error(error);
  } else if (g_error_matches(error, G_IO_ERROR, G_IO_ERROR_TIMED_OUT)) {
    reply.errorName = "org.freedesktop.DBus.Error.NoReply";
  } else if (g_error_matches(error, G_IO_ERROR, G_IO_ERROR_INVALID_ARGUMENT)) {
    // GDBus's word for an answer of another type than the call named.
    reply.errorName = DBusConnection::kWrongReplyType;
  } else {
    char* name = g_dbus_error_encode_gerror(error);
    reply.errorName = name;
    g_free(name);
  }
  reply.errorMessage = error->message;
  g_error_free(error);
}

// What GDBus refuses to send: it would drop such a call without ever calling
// back, and the connection would wait for it at shutdown. Empty when fine.
std::string malformedCall(const std::string& destination, const std::string& path, const std::string& interface,
                          const std::string& method, GVariant* parameters, const std::string& replyType,
                          int timeoutMs) {
  if (!destination.empty() && !g_dbus_is_name(destination.c_str())) return "bad bus name '" + destination + "'";
  if (!g_variant_is_object_path(path.c_str())) return "bad object path '" + path + "'";
  if (!g_dbus_is_interface_name(interface.c_str())) return "bad interface name '" + interface + "'";
  if (!g_dbus_is_member_name(method.c_str())) return "bad method name '" + method + "'";
  if (parameters && !g_variant_is_of_type(parameters, G_VARIANT_TYPE_TUPLE)) return "arguments are not a tuple";
  if (!g_variant_type_string_is_valid(replyType.c_str()) ||
      !g_variant_type_is_tuple(G_VARIANT_TYPE(replyType.c_str()))) {
    return "bad reply type '" + replyType + "'";
  }
  if (timeoutMs < -1) return "bad time-out";
  return {};
}

// How long shutdown gives the cancelled calls to complete. They complete at
// once; this only bounds a wait that could otherwise be endless.
constexpr guint kShutdownGraceMs = 500;

}  // namespace

// The GLib side: a thread iterating its own GMainContext, where GDBus
// delivers the completions and signals of this connection. Work comes in
// through a queue of our own (so that what it hands over is ordered for the
// thread sanitizer too) and results leave through the main loop's inbox.
class DBusConnection::Thread {
 public:
  using Task = std::function<void(Thread&)>;

  Thread(std::string address, std::weak_ptr<Handlers> handlers)
      : handlers_(std::move(handlers)),
        address_(std::move(address)),
        context_(g_main_context_new()),
        cancellable_(g_cancellable_new()) {
    thread_ = std::thread([this] { run(); });
  }

  ~Thread() {
    {
      std::lock_guard lock(mutex_);
      quit_ = true;
    }
    // Also ends a connection attempt in progress.
    g_cancellable_cancel(cancellable_);
    g_main_context_wakeup(context_);
    thread_.join();
    g_object_unref(cancellable_);
    g_main_context_unref(context_);
  }

  void post(Task task) {
    {
      std::lock_guard lock(mutex_);
      tasks_.push_back(std::move(task));
    }
    g_main_context_wakeup(context_);
  }

  // Bus thread only from here on.
  GDBusConnection* connection() const { return connection_; }
  const std::string& connectError() const { return connectError_; }
  GCancellable* cancellable() const { return cancellable_; }
  const std::weak_ptr<Handlers>& handlers() const { return handlers_; }

  void deliverReply(CallId id, Reply reply) {
    RunLoop::postToMainFromAnyThread([handlers = handlers_, id, reply = std::move(reply)]() mutable {
      std::shared_ptr<Handlers> alive = handlers.lock();
      if (!alive) return;
      auto it = alive->calls.find(id);
      if (it == alive->calls.end()) return;
      std::function<void(Reply)> handler = std::move(it->second);
      alive->calls.erase(it);
      handler(std::move(reply));
    });
  }

  void call(CallId id, const std::string& destination, const std::string& path, const std::string& interface,
            const std::string& method, const GVariantRef& parameters, const std::string& replyType, int timeoutMs) {
    const std::string malformed =
        malformedCall(destination, path, interface, method, parameters.get(), replyType, timeoutMs);
    if (!malformed.empty()) {
      KIT_LOG(kWarning) << "D-Bus: not calling " << interface << "." << method << ": " << malformed;
      deliverReply(id, Reply{{}, "org.freedesktop.DBus.Error.InvalidArgs", malformed});
      return;
    }
    if (!connection_) {
      deliverReply(id, Reply{{}, kNoBusError, connectError_});
      return;
    }
    ++pending_;
    g_dbus_connection_call(connection_, orNull(destination), path.c_str(), interface.c_str(), method.c_str(),
                           parameters.get(), G_VARIANT_TYPE(replyType.c_str()), G_DBUS_CALL_FLAGS_NONE, timeoutMs,
                           cancellable_, &Thread::callDone, new Pending{this, id});
  }

  void subscribe(SubscriptionId id, const std::string& sender, const std::string& path, const std::string& interface,
                 const std::string& member, const std::string& parameterType, const std::string& arg0) {
    if (!connection_) return;
    if (!g_variant_type_string_is_valid(parameterType.c_str())) {
      KIT_LOG(kWarning) << "D-Bus: not subscribing to " << interface << "." << member << ": bad type '"
                        << parameterType << "'";
      return;
    }
    ++pending_;
    auto* pending = new Pending{this, id};
    pending->signalType = parameterType;
    subscriptions_[id] = g_dbus_connection_signal_subscribe(
        connection_, orNull(sender), orNull(interface), orNull(member), orNull(path), orNull(arg0),
        G_DBUS_SIGNAL_FLAGS_NONE, &Thread::signalArrived, pending, &Thread::forget);
  }

  void unsubscribe(SubscriptionId id) {
    auto it = subscriptions_.find(id);
    if (it == subscriptions_.end()) return;
    g_dbus_connection_signal_unsubscribe(connection_, it->second);
    subscriptions_.erase(it);
  }

  void serve() {
    if (!connection_ || serving_) return;
    serving_ = true;
    // The filter runs on GDBus's own thread, possibly even after it was
    // removed, so what it reads lives as long as the connection.
    auto* target = new std::weak_ptr<Handlers>(handlers_);
    g_object_set_data_full(G_OBJECT(connection_), "kit-method-call-target", target,
                           [](gpointer p) { delete static_cast<std::weak_ptr<Handlers>*>(p); });
    g_dbus_connection_add_filter(connection_, &Thread::filter, target, nullptr);
  }

 private:
  struct Pending {
    Thread* thread;
    uint64_t id;
    std::string signalType;       // a subscription's: the arguments it takes
    bool reportedWrongType = false;  // said once per subscription, not per signal
  };

  void run() {
    g_main_context_push_thread_default(context_);
    GError* error = nullptr;
    if (address_.empty()) {
      connectError_ = "no bus on this machine";
    } else {
      connection_ = g_dbus_connection_new_for_address_sync(
          address_.c_str(),
          static_cast<GDBusConnectionFlags>(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                            G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
          nullptr, cancellable_, &error);
      if (!connection_) {
        connectError_ = "cannot connect to " + address_ + ": " + error->message;
        g_error_free(error);
      }
    }
    for (;;) {
      std::deque<Task> tasks;
      bool quit;
      {
        std::lock_guard lock(mutex_);
        tasks.swap(tasks_);
        quit = quit_;
      }
      for (Task& task : tasks) task(*this);
      if (quit) break;
      g_main_context_iteration(context_, TRUE);
    }
    // The cancellable is cancelled: the calls in flight complete at once, and
    // the subscriptions' data is freed on this context.
    for (const auto& [id, handle] : subscriptions_) g_dbus_connection_signal_unsubscribe(connection_, handle);
    subscriptions_.clear();
    waitForPending();
    if (connection_) {
      // Answers and signals already sent go out before the peers see us leave.
      g_dbus_connection_flush_sync(connection_, nullptr, nullptr);
      g_dbus_connection_close_sync(connection_, nullptr, nullptr);
      g_object_unref(connection_);
      connection_ = nullptr;
    }
    while (g_main_context_iteration(context_, FALSE)) {
    }
    g_main_context_pop_thread_default(context_);
  }

  // Until every cancelled call has completed, but never for long: a call
  // GDBus will not complete must not hold the application's exit.
  void waitForPending() {
    bool late = false;
    GSource* grace = g_timeout_source_new(kShutdownGraceMs);
    g_source_set_callback(
        grace, [](gpointer flag) -> gboolean {
          *static_cast<bool*>(flag) = true;
          return G_SOURCE_REMOVE;
        },
        &late, nullptr);
    g_source_attach(grace, context_);
    while (pending_ > 0 && !late) g_main_context_iteration(context_, TRUE);
    g_source_destroy(grace);
    g_source_unref(grace);
    if (pending_ > 0) KIT_LOG(kWarning) << "D-Bus: " << pending_ << " calls did not end; closing without them";
  }

  static void callDone(GObject* source, GAsyncResult* result, gpointer data) {
    auto* pending = static_cast<Pending*>(data);
    GError* error = nullptr;
    Reply reply;
    if (GVariant* body = g_dbus_connection_call_finish(G_DBUS_CONNECTION(source), result, &error)) {
      reply.body = GVariantRef::take(body);
    } else {
      takeError(error, reply);
    }
    pending->thread->deliverReply(pending->id, std::move(reply));
    --pending->thread->pending_;
    delete pending;
  }

  static void signalArrived(GDBusConnection*, const gchar* sender, const gchar* path, const gchar* interface,
                            const gchar* member, GVariant* parameters, gpointer data) {
    auto* pending = static_cast<Pending*>(data);
    if (!g_variant_is_of_type(parameters, G_VARIANT_TYPE(pending->signalType.c_str()))) {
      if (!pending->reportedWrongType) {
        KIT_LOG(kWarning) << "D-Bus: ignoring " << interface << "." << member << " from " << (sender ? sender : "?")
                          << ": its arguments are " << g_variant_get_type_string(parameters) << ", not "
                          << pending->signalType;
      }
      pending->reportedWrongType = true;
      return;
    }
    Signal signal{sender ? sender : "", path, interface, member, GVariantRef::take(g_variant_ref(parameters))};
    RunLoop::postToMainFromAnyThread([handlers = pending->thread->handlers_, id = pending->id, signal] {
      std::shared_ptr<Handlers> alive = handlers.lock();
      if (!alive) return;
      auto it = alive->signals.find(id);
      if (it == alive->signals.end()) return;
      // A copy: the handler may drop its own subscription.
      std::function<void(const Signal&)> handler = it->second;
      handler(signal);
    });
  }

  static void forget(gpointer data) {
    auto* pending = static_cast<Pending*>(data);
    --pending->thread->pending_;
    delete pending;
  }

  static GDBusMessage* filter(GDBusConnection* connection, GDBusMessage* message, gboolean incoming, gpointer data) {
    if (!incoming || g_dbus_message_get_message_type(message) != G_DBUS_MESSAGE_TYPE_METHOD_CALL) return message;
    auto call = std::make_shared<MethodCall>();
    const char* sender = g_dbus_message_get_sender(message);
    const char* interface = g_dbus_message_get_interface(message);
    call->sender_ = sender ? sender : "";
    call->path_ = g_dbus_message_get_path(message);
    call->interface_ = interface ? interface : "";
    call->method_ = g_dbus_message_get_member(message);
    if (GVariant* body = g_dbus_message_get_body(message)) call->parameters_ = GVariantRef::take(g_variant_ref(body));
    call->message_ = std::shared_ptr<void>(message, g_object_unref);  // the filter owns `message`
    call->connection_ = std::shared_ptr<void>(g_object_ref(connection), g_object_unref);
    RunLoop::postToMainFromAnyThread([handlers = *static_cast<std::weak_ptr<Handlers>*>(data), call] {
      std::shared_ptr<Handlers> alive = handlers.lock();
      if (!alive || !alive->server) return;
      std::function<void(const MethodCall&)> server = alive->server;
      server(*call);
    });
    return nullptr;
  }

  // Set before the thread starts, then read-only.
  const std::weak_ptr<Handlers> handlers_;
  const std::string address_;
  GMainContext* const context_;
  GCancellable* const cancellable_;

  std::mutex mutex_;
  std::deque<Task> tasks_;
  bool quit_ = false;

  // The bus thread's own.
  GDBusConnection* connection_ = nullptr;
  std::string connectError_;
  std::unordered_map<SubscriptionId, guint> subscriptions_;
  int pending_ = 0;  // calls in flight and subscriptions whose data is not yet freed
  bool serving_ = false;

  std::thread thread_;  // Last: starts when the rest is made.
};

std::string DBusConnection::addressOf(Bus bus) {
  const char* set = std::getenv(bus == Bus::kSession ? "DBUS_SESSION_BUS_ADDRESS" : "DBUS_SYSTEM_BUS_ADDRESS");
  if (set && *set) return set;
  std::error_code error;
  if (bus == Bus::kSession) {
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    if (!runtime || !*runtime) return {};
    const std::string socket = std::string(runtime) + "/bus";
    return std::filesystem::is_socket(socket, error) ? "unix:path=" + socket : std::string();
  }
  for (const char* socket : {"/run/dbus/system_bus_socket", "/var/run/dbus/system_bus_socket"}) {
    if (std::filesystem::is_socket(socket, error)) return std::string("unix:path=") + socket;
  }
  return {};
}

DBusConnection::DBusConnection(std::string address)
    : handlers_(std::make_shared<Handlers>()), thread_(std::make_unique<Thread>(std::move(address), handlers_)) {}

DBusConnection::~DBusConnection() {
  // Posts still on their way find no handlers.
  handlers_.reset();
  thread_.reset();
}

DBusConnection::CallId DBusConnection::call(const std::string& destination, const std::string& path,
                                            const std::string& interface, const std::string& method,
                                            GVariant* parameters, const std::string& replyType,
                                            std::function<void(Reply)> onReply, int timeoutMs) {
  KIT_DCHECK_ON_MAIN_THREAD();
  const CallId id = nextId_++;
  handlers_->calls[id] = std::move(onReply);
  thread_->post([=, parameters = GVariantRef::take(parameters)](Thread& thread) {
    thread.call(id, destination, path, interface, method, parameters, replyType, timeoutMs);
  });
  return id;
}

void DBusConnection::cancel(CallId id) { handlers_->calls.erase(id); }

DBusConnection::SubscriptionId DBusConnection::subscribe(const std::string& sender, const std::string& path,
                                                         const std::string& interface, const std::string& member,
                                                         const std::string& parameterType,
                                                         std::function<void(const Signal&)> handler,
                                                         const std::string& arg0) {
  KIT_DCHECK_ON_MAIN_THREAD();
  const SubscriptionId id = nextId_++;
  handlers_->signals[id] = std::move(handler);
  thread_->post([=](Thread& thread) { thread.subscribe(id, sender, path, interface, member, parameterType, arg0); });
  return id;
}

void DBusConnection::unsubscribe(SubscriptionId id) {
  if (handlers_->signals.erase(id) == 0) return;
  thread_->post([id](Thread& thread) { thread.unsubscribe(id); });
}

DBusConnection::SubscriptionId DBusConnection::watchName(const std::string& name,
                                                         std::function<void(const std::string& owner)> onChange) {
  const SubscriptionId id = subscribe(
      "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus", "NameOwnerChanged", "(sss)",
      [onChange](const Signal& signal) {
        const char* newOwner = "";
        g_variant_get(signal.parameters.get(), "(&s&s&s)", nullptr, nullptr, &newOwner);
        onChange(newOwner);
      },
      name);
  // Asked after subscribing, so that no change falls between the answer and
  // the signals. A name without an owner answers with an error.
  std::weak_ptr<Handlers> handlers = handlers_;
  call("org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus", "GetNameOwner",
       g_variant_new("(s)", name.c_str()), "(s)", [handlers, id, onChange](Reply reply) {
         std::shared_ptr<Handlers> alive = handlers.lock();
         if (!alive || !alive->signals.contains(id)) return;
         const char* owner = "";
         if (reply.ok()) g_variant_get(reply.body.get(), "(&s)", &owner);
         onChange(owner);
       });
  return id;
}

void DBusConnection::emitSignal(const std::string& path, const std::string& interface, const std::string& member,
                                GVariant* parameters) {
  thread_->post([=, parameters = GVariantRef::take(parameters)](Thread& thread) {
    GError* error = nullptr;
    if (!thread.connection()) return;
    if (!g_dbus_connection_emit_signal(thread.connection(), nullptr, path.c_str(), interface.c_str(), member.c_str(),
                                       parameters.get(), &error)) {
      KIT_LOG(kWarning) << "D-Bus: cannot emit " << interface << "." << member << ": " << error->message;
      g_error_free(error);
    }
  });
}

void DBusConnection::serveMethodCalls(std::function<void(const MethodCall&)> handler) {
  handlers_->server = std::move(handler);
  thread_->post([](Thread& thread) { thread.serve(); });
}

namespace {

void sendOrLog(const std::shared_ptr<void>& connection, GDBusMessage* message) {
  GError* error = nullptr;
  if (!g_dbus_connection_send_message(static_cast<GDBusConnection*>(connection.get()), message,
                                      G_DBUS_SEND_MESSAGE_FLAGS_NONE, nullptr, &error)) {
    KIT_LOG(kWarning) << "D-Bus: cannot answer a call: " << error->message;
    g_error_free(error);
  }
  g_object_unref(message);
}

}  // namespace

void DBusConnection::MethodCall::reply(GVariant* outArguments) const {
  GDBusMessage* message = g_dbus_message_new_method_reply(static_cast<GDBusMessage*>(message_.get()));
  if (outArguments) g_dbus_message_set_body(message, outArguments);
  sendOrLog(connection_, message);
}

void DBusConnection::MethodCall::replyError(const std::string& name, const std::string& text) const {
  sendOrLog(connection_, g_dbus_message_new_method_error_literal(static_cast<GDBusMessage*>(message_.get()),
                                                                 name.c_str(), text.c_str()));
}

}  // namespace kit
