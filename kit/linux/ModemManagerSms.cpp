#include "kit/linux/ModemManagerSms.h"

#include <gio/gio.h>

#include "kit/base/Log.h"

namespace kit {
namespace {

constexpr char kModemManager[] = "org.freedesktop.ModemManager1";
constexpr char kModemManagerPath[] = "/org/freedesktop/ModemManager1";
constexpr char kMessaging[] = "org.freedesktop.ModemManager1.Modem.Messaging";
constexpr char kSms[] = "org.freedesktop.ModemManager1.Sms";
// A message may wait for the network a while before the modem answers.
constexpr int kSendTimeoutMs = 120'000;

}  // namespace

ModemManagerSms::ModemManagerSms(std::shared_ptr<DBusConnection> systemBus) : bus_(std::move(systemBus)) {}

ModemManagerSms::~ModemManagerSms() = default;

void ModemManagerSms::send(std::vector<std::string> recipients, std::string body,
                           std::function<void(Outcome)> done) {
  recipients_ = std::move(recipients);
  body_ = std::move(body);
  next_ = 0;
  done_ = std::move(done);
  bus_->call(kModemManager, kModemManagerPath, "org.freedesktop.DBus.ObjectManager", "GetManagedObjects", nullptr,
             "(a{oa{sa{sv}}})", weakFactory_.bind(&ModemManagerSms::didListModems));
}

void ModemManagerSms::didListModems(DBusConnection::Reply reply) {
  if (!reply.ok()) {
    finish(Outcome::kNoModem, reply.errorMessage);
    return;
  }
  modemPath_.clear();
  GVariant* objects = g_variant_get_child_value(reply.body.get(), 0);
  GVariantIter iter;
  g_variant_iter_init(&iter, objects);
  const char* path = nullptr;
  GVariant* interfaces = nullptr;
  while (modemPath_.empty() && g_variant_iter_next(&iter, "{&o@a{sa{sv}}}", &path, &interfaces)) {
    GVariant* messaging = g_variant_lookup_value(interfaces, kMessaging, nullptr);
    if (messaging) {
      modemPath_ = path;
      g_variant_unref(messaging);
    }
    g_variant_unref(interfaces);
  }
  g_variant_unref(objects);
  if (modemPath_.empty()) {
    finish(Outcome::kNoModem, "no modem does messaging");
    return;
  }
  sendNext();
}

void ModemManagerSms::sendNext() {
  if (next_ >= recipients_.size()) {
    finish(Outcome::kSent);
    return;
  }
  GVariantBuilder properties;
  g_variant_builder_init(&properties, G_VARIANT_TYPE("a{sv}"));
  g_variant_builder_add(&properties, "{sv}", "number", g_variant_new_string(recipients_[next_].c_str()));
  g_variant_builder_add(&properties, "{sv}", "text", g_variant_new_string(body_.c_str()));
  bus_->call(kModemManager, modemPath_, kMessaging, "Create", g_variant_new("(a{sv})", &properties), "(o)",
             weakFactory_.bind(&ModemManagerSms::didCreate));
}

void ModemManagerSms::didCreate(DBusConnection::Reply reply) {
  if (!reply.ok()) {
    finish(Outcome::kFailed, reply.errorMessage);
    return;
  }
  const char* path = "";
  g_variant_get(reply.body.get(), "(&o)", &path);
  bus_->call(kModemManager, path, kSms, "Send", nullptr, "()", weakFactory_.bind(&ModemManagerSms::didSend),
             kSendTimeoutMs);
}

void ModemManagerSms::didSend(DBusConnection::Reply reply) {
  if (!reply.ok()) {
    finish(Outcome::kFailed, reply.errorMessage);
    return;
  }
  ++next_;
  sendNext();
}

void ModemManagerSms::finish(Outcome outcome, const std::string& why) {
  if (outcome == Outcome::kNoModem) KIT_LOG(kInfo) << "sms: no modem to send with (" << why << ")";
  if (outcome == Outcome::kFailed) KIT_LOG(kWarning) << "sms: the modem did not send the message: " << why;
  std::function<void(Outcome)> done = std::move(done_);
  done_ = nullptr;
  if (done) done(outcome);
}

}  // namespace kit
