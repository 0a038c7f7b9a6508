#include "kit/linux/LinuxMessageComposeSheet.h"

#include <algorithm>
#include <utility>

#include "kit/base/AppContext.h"
#include "kit/base/Json.h"
#include "kit/base/Log.h"
#include "kit/base/MainQueue.h"
#include "kit/base/Time.h"
#include "kit/gui/Screen.h"
#include "kit/linux/SmsOutbox.h"

namespace kit {
namespace {

constexpr double kBarHeight = 64;
constexpr double kRowHeight = 44;
constexpr double kMargin = 15;
const Color kTint = Color::fromRGB(0x007AFF);

std::unique_ptr<Button> barButton(const Rect& frame, const char* title) {
  auto button = std::make_unique<Button>(frame);
  button->setTitle(title, ControlState::kNormal);
  button->setTitleColor(kTint, ControlState::kNormal);
  button->setTitleColor(kTint.withAlpha(0.4f), ControlState::kHighlighted);
  button->titleLabel()->setFont(Font::system(17));
  return button;
}

std::string joined(const std::vector<std::string>& texts, const std::string& separator) {
  std::string result;
  for (const std::string& text : texts) {
    if (!result.empty()) result += separator;
    result += text;
  }
  return result;
}

// The messages the modem still has after their sheet stopped waiting for it,
// kept until the modem answers or the application ends. One per AppContext.
class ModemSendsInFlight {
 public:
  void keep(std::unique_ptr<ModemManagerSms> modem) { modems_.push_back(std::move(modem)); }
  // Its answer has come: let go once the modem's own call has returned.
  void release(const ModemManagerSms* modem) {
    auto it = std::find_if(modems_.begin(), modems_.end(), [&](const auto& kept) {
      return kept.get() == modem;
    });
    if (it == modems_.end()) return;
    MainQueue::deleteSoon(std::move(*it));
    modems_.erase(it);
  }

 private:
  std::vector<std::unique_ptr<ModemManagerSms>> modems_;
};

ModemSendsInFlight& modemSendsInFlight() {
  return AppContext::current().singleton<ModemSendsInFlight>();
}

}  // namespace

// One "发送" through the modem. Its answer goes to the sheet while the sheet
// waits, and to onEnded once the sheet has stopped waiting.
struct LinuxMessageComposeSheet::Sending {
  WeakPtr<LinuxMessageComposeSheet> sheet;
  const ModemManagerSms* modem = nullptr;
  // Set when the sheet stopped waiting: the message and who hears its end.
  bool late = false;
  std::string outboxPath;
  std::vector<std::string> recipients;
  std::string body;
  std::function<void(bool sent)> onEnded;
  // Set when the sheet went before the modem answered: the outcome it owes.
  MessageComposeViewController::SendOutcome onOutcome;
};

LinuxMessageComposeSheet::LinuxMessageComposeSheet(std::string outboxPath, std::unique_ptr<ModemManagerSms> modem)
    : outboxPath_(std::move(outboxPath)), modem_(std::move(modem)) {}

LinuxMessageComposeSheet::~LinuxMessageComposeSheet() {
  // Gone while the modem has the message (its screen went): the modem goes
  // on without the sheet, and whoever the user committed to at "发送" hears.
  if (!sending_) return;
  sending_->onOutcome = takeSendOutcome();
  handOverToModem();
}

void LinuxMessageComposeSheet::viewDidLoad() {
  MessageComposeViewController::viewDidLoad();
  View* root = view();
  const double width = Screen::main().bounds().width;
  root->setFrame(Screen::main().bounds());
  root->setBackgroundColor(Color::white());

  auto* bar = root->addSubview(std::make_unique<View>(Rect{0, 0, width, kBarHeight}));
  bar->setBackgroundColor(Color::fromRGB(0xF7F7F7));
  bar->setAutoresizingMask(kFlexibleWidth);
  auto* title = bar->addSubview(std::make_unique<Label>(Rect{80, 20, width - 160, kRowHeight}));
  title->setText("新信息");
  title->setFont(Font::boldSystem(17));
  title->setTextAlignment(TextAlign::kCenter);
  cancelButton_ = bar->addSubview(barButton({4, 20, 64, kRowHeight}, kCancelTitle));
  sendButton_ = bar->addSubview(barButton({width - 68, 20, 64, kRowHeight}, kSendTitle));
  sendButton_->setAutoresizingMask(kFlexibleLeftMargin);
  // Safe: the buttons belong to this screen's view tree.
  cancelButton_->addAction(ControlEvent::kTouchUpInside,
                           [this](Control&) { finish(MessageComposeResult::kCancelled); });
  sendButton_->addAction(ControlEvent::kTouchUpInside, [this](Control&) { send(); });

  recipientsLabel_ = root->addSubview(
      std::make_unique<Label>(Rect{kMargin, kBarHeight, width - 2 * kMargin, kRowHeight}));
  recipientsLabel_->setFont(Font::system(15));
  recipientsLabel_->setTextColor(Color::fromRGB(0x333333));
  auto* line =
      root->addSubview(std::make_unique<View>(Rect{0, kBarHeight + kRowHeight, width, 0.5}));
  line->setBackgroundColor(Color::fromRGB(0xC8C7CC));
  bodyLabel_ = root->addSubview(std::make_unique<Label>(Rect{
      kMargin, kBarHeight + kRowHeight + 12, width - 2 * kMargin, root->bounds().height - 200}));
  bodyLabel_->setFont(Font::system(16));
  bodyLabel_->setNumberOfLines(0);
  bodyLabel_->setLineBreakMode(LineBreakMode::kWordWrap);
  bodyLabel_->setVerticalAlignment(VerticalAlignment::kTop);
}

void LinuxMessageComposeSheet::viewWillAppear(bool animated) {
  MessageComposeViewController::viewWillAppear(animated);
  recipientsLabel_->setText("收件人：" + joined(recipients(), "、"));
  bodyLabel_->setText(body());
}

std::string LinuxMessageComposeSheet::outboxLine(double secondsSince1970,
                                                 const std::vector<std::string>& recipients,
                                                 const std::string& body) {
  Value::Array list;
  for (const std::string& recipient : recipients) list.emplace_back(recipient);
  return Json::write(
      Value{{"time", secondsSince1970}, {"recipients", Value(std::move(list))}, {"body", body}});
}

void LinuxMessageComposeSheet::send() {
  if (isFinished() || !sendButton_->isEnabled()) return;
  sendPressed();
  if (!modem_) {
    writeToOutbox();
    return;
  }
  // Neither sent twice nor cancelled while the modem has it.
  sendButton_->setEnabled(false);
  cancelButton_->setEnabled(false);
  sending_ = std::make_shared<Sending>();
  sending_->sheet = weakFactory_.weakPtr();
  sending_->modem = modem_.get();
  // Safe: the timer is a member of this sheet.
  modemWait_.start(kLongestModemWait, [this] { stopWaiting(); });
  // The modem (and with it this callback) goes with the sheet, or once the
  // sheet stopped waiting, when it has answered.
  modem_->send(recipients(), body(), [sending = sending_](ModemManagerSms::Outcome outcome) {
    modemAnswered(*sending, outcome);
  });
}

void LinuxMessageComposeSheet::modemAnswered(Sending& sending, ModemManagerSms::Outcome outcome) {
  if (!sending.late) {
    if (LinuxMessageComposeSheet* sheet = sending.sheet.get()) sheet->didSend(outcome);
    return;
  }
  modemSendsInFlight().release(sending.modem);
  const bool sent = outcome == ModemManagerSms::Outcome::kSent;
  if (outcome == ModemManagerSms::Outcome::kNoModem) {
    // Kept, as a message is when there is no modem from the start.
    appendOrKeepInOutbox(sending.outboxPath,
                         outboxLine(Time::now().secondsSince1970(), sending.recipients, sending.body));
  }
  KIT_LOG(kInfo) << "sms: a message the modem answered late "
                 << (sent ? "went out" : "did not go out");
  if (sending.onOutcome) {
    if (outcome == ModemManagerSms::Outcome::kNoModem) {
      sending.onOutcome(MessageComposeResult::kSent, MessageDelivery::kNotSent);
    } else {
      sending.onOutcome(sent ? MessageComposeResult::kSent : MessageComposeResult::kFailed, MessageDelivery::kSent);
    }
  }
  if (sending.onEnded) sending.onEnded(sent);
}

void LinuxMessageComposeSheet::stopWaiting() {
  if (isFinished() || !modem_ || !sending_) return;
  KIT_LOG(kInfo) << "sms: the modem has not answered yet; the message goes on without the sheet";
  handOverToModem();
  sendButton_->setEnabled(true);
  cancelButton_->setEnabled(true);
  finish(MessageComposeResult::kSent, MessageDelivery::kSending);
}

void LinuxMessageComposeSheet::handOverToModem() {
  sending_->late = true;
  sending_->outboxPath = outboxPath_;
  sending_->recipients = recipients();
  sending_->body = body();
  sending_->onEnded = onSendingEnded;
  sending_.reset();
  modemWait_.stop();
  modemSendsInFlight().keep(std::move(modem_));
}

void LinuxMessageComposeSheet::didSend(ModemManagerSms::Outcome outcome) {
  modemWait_.stop();
  sending_.reset();
  sendButton_->setEnabled(true);
  cancelButton_->setEnabled(true);
  switch (outcome) {
    case ModemManagerSms::Outcome::kSent: finish(MessageComposeResult::kSent); break;
    case ModemManagerSms::Outcome::kFailed: finish(MessageComposeResult::kFailed); break;
    case ModemManagerSms::Outcome::kNoModem: writeToOutbox(); break;
  }
}

void LinuxMessageComposeSheet::writeToOutbox() {
  const bool written =
      appendToOutbox(outboxPath_, outboxLine(Time::now().secondsSince1970(), recipients(), body()));
  // In the outbox nothing has gone out: the caller must not take it for sent.
  finish(written ? MessageComposeResult::kSent : MessageComposeResult::kFailed,
         MessageDelivery::kNotSent);
}

}  // namespace kit
