#include "movecar/PXMoveCarCommentView.h"

#include <algorithm>
#include <utility>

#include "core/PXNotification.h"
#include "core/kit/QKDate.h"
#include "core/net/PXRequestKeeper.h"
#include "core/storage/PXLiteStorage.h"
#include "kit/base/AppContext.h"
#include "kit/base/Time.h"
#include "kit/gui/Animation.h"
#include "kit/gui/Keyboard.h"
#include "kit/gui/Painter.h"
#include "kit/gui/Screen.h"
#include "kit/gui/TextInput.h"
#include "kit/gui/Window.h"
#include "movecar/PXMoveCarComment.h"
#include "movecar/PXMoveCarCommnetCell.h"
#include "movecar/PXMoveCarRecordShift.h"
#include "ui/alerts/PXFastServiceAlertView.h"
#include "ui/alerts/PXProgressOverlay.h"

namespace {

constexpr double kTopHeight = 80;       // the header and close strip above the body
constexpr double kArrowHeight = 9;      // the arrow at the top of the body
constexpr double kInputBarHeight = 55;
constexpr double kStatusLineHeight = 37;
// Opaque: the status page's countdown and text must not show through the conversation.
constexpr uint32_t kBackdropColor = 0xFF373737;
constexpr char kOpacityKey[] = "opacity";
constexpr char kPositionKey[] = "position";

// A white ring of radius 24 and line width 3 around the other party's picture.
kit::Image ringImage() {
  kit::ImageContext context({51, 51}, kit::Screen::main().scale());
  context.painter().strokeEllipse({1.5, 1.5, 48, 48}, kit::Color::white(), 3);
  return context.image();
}

// The person signed in, when one is.
std::optional<std::string> signedInPerson() {
  std::optional<std::string> user = PXLiteStorage::sharedInstance().user_id();
  if (PXLiteStorage::isEmptyText(user)) return std::nullopt;
  return user;
}

// Replies whose panel went before their answer came, so that a panel opened
// again for the same move-car request shows them as still being sent (not as
// failed, to be sent twice) and hears their answer. Their requests are with
// the request keeper. One per AppContext.
class RepliesOnTheirWay {
 public:
  // Posted with the move-car request's sid as its object when one of its
  // replies held here has been answered; the reply's item carries the outcome.
  static constexpr char kAnsweredNotification[] = "PXMoveCarReplyOnItsWayAnswered";

  static RepliesOnTheirWay& sharedInstance() { return kit::AppContext::current().singleton<RepliesOnTheirWay>(); }

  // Hands `request`, which sends `item` for `sid`, to the request keeper and
  // follows it until it answers.
  static void adopt(const std::string& sid, std::shared_ptr<PXMoveCarCommentItem> item,
                    std::unique_ptr<PXGenericRequest> request) {
    if (kit::AppContext* context = kit::AppContext::currentOrNull(); context && request->isInFlight()) {
      RepliesOnTheirWay& replies = context->singleton<RepliesOnTheirWay>();
      const uint64_t id = ++replies.lastId_;
      replies.sends_.push_back({id, sid, std::move(item)});
      request->onComplete = [id](const PXResult&, int errNo, const std::string&) {
        kit::AppContext* now = kit::AppContext::currentOrNull();
        if (RepliesOnTheirWay* held = now ? now->existingSingleton<RepliesOnTheirWay>() : nullptr) {
          held->answered(id, errNo == 0);
        }
      };
    }
    PXRequestKeeper::keep(std::move(request));
  }

  // The item of a reply held here that `restored` (read back from the store
  // for `sid`) stands for, unless it is among `taken`; null when none is.
  std::shared_ptr<PXMoveCarCommentItem> find(const std::string& sid, const PXMoveCarCommentItem& restored,
                                             const std::vector<std::shared_ptr<PXMoveCarCommentItem>>& taken) const {
    for (const Send& send : sends_) {
      if (send.sid == sid && isSameReply(*send.item, restored) &&
          std::find(taken.begin(), taken.end(), send.item) == taken.end()) {
        return send.item;
      }
    }
    return nullptr;
  }

  static bool isSameReply(const PXMoveCarCommentItem& a, const PXMoveCarCommentItem& b) {
    return a.time == b.time && a.content == b.content && a.me == b.me && a.writer == b.writer;
  }

 private:
  struct Send {
    uint64_t id;
    std::string sid;
    std::shared_ptr<PXMoveCarCommentItem> item;
  };

  void answered(uint64_t id, bool sent);

  std::vector<Send> sends_;
  uint64_t lastId_ = 0;
};

// Takes a reply that has reached the server out of those stored as unsent
// for `sid`, so that it is not offered again. A reply is known by its time,
// text, side and writer; its state may have changed since it was stored.
void forgetStoredReply(const std::string& sid, const PXMoveCarCommentItem& sent) {
  PXLiteStorage& store = PXLiteStorage::sharedInstance();
  const std::optional<kit::Value> stored = store.getMoveCarCommentFailedData(sid);
  if (!stored || !stored->isArray()) return;
  kit::Value::Array rest;
  bool found = false;
  for (const kit::Value& archived : stored->asArray()) {
    const PXMoveCarCommentItem item = PXMoveCarCommentItem::initWithCoder(archived);
    if (!found && RepliesOnTheirWay::isSameReply(item, sent)) {
      found = true;
      continue;
    }
    rest.push_back(archived);
  }
  if (found) store.replaceMoveCarCommentFailedData(rest, sid);
}

void RepliesOnTheirWay::answered(uint64_t id, bool sent) {
  auto it = std::find_if(sends_.begin(), sends_.end(), [&](const Send& s) { return s.id == id; });
  if (it == sends_.end()) return;
  const Send done = std::move(*it);
  sends_.erase(it);
  done.item->send_status = sent ? PXMoveCarCommentItem::kSent : PXMoveCarCommentItem::kFailed;
  // One that fails stays stored, to be offered again.
  if (sent) forgetStoredReply(done.sid, *done.item);
  kit::NotificationCenter::defaultCenter().post(kAnsweredNotification, kit::Value(), kit::Value(done.sid));
}

std::unique_ptr<kit::BasicAnimation> slide(const char* keyPath, kit::AnimationValue from, kit::AnimationValue to,
                                           kit::TimingFunction timing) {
  auto animation = std::make_unique<kit::BasicAnimation>(keyPath);
  animation->fromValue = std::move(from);
  animation->toValue = std::move(to);
  animation->duration = PXMoveCarCommentView::kAnimationDuration;
  animation->timingFunction = timing;
  return animation;
}

}  // namespace

PXMoveCarCommentView::PXMoveCarCommentView(const kit::Rect& frame, int64_t sex, std::string sid,
                                           std::optional<int64_t> moveCarStatus, std::string avatarString)
    : kit::View(frame),
      commentPersonSex_(sex),
      sid_(std::move(sid)),
      moveCarStatus_(moveCarStatus),
      avatarString_(std::move(avatarString)),
      reader_(signedInPerson()) {
  kit::NotificationCenter& center = kit::NotificationCenter::defaultCenter();
  // Safe: the tokens are members; destroying them ends the observations.
  auto onShow = [this](const kit::Notification& n) { keyboardWillShow(n); };
  observations_.push_back(center.addObserver(kit::Keyboard::kWillChangeFrameNotification, onShow));
  observations_.push_back(center.addObserver(kit::Keyboard::kWillShowNotification, onShow));
  observations_.push_back(center.addObserver(kit::Keyboard::kWillHideNotification,
                                             [this](const kit::Notification& n) { keyboardWillHide(n); }));
  for (const char* name : {PXNotification::kMoveCarComment, PXNotification::kMoveCarStatusRefresh,
                           kit::ApplicationNotification::kDidBecomeActive}) {
    observations_.push_back(center.addObserver(name, [this](const kit::Notification&) { refreshViewWhenNoti(); }));
  }

  observations_.push_back(center.addObserver(RepliesOnTheirWay::kAnsweredNotification,
                                             [this](const kit::Notification& n) { replyOnItsWayAnswered(n); }));

  if (std::optional<kit::Value> stored = PXLiteStorage::sharedInstance().getMoveCarCommentFailedData(sid_)) {
    const RepliesOnTheirWay& onTheirWay = RepliesOnTheirWay::sharedInstance();
    for (Item& item : Item::itemsWithArchivedArray(*stored)) {
      // Unsent words are their writer's alone; those kept by a version that
      // did not record the writer are nobody's.
      if (!reader_ || item.writer != reader_) continue;
      // A reply a panel before this one sent and whose answer has not come
      // is shown being sent, and follows its answer.
      if (std::shared_ptr<Item> sending = onTheirWay.find(sid_, item, sendFailedArray_)) {
        sendFailedArray_.push_back(std::move(sending));
        continue;
      }
      // Any other restored reply has not been sent, whatever state it was
      // stored in, and only a failed one offers to be sent again.
      item.send_status = Item::kFailed;
      sendFailedArray_.push_back(std::make_shared<Item>(std::move(item)));
    }
  }
  setBackgroundColor(kit::Color::clear());
  setOpaque(false);
  buildViews();
  showInputViewWithStatus(moveCarStatus_, 0);
}

PXMoveCarCommentView::~PXMoveCarCommentView() {
  cancleObserver();
  // A reply on its way still reaches the server. It was stored as unsent when
  // the screen went; once the server has it, it is taken out again.
  for (Send& send : sends_) RepliesOnTheirWay::adopt(sid_, std::move(send.item), std::move(send.request));
}

void PXMoveCarCommentView::replyOnItsWayAnswered(const kit::Notification& notification) {
  if (!notification.object.isString() || notification.object.asString() != sid_) return;
  // The answered item is shared with this panel: a sent one is no longer unsent.
  std::erase_if(sendFailedArray_, [](const auto& item) { return item->send_status == Item::kSent; });
  tableView_->reloadData();
}

double PXMoveCarCommentView::screenWidth() const { return kit::Screen::main().bounds().width; }
double PXMoveCarCommentView::screenHeight() const { return kit::Screen::main().bounds().height; }

void PXMoveCarCommentView::buildViews() {
  const double w = screenWidth();
  const double h = screenHeight();

  auto avatar = std::make_unique<kit::ImageView>();
  avatar->setFrame({(w - 45) / 2, 30, 45, 45});
  avatar->setBackgroundColor(kit::Color::clear());
  avatar->layer()->setCornerRadius(22.5);
  avatar->setClipsToBounds(true);
  avatarImageView_ = addSubview(std::move(avatar));
  PXMoveCarCommnetCell::showAvatar(*avatarImageView_, commentPersonSex_, avatarString_);
  auto ring = std::make_unique<kit::ImageView>(ringImage());
  ring->setFrame({(w - 51) / 2, 27, 51, 51});
  addSubview(std::move(ring));

  upperButton_ = addSubview(std::make_unique<kit::Button>(kit::Rect{0, 0, w, kTopHeight}));
  upperButton_->setBackgroundColor(kit::Color::clear());
  // Safe: the button belongs to this panel.
  upperButton_->addAction(kit::ControlEvent::kTouchUpInside, [this](kit::Control&) { upperButtonClicked(); });

  downBackgroundView_ = addSubview(std::make_unique<kit::View>(kit::Rect{0, kTopHeight, w, h - kTopHeight}));
  downBackgroundView_->setBackgroundColor(kit::Color::clear());
  downBackgroundView_->setOpaque(false);
  auto arrow = std::make_unique<kit::ImageView>(kit::Image::named("movecar_comment_arrow_up"));
  arrow->setFrame({w / 2 - 7, 0, 14, kArrowHeight});
  downBackgroundView_->addSubview(std::move(arrow));
  auto backdrop = std::make_unique<kit::View>(kit::Rect{0, kArrowHeight, w, h - 89});
  backdrop->setBackgroundColor(kit::Color::fromARGB(kBackdropColor));
  downBackgroundView_->addSubview(std::move(backdrop));
  auto table = std::make_unique<kit::TableView>(kit::Rect{0, kArrowHeight, w, h - 144}, kit::TableView::Style::kPlain);
  table->setBackgroundColor(kit::Color::clear());
  table->setOpaque(false);
  table->setSeparatorStyle(kit::TableViewSeparatorStyle::kNone);
  table->setDataSource(this);
  table->setTableDelegate(this);
  tableView_ = downBackgroundView_->addSubview(std::move(table));
}

void PXMoveCarCommentView::createInputView() {
  const double w = screenWidth();
  auto bar = std::make_unique<kit::View>(kit::Rect{0, screenHeight() - 135, w, kInputBarHeight});
  bar->setBackgroundColor(kit::Color::fromARGB(0xFF787878));
  inputView_ = downBackgroundView_->addSubview(std::move(bar));
  kit::View* box = inputView_->addSubview(std::make_unique<kit::View>(kit::Rect{10, 10, w - 20, 35}));
  box->setBackgroundColor(kit::Color::fromARGB(0xFFA0A0A0));
  box->layer()->setCornerRadius(2);

  auto field = std::make_unique<kit::TextField>(kit::Rect{7, 0, w - 55, 35});
  field->setAutoresizingMask(kit::kFlexibleWidth);
  field->setTextColor(kit::Color::white());
  field->setFont(kit::Font::system(17));
  field->setReturnKeyType(kit::ReturnKeyType::kDone);
  field->setKeyboardAppearance(kit::KeyboardAppearance::kDark);
  field->setEnablesReturnKeyAutomatically(true);
  field->setPlaceholder("在此回复，请文明用语...");
  field->setPlaceholderColor(kit::Color::white());
  // Safe: the field belongs to this panel. The return key sends; so does a
  // typed line break, which never enters the field.
  field->shouldChangeCharacters = [this](kit::TextField&, kit::TextRange, const std::string& replacement) {
    if (replacement != "\n") return true;
    sendCommentData();
    return false;
  };
  field->shouldReturn = [this](kit::TextField&) {
    sendCommentData();
    return false;
  };
  field->didBeginEditing = [](kit::TextField& editing) {
    kit::Window* window = editing.window();
    if (window && !window->isKeyWindow()) window->makeKeyAndVisible();
  };
  field->addAction(kit::ControlEvent::kEditingChanged, [this](kit::Control&) { textDidChange(); });
  commentTextField_ = box->addSubview(std::move(field));

  auto counter = std::make_unique<kit::Label>(kit::Rect{w - 55, 0, 25, 35});
  counter->setBackgroundColor(kit::Color::clear());
  counter->setTextColor(kit::Color::white());
  counter->setFont(kit::Font::named("Helvetica", 14));
  counter->setText(std::to_string(kMaxReplyLength));
  commentTextNumberLabel_ = box->addSubview(std::move(counter));

  // A tap on the list closes the keyboard; on only while the keyboard shows.
  // Safe: the recognizer belongs to the list, which belongs to this panel.
  tapRecognizer_ = tableView_->addGestureRecognizer(
      std::make_unique<kit::TapGestureRecognizer>([this](kit::GestureRecognizer&) { tapRecognized(); }));
  tapRecognizer_->setEnabled(false);
}

std::unique_ptr<kit::View> PXMoveCarCommentView::makeStatusLine(double pillWidth, const std::string& text,
                                                                kit::Label** label) const {
  const double w = screenWidth();
  auto line = std::make_unique<kit::View>(kit::Rect{0, 0, w, kStatusLineHeight});
  line->setBackgroundColor(kit::Color::clear());
  line->setOpaque(false);
  kit::View* pill = line->addSubview(std::make_unique<kit::View>(kit::Rect{(w - pillWidth) / 2, 14, pillWidth, 23}));
  pill->setBackgroundColor(kit::Color::fromARGB(0xFF5B5B5B));
  pill->layer()->setCornerRadius(4);
  kit::Label* made = pill->addSubview(std::make_unique<kit::Label>(pill->bounds()));
  made->setBackgroundColor(kit::Color::clear());
  made->setTextColor(kit::Color::white());
  made->setFont(kit::Font::named("STHeitiSC-Light", 12));
  made->setTextAlignment(kit::TextAlign::kCenter);
  made->setText(text);
  if (label) *label = made;
  return line;
}

void PXMoveCarCommentView::setFootStatusText(const std::string& text) {
  footStatusText_ = text;
  if (footStatusLabel_) footStatusLabel_->setText(text);
}

void PXMoveCarCommentView::showInputViewWithStatus(std::optional<int64_t> status, int32_t currentStatus) {
  using Phase = PXMoveCarRecordShift::Phase;
  if (status) {
    // Read as the platform reads a number's int value.
    switch (PXMoveCarRecordShift::phaseOf(static_cast<int32_t>(*status))) {
      case Phase::kDone:
      case Phase::kClosed:
      case Phase::kTimedOut:
        setFootStatusText(kFinishedText);
        hideInputView();
        return;
      case Phase::kAnswered:
      case Phase::kUrged:
        showInputView();
        return;
      default:
        setFootStatusText(kContactingText);
        hideInputView();
        return;
    }
  }
  switch (currentStatus) {
    case PXMoveCarComment::kOpen: showInputView(); return;
    case 0: setFootStatusText(kContactingText); break;
    case PXMoveCarComment::kEnded: setFootStatusText(kFinishedText); break;
    default: break;  // The footer keeps the text it had.
  }
  hideInputView();
}

void PXMoveCarCommentView::showInputView() {
  if (!inputView_) createInputView();
  inputView_->setHidden(false);
  tableView_->setTableFooterView(nullptr);
  footStatusLabel_ = nullptr;
  kit::Rect frame = tableView_->frame();
  frame.height = screenHeight() - 144;
  tableView_->setFrame(frame);
}

void PXMoveCarCommentView::hideInputView() {
  kit::Rect frame = tableView_->frame();
  frame.height = screenHeight() - 89;
  tableView_->setFrame(frame);
  if (inputView_) inputView_->setHidden(true);
  if (!footStatusLabel_) tableView_->setTableFooterView(makeStatusLine(160, footStatusText_, &footStatusLabel_));
}

void PXMoveCarCommentView::refreshView() {
  getCommentInfo(true);
  scheduleSecondFetch();
}

void PXMoveCarCommentView::refreshViewWhenNoti() {
  if (!viewIsShowing_) return;
  delayedFetches_.cancelAll();
  getCommentInfo(false);
  scheduleSecondFetch();
}

void PXMoveCarCommentView::scheduleSecondFetch() {
  // Safe: delayedFetches_ is a member; destroying it cancels the fetch.
  delayedFetches_.perform(kit::seconds(kSecondFetchDelay), [this] { getCommentInfo(false); });
}

void PXMoveCarCommentView::getCommentInfo(bool showProgress) {
  if (showProgress) this->showProgress();
  // Replacing the request destroys the one in flight, which then never answers.
  request_ = PXGenericRequest::create("car/shift/comments", PXParams{{"sid", sid_}}, weakFactory_.weakPtr(),
                                      PXRecordClass::of<PXMoveCarComment>("PXMoveCarComment"));
  request_->doGet();
}

void PXMoveCarCommentView::showProgress() {
  if (!progressHud_) {
    auto overlay = std::make_unique<PXProgressOverlay>(*this, 0, 0, 0, 0, std::vector<kit::View*>{});
    overlay->setLabelText("  加载中  ");
    progressHud_ = addSubview(std::move(overlay));
  }
  progressHud_->show(true);
  bringSubviewToFront(progressHud_);
}

void PXMoveCarCommentView::hideProgress() {
  if (progressHud_) progressHud_->hide(true);
}

void PXMoveCarCommentView::requestOnSuccess(PXGenericRequest& request, const PXResult& result) {
  if (&request == request_.get()) {
    fetchDidSucceed(result);
    return;
  }
  sendDidFinish(request, std::nullopt);
}

void PXMoveCarCommentView::requestOnError(PXGenericRequest& request, int /*err_no*/, const std::string& msg) {
  if (&request == request_.get()) {
    hideProgress();
    // Once replies show, a failed refresh keeps them and says nothing.
    if (dataArray_.empty()) PXFastServiceAlertView::show(msg);
    return;
  }
  sendDidFinish(request, msg);
}

void PXMoveCarCommentView::fetchDidSucceed(const PXResult& result) {
  hideProgress();
  const PXMoveCarComment* answer = result.recordAs<PXMoveCarComment>();
  if (!answer) return;
  dataArray_.clear();
  std::map<std::string, size_t> ownReplies;
  for (const Item& item : answer->comments) {
    dataArray_.push_back(std::make_shared<Item>(item));
    if (item.me != 0) ++ownReplies[item.content.value_or("")];
  }
  dataArray_.insert(dataArray_.end(), sendFailedArray_.begin(), sendFailedArray_.end());
  // A reply still on its way is in neither list unless the server already
  // has it: it stays shown, being sent, until its own answer comes.
  std::map<std::string, size_t> arrived;
  for (const Send& send : sends_) {
    if (std::find(sendFailedArray_.begin(), sendFailedArray_.end(), send.item) != sendFailedArray_.end()) continue;
    const std::string text = send.item->content.value_or("");
    if (ownReplies[text] > send.knownCopies + arrived[text]) {
      ++arrived[text];
      continue;
    }
    dataArray_.push_back(send.item);
  }
  ownReplyCounts_ = std::move(ownReplies);
  reloadAndScrollToEnd();
  if (dataArray_.empty() && answer->session_flag != PXMoveCarComment::kEnded) {
    if (!tableView_->tableHeaderView()) tableView_->setTableHeaderView(makeStatusLine(285, kHintText, nullptr));
  } else if (tableView_->tableHeaderView()) {
    tableView_->setTableHeaderView(nullptr);
  }
  showInputViewWithStatus(std::nullopt, answer->session_flag);
}

void PXMoveCarCommentView::sendCommentData() {
  if (!commentTextField_) return;
  const std::string text = commentTextField_->text();
  // The return key is off while the field is empty.
  if (text.empty()) return;
  if (kit::utf16Length(text) > static_cast<size_t>(kMaxReplyLength)) {
    PXFastServiceAlertView::show(kTooLongText);
    return;
  }
  auto item = std::make_shared<Item>();
  const kit::Time now = kit::Time::now();
  item->content = text;
  item->time = static_cast<int32_t>(now.wholeSecondsSince1970());
  item->time_hr = qk_stringWithFormat(now, "HH:mm");
  item->me = 1;
  item->writer = signedInPerson();
  item->send_status = Item::kSending;
  currentSendComment_ = item;
  writtenOrder_[item.get()] = ++lastWrittenOrder_;
  dataArray_.push_back(item);
  reloadAndScrollToEnd();
  delayedFetches_.cancelAll();
  sendComment(item);
  commentTextField_->setText("");
  commentTextNumberLabel_->setText(std::to_string(kMaxReplyLength));
  commentTextNumberLabel_->setTextColor(kit::Color::white());
}

void PXMoveCarCommentView::sendComment(const std::shared_ptr<Item>& item) {
  PXParams params{{"sid", sid_}};
  if (item->content) params.set("text", *item->content);
  std::unique_ptr<PXGenericRequest> request =
      PXGenericRequest::create("car/shift/comment", std::move(params), weakFactory_.weakPtr(), std::nullopt);
  PXGenericRequest* raw = request.get();
  // Kept before sending: a send refused at once (no network) answers before doPost() returns.
  sends_.push_back({item, std::move(request), ownReplyCounts_[item->content.value_or("")]});
  raw->doPost();
}

void PXMoveCarCommentView::sendDidFinish(PXGenericRequest& request, std::optional<std::string> errorMessage) {
  auto send = std::find_if(sends_.begin(), sends_.end(), [&](const Send& s) { return s.request.get() == &request; });
  if (send == sends_.end()) return;
  const std::shared_ptr<Item> item = send->item;
  // The request is destroyed here, inside its own answer; it expects that.
  sends_.erase(send);
  auto failed = std::find(sendFailedArray_.begin(), sendFailedArray_.end(), item);
  if (!errorMessage) {
    item->send_status = Item::kSent;
    // It may have been stored as unsent as the screen began to go.
    forgetStoredReply(sid_, *item);
    if (failed != sendFailedArray_.end()) sendFailedArray_.erase(failed);
    writtenOrder_.erase(item.get());
  } else {
    item->send_status = Item::kFailed;
    // A fetch meanwhile may have taken the server's copy for it: it shows
    // again, to be sent again.
    if (std::find(dataArray_.begin(), dataArray_.end(), item) == dataArray_.end()) dataArray_.push_back(item);
    if (failed == sendFailedArray_.end()) {
      // Answers to replies sent together may come in any order; the failed
      // ones keep the order in which they were written.
      auto writtenLater = std::find_if(sendFailedArray_.begin(), sendFailedArray_.end(), [&](const auto& other) {
        return writtenOrder(other.get()) > writtenOrder(item.get());
      });
      sendFailedArray_.insert(writtenLater, item);
    }
  }
  tableView_->reloadData();
  if (errorMessage) PXFastServiceAlertView::show(*errorMessage);
  scheduleSecondFetch();
}

uint64_t PXMoveCarCommentView::writtenOrder(const Item* item) const {
  auto found = writtenOrder_.find(item);
  return found == writtenOrder_.end() ? 0 : found->second;
}

void PXMoveCarCommentView::reSendComment(const std::shared_ptr<Item>& item) {
  if (!item) return;
  currentSendComment_ = item;
  auto alert = std::make_unique<PXMaskAlertView>("", "", kResendText, weakFactory_.weakPtr(), "取消",
                                                 std::vector<std::string>{"重新发送"});
  // The alert names its reply: another send may become the current one while it shows.
  alert->context = item;
  resendCommentAlertView_ = PXMaskAlertView::show(std::move(alert));
}

void PXMoveCarCommentView::maskAlertViewClickedButtonAtIndex(PXMaskAlertView& alert, long index) {
  if (index == 0) return;
  const auto* named = std::any_cast<std::shared_ptr<Item>>(&alert.context);
  const std::shared_ptr<Item> item = named ? *named : currentSendComment_;
  if (!item) return;
  // A reply already on its way, from this panel or one before it, is not sent twice.
  if (item->send_status == Item::kSending ||
      std::any_of(sends_.begin(), sends_.end(), [&](const Send& s) { return s.item == item; })) {
    return;
  }
  item->send_status = Item::kSending;
  tableView_->reloadData();
  delayedFetches_.cancelAll();
  sendComment(item);
}

void PXMoveCarCommentView::saveFailedCommentWhenDisappear() {
  // A reply whose answer has not come would be lost with the panel: it is
  // kept with the failed ones, to be sent again, in the order written.
  std::vector<std::shared_ptr<Item>> unsent = sendFailedArray_;
  for (const Send& send : sends_) {
    if (std::find(unsent.begin(), unsent.end(), send.item) == unsent.end()) unsent.push_back(send.item);
  }
  std::stable_sort(unsent.begin(), unsent.end(),
                   [this](const auto& a, const auto& b) { return writtenOrder(a.get()) < writtenOrder(b.get()); });
  kit::Value::Array archived;
  // Another person's unsent replies to this request are not this panel's to
  // drop: they stay as they were kept.
  if (const std::optional<kit::Value> stored = PXLiteStorage::sharedInstance().getMoveCarCommentFailedData(sid_);
      stored && stored->isArray()) {
    for (const kit::Value& entry : stored->asArray()) {
      const Item kept = Item::initWithCoder(entry);
      if (!PXLiteStorage::isEmptyText(kept.writer) && kept.writer != reader_) archived.push_back(entry);
    }
  }
  for (const std::shared_ptr<Item>& item : unsent) archived.push_back(item->encodeWithCoder());
  PXLiteStorage::sharedInstance().setMoveCarCommentFailedData(std::move(archived), sid_, reader_);
}

void PXMoveCarCommentView::cancleObserver() {
  observations_.clear();
  delayedFetches_.cancelAll();
}

void PXMoveCarCommentView::reloadAndScrollToEnd() {
  tableView_->reloadData();
  scrollToEndIfTaller();
}

void PXMoveCarCommentView::scrollToEndIfTaller() {
  if (dataArray_.empty() || tableView_->contentSize().height <= tableView_->bounds().height) return;
  tableView_->scrollToRow({0, static_cast<int>(dataArray_.size()) - 1}, kit::TableViewScrollPosition::kBottom,
                          /*animated=*/true);
}

void PXMoveCarCommentView::textDidChange() {
  const int length = static_cast<int>(kit::utf16Length(commentTextField_->text()));
  commentTextNumberLabel_->setText(std::to_string(kMaxReplyLength - length));
  commentTextNumberLabel_->setTextColor(length <= kMaxReplyLength ? kit::Color::white() : kit::Color::red());
}

void PXMoveCarCommentView::keyboardWillShow(const kit::Notification& notification) {
  const double keyboardHeight = kit::Keyboard::frameFromUserInfo(notification.userInfo).height;
  const kit::Value* duration = notification.userInfo.find(kit::Keyboard::kAnimationDurationKey);
  bool heightChanged = false;
  kit::AnimationOptions options;
  options.beginFromCurrentState = true;
  kit::View::animate(
      duration ? duration->doubleValue() : 0.25,
      [&] {
        keyBoardOriginY_ = screenHeight() - kTopHeight - keyboardHeight;
        if (inputView_) {
          kit::Rect bar = inputView_->frame();
          bar.y = keyBoardOriginY_ - kInputBarHeight;
          inputView_->setFrame(bar);
        }
        kit::Rect list = tableView_->frame();
        const double height = bodyHeight() - 69 - keyboardHeight;
        if (list.height != height) {
          list.height = height;
          tableView_->setFrame(list);
          heightChanged = true;
        }
      },
      {}, options);
  attachTapRecognizer();
  if (heightChanged) scrollToEndIfTaller();
}

void PXMoveCarCommentView::keyboardWillHide(const kit::Notification& notification) {
  const kit::Value* duration = notification.userInfo.find(kit::Keyboard::kAnimationDurationKey);
  kit::AnimationOptions options;
  options.beginFromCurrentState = true;
  kit::View::animate(
      duration ? duration->doubleValue() : 0.25,
      [&] {
        if (inputView_) {
          kit::Rect bar = inputView_->frame();
          bar.y = bodyHeight() - kInputBarHeight;
          inputView_->setFrame(bar);
        }
        kit::Rect list = tableView_->frame();
        list.height = bodyHeight() - 64;
        tableView_->setFrame(list);
      },
      {}, options);
  detachTapRecognizer();
  keyBoardOriginY_ = 0;
}

void PXMoveCarCommentView::attachTapRecognizer() {
  if (tapRecognizer_) tapRecognizer_->setEnabled(true);
}

void PXMoveCarCommentView::detachTapRecognizer() {
  // Switched off rather than removed: the keyboard usually hides from within
  // the recognizer's own tap.
  if (tapRecognizer_) tapRecognizer_->setEnabled(false);
}

void PXMoveCarCommentView::tapRecognized() {
  if (commentTextField_) commentTextField_->resignFirstResponder();
}

void PXMoveCarCommentView::showViewAnimation() {
  const double w = screenWidth();
  const double h = screenHeight();
  downBackgroundView_->setFrame({0, kTopHeight, w, h - kTopHeight});
  const kit::Point place = downBackgroundView_->center();
  const kit::Point lowered{place.x, place.y + (h - kTopHeight) / 2};
  kit::Layer* layer = downBackgroundView_->layer();
  layer->addAnimation(slide(kOpacityKey, 0.0, 1.0, kit::TimingFunction::kEaseOut), kOpacityKey);
  auto movement = slide(kPositionKey, lowered, place, kit::TimingFunction::kEaseOut);
  // Safe: the animation belongs to the body's layer, which this panel owns.
  movement->onStop = [this](kit::Animation&, bool finished) {
    if (!finished) return;  // Closing began before the body was in place.
    viewIsShowing_ = true;
    if (PXMoveCarCommentViewDelegate* d = delegate.get()) d->showViewAnimationFinished();
  };
  layer->addAnimation(std::move(movement), kPositionKey);
}

void PXMoveCarCommentView::hideViewAnimationStarted() {
  viewIsShowing_ = false;
  if (commentTextField_) commentTextField_->resignFirstResponder();
  if (PXMoveCarCommentViewDelegate* d = delegate.get()) d->hideViewAnimationStarted();
}

void PXMoveCarCommentView::hideViewAnimation() {
  const kit::Point place = downBackgroundView_->center();
  const kit::Point lowered{place.x, place.y + (screenHeight() - kTopHeight) / 2};
  kit::Layer* layer = downBackgroundView_->layer();
  // The body stays faded and lowered until the next showViewAnimation().
  auto fade = slide(kOpacityKey, 1.0, 0.0, kit::TimingFunction::kEaseIn);
  fade->fillMode = kit::FillMode::kForwards;
  fade->removedOnCompletion = false;
  layer->addAnimation(std::move(fade), kOpacityKey);
  auto movement = slide(kPositionKey, place, lowered, kit::TimingFunction::kEaseIn);
  movement->fillMode = kit::FillMode::kForwards;
  movement->removedOnCompletion = false;
  // Safe: the animation belongs to the body's layer, which this panel owns.
  movement->onStop = [this](kit::Animation&, bool finished) {
    if (!finished) return;
    if (PXMoveCarCommentViewDelegate* d = delegate.get()) d->hideViewAnimaitonFinished();
  };
  layer->addAnimation(std::move(movement), kPositionKey);
  delayedFetches_.cancelAll();
}

int PXMoveCarCommentView::numberOfRows(kit::TableView& /*tableView*/, int /*section*/) {
  return static_cast<int>(dataArray_.size());
}

std::unique_ptr<kit::TableViewCell> PXMoveCarCommentView::cellForRow(kit::TableView& tableView,
                                                                     kit::IndexPath indexPath) {
  // A new row every time: a row is configured for one item only. The list
  // still parks the rows that leave it; one is dropped for each new row, so
  // the parked ones do not pile up with every reload and scroll.
  tableView.dequeueReusableCell(PXMoveCarCommnetCell::kIdentifier);
  auto cell = std::make_unique<PXMoveCarCommnetCell>();
  cell->setSelectionStyle(kit::TableViewCellSelectionStyle::kNone);
  cell->delegate = weakFactory_.weakPtr();
  if (indexPath.row >= 0 && static_cast<size_t>(indexPath.row) < dataArray_.size()) {
    cell->setData(dataArray_[static_cast<size_t>(indexPath.row)], 1, indexPath.row == 0, avatarString_);
  }
  return cell;
}

std::optional<double> PXMoveCarCommentView::heightForRow(kit::TableView& /*tableView*/, kit::IndexPath indexPath) {
  const Item* item = indexPath.row >= 0 && static_cast<size_t>(indexPath.row) < dataArray_.size()
                         ? dataArray_[static_cast<size_t>(indexPath.row)].get()
                         : nullptr;
  return PXMoveCarCommnetCell::getCellHeightWithData(item, 1, indexPath.row == 0);
}
