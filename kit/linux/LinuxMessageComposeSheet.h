#pragma once

#include <string>

#include "kit/gui/Button.h"
#include "kit/gui/Label.h"
#include "kit/linux/ModemManagerSms.h"
#include "kit/services/MessageComposeViewController.h"

namespace kit {

// The text-message composer on Linux: a full-screen sheet with the
// recipients and the body, "取消" and "发送". Where the machine has a modem
// (ModemManager), sending goes through it and answers as it went, the
// buttons disabled meanwhile. Without one, sending appends the message to
// the outbox file (one JSON object a line: "time" in seconds since 1970,
// "recipients", "body") and answers sent; a write that fails leaves the
// outbox as it was and answers failed. Main thread only.
class LinuxMessageComposeSheet final : public MessageComposeViewController {
 public:
  static constexpr char kCancelTitle[] = "取消";
  static constexpr char kSendTitle[] = "发送";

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
  void send();
  void didSend(ModemManagerSms::Outcome outcome);
  void writeToOutbox();

  std::string outboxPath_;
  std::unique_ptr<ModemManagerSms> modem_;
  kit::Button* cancelButton_ = nullptr;
  kit::Button* sendButton_ = nullptr;
  kit::Label* recipientsLabel_ = nullptr;
  kit::Label* bodyLabel_ = nullptr;
};

}  // namespace kit
