#pragma once

#include <memory>
#include <string>
#include <vector>

#include "kit/base/Time.h"
#include "kit/base/Timer.h"
#include "kit/base/WeakPtr.h"
#include "kit/gui/Button.h"
#include "kit/gui/Label.h"
#include "kit/linux/ModemManagerSms.h"
#include "kit/services/MessageComposeViewController.h"

namespace kit {

// The text-message composer on Linux: a full-screen sheet with the
// recipients and the body, "取消" and "发送". Where the machine has a modem
// (ModemManager), sending goes through it and answers as it went, the
// buttons disabled meanwhile, for kLongestModemWait at most: a modem that
// has not answered by then keeps the message, the sheet answers sent with
// delivery kSending and onSendingEnded hears the end, so that no caller (the
// alarm least of all) waits on a stalled modem; a sheet that goes while the
// modem has the message leaves it with the modem, and onSendOutcome hears
// its end. Without a modem, sending
// appends the message to the outbox file (one JSON object a line: "time" in
// seconds since 1970, "recipients", "body") and answers sent with delivery
// kNotSent, for nothing went out; a write that fails leaves the outbox as it
// was and answers failed. Main thread only.
class LinuxMessageComposeSheet final : public MessageComposeViewController {
 public:
  static constexpr char kCancelTitle[] = "取消";
  static constexpr char kSendTitle[] = "发送";
  // How long "发送" waits for the modem's answer before the sheet lets go.
  static constexpr TimeDelta kLongestModemWait = seconds(4);

  // `modem` null: the outbox only.
  explicit LinuxMessageComposeSheet(std::string outboxPath, std::unique_ptr<ModemManagerSms> modem = nullptr);
  ~LinuxMessageComposeSheet() override;

  void viewDidLoad() override;
  void viewWillAppear(bool animated) override;

  kit::Button* cancelButton() const { return cancelButton_; }
  kit::Button* sendButton() const { return sendButton_; }
  kit::Label* recipientsLabel() const { return recipientsLabel_; }
  kit::Label* bodyLabel() const { return bodyLabel_; }

  // The outbox line of a message (without its line break).
  static std::string outboxLine(double secondsSince1970, const std::vector<std::string>& recipients,
                                const std::string& body);

 private:
  struct Sending;
  void send();
  void didSend(ModemManagerSms::Outcome outcome);
  // The modem has not answered in time: it keeps the message without the sheet.
  void stopWaiting();
  // The modem keeps the message the sheet no longer waits for; its answer
  // goes to onSendingEnded (and onSendOutcome when the sheet went first).
  void handOverToModem();
  static void modemAnswered(Sending& sending, ModemManagerSms::Outcome outcome);
  void writeToOutbox();

  std::string outboxPath_;
  std::unique_ptr<ModemManagerSms> modem_;
  // The message the modem has, while the sheet waits for it.
  std::shared_ptr<Sending> sending_;
  OneShotTimer modemWait_;
  kit::Button* cancelButton_ = nullptr;
  kit::Button* sendButton_ = nullptr;
  kit::Label* recipientsLabel_ = nullptr;
  kit::Label* bodyLabel_ = nullptr;
  WeakPtrFactory<LinuxMessageComposeSheet> weakFactory_{this};  // Last member.
};

}  // namespace kit
