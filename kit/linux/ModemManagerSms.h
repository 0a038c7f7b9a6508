#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "kit/base/WeakPtr.h"
#include "kit/linux/DBusConnection.h"

namespace kit {

// Text messages sent by the machine's modem through ModemManager
// (org.freedesktop.ModemManager1 on the system bus): the first modem that
// does messaging creates one message per recipient (Messaging.Create with
// number and text) and sends it (Sms.Send). Main thread only; destroying it
// drops an outcome still to come.
class ModemManagerSms {
 public:
  enum class Outcome {
    kSent,     // every recipient's message went out
    kFailed,   // the modem tried and did not send them all
    kNoModem,  // no ModemManager or no modem that does messaging: nothing was sent
  };
  explicit ModemManagerSms(std::shared_ptr<DBusConnection> systemBus);
  ~ModemManagerSms();

  // One send at a time; `done` runs once, on the main loop.
  void send(std::vector<std::string> recipients, std::string body, std::function<void(Outcome)> done);

 private:
  void didListModems(DBusConnection::Reply reply);
  void sendNext();
  void didCreate(DBusConnection::Reply reply);
  void didSend(DBusConnection::Reply reply);
  void finish(Outcome outcome, const std::string& why = {});

  std::shared_ptr<DBusConnection> bus_;
  std::vector<std::string> recipients_;
  size_t next_ = 0;
  std::string body_;
  std::string modemPath_;
  std::function<void(Outcome)> done_;
  WeakPtrFactory<ModemManagerSms> weakFactory_{this};  // Last member.
};

}  // namespace kit
