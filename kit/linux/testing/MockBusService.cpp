#include "kit/linux/testing/MockBusService.h"

#include <gio/gio.h>

namespace kit::testing {
namespace {

constexpr char kPropertiesInterface[] = "org.freedesktop.DBus.Properties";

std::string printed(GVariant* value) {
  if (!value) return "()";
  gchar* text = g_variant_print(value, FALSE);
  std::string result = text;
  g_free(text);
  return result;
}

}  // namespace

MockBusService::MockBusService(std::string name)
    : name_(std::move(name)),
      connection_(std::make_unique<DBusConnection>(DBusConnection::addressOf(DBusConnection::Bus::kSession))) {
  // Safe: the connection belongs to this object and drops its handlers with it.
  connection_->serveMethodCalls([this](const DBusConnection::MethodCall& call) { handle(call); });
  // The bus says NameAcquired once the name is ours: at once, or when an
  // owner that is leaving (the previous test case's) has gone.
  connection_->subscribe("org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus", "NameAcquired", "(s)",
                         [this](const DBusConnection::Signal&) {
                           owner_ = true;
                           queued_ = false;
                         },
                         name_);
  // Safe: as above.
  connection_->call("org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus", "RequestName",
                    g_variant_new("(su)", name_.c_str(), 0u), "(u)", [this](DBusConnection::Reply reply) {
                      constexpr guint32 kInQueue = 2;
                      guint32 answer = 0;
                      if (reply.ok()) g_variant_get(reply.body.get(), "(u)", &answer);
                      queued_ = answer == kInQueue && !owner_;
                    });
}

MockBusService::~MockBusService() = default;

void MockBusService::on(const std::string& interface, const std::string& method, Handler handler) {
  handlers_[interface + "." + method] = std::move(handler);
}

void MockBusService::setProperty(const std::string& path, const std::string& interface, const std::string& name,
                                 GVariant* value) {
  properties_[path + " " + interface][name] = GVariantRef::take(value);
}

GVariant* MockBusService::property(const std::string& path, const std::string& interface,
                                   const std::string& name) const {
  auto object = properties_.find(path + " " + interface);
  if (object == properties_.end()) return nullptr;
  auto it = object->second.find(name);
  return it == object->second.end() ? nullptr : it->second.get();
}

void MockBusService::emit(const std::string& path, const std::string& interface, const std::string& member,
                          GVariant* parameters) {
  if (connection_) connection_->emitSignal(path, interface, member, parameters);
}

std::vector<MockBusService::Call> MockBusService::callsOf(const std::string& interface,
                                                          const std::string& method) const {
  std::vector<Call> found;
  for (const Call& call : calls_) {
    if (call.interface == interface && call.method == method) found.push_back(call);
  }
  return found;
}

void MockBusService::releaseName() {
  if (!connection_) return;
  // Safe: the connection belongs to this object and drops its handlers with it.
  connection_->call("org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus", "ReleaseName",
                    g_variant_new("(s)", name_.c_str()), "(u)",
                    [this](DBusConnection::Reply) { owner_ = false; });
}

void MockBusService::vanish() {
  connection_.reset();
  owner_ = false;
}

void MockBusService::handle(const DBusConnection::MethodCall& call) {
  calls_.push_back({call.path(), call.interface(), call.method(), printed(call.parameters())});
  // A handler of the test's own comes first, even for the properties.
  if (auto it = handlers_.find(call.interface() + "." + call.method()); it != handlers_.end()) {
    it->second(call);
    return;
  }
  if (call.interface() == kPropertiesInterface) {
    const char* interface = "";
    const char* name = "";
    if (call.method() == "Get" && g_variant_is_of_type(call.parameters(), G_VARIANT_TYPE("(ss)"))) {
      g_variant_get(call.parameters(), "(&s&s)", &interface, &name);
      if (GVariant* value = property(call.path(), interface, name)) {
        call.reply(g_variant_new("(v)", value));
        return;
      }
    } else if (call.method() == "GetAll" && g_variant_is_of_type(call.parameters(), G_VARIANT_TYPE("(s)"))) {
      g_variant_get(call.parameters(), "(&s)", &interface);
      GVariantBuilder all;
      g_variant_builder_init(&all, G_VARIANT_TYPE("a{sv}"));
      auto object = properties_.find(call.path() + " " + interface);
      if (object != properties_.end()) {
        for (const auto& [key, value] : object->second) g_variant_builder_add(&all, "{sv}", key.c_str(), value.get());
      }
      call.reply(g_variant_new("(a{sv})", &all));
      return;
    } else if (call.method() == "Set" && g_variant_is_of_type(call.parameters(), G_VARIANT_TYPE("(ssv)"))) {
      GVariant* value = nullptr;
      g_variant_get(call.parameters(), "(&s&sv)", &interface, &name, &value);
      setProperty(call.path(), interface, name, value);  // takes `value`
      call.reply(nullptr);
      return;
    }
    call.replyError("org.freedesktop.DBus.Error.InvalidArgs", "no such property");
    return;
  }
  call.replyError("org.freedesktop.DBus.Error.UnknownMethod", "no method " + call.method());
}

}  // namespace kit::testing
