#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "core/net/PXGenericRequest.h"
#include "core/net/PXRequestDelegate.h"
#include "kit/base/NotificationCenter.h"
#include "kit/base/Timer.h"
#include "kit/base/WeakPtr.h"
#include "kit/gui/Button.h"
#include "kit/gui/GestureRecognizer.h"
#include "kit/gui/ImageView.h"
#include "kit/gui/Label.h"
#include "kit/gui/TableView.h"
#include "kit/gui/TextField.h"
#include "kit/gui/View.h"
#include "movecar/PXMoveCarCommentCellDelegate.h"
#include "movecar/PXMoveCarCommentItem.h"
#include "movecar/PXMoveCarCommentViewDelegate.h"
#include "ui/alerts/PXMaskAlertView.h"
#include "ui/alerts/PXMaskAlertViewDelegate.h"

class PXProgressOverlay;

// The conversation of one move-car request between the requester and the
// owner of the blocking car, as a panel over the whole screen: the other
// party's picture at the top (a tap there closes the panel), the replies in
// bubbles below, and either the reply bar or a line saying why no reply can
// be written.
//
// The panel fetches the conversation ("car/shift/comments") when it opens and
// once more 30 seconds later, 30 seconds after each reply it sent has been
// answered, and, while open, on a move-car notice or an activation of the
// application (again with a second fetch 30 seconds later); nothing repeats
// beyond that. Each reply ("car/shift/comment", at most 16 characters) has
// its own request, so replies sent in quick succession all go out and each is
// marked sent or failed by its own answer. A failed reply is sent again after
// a confirmation; the failed ones, and any still being sent, are kept in the
// settings store for this request, each with its writer, when the owner says
// the screen goes away, and come back as failed the next time a panel opens
// for the request while their writer is signed in (never for anyone else,
// whose own unsent replies stay kept beside them). A
// reply still being sent when the panel goes is not cancelled: it is taken
// out of the store again once the server has it, and a panel opened for the
// request before that shows it as being sent until its answer comes.
//
// The owner creates it hidden, and on each opening calls refreshView(),
// unhides it and calls showViewAnimation(); it calls hideViewAnimation() when
// told hideViewAnimationStarted(), hides the panel when told
// hideViewAnimaitonFinished(), calls saveFailedCommentWhenDisappear() when its
// screen goes away and cancleObserver() before dropping the panel.
// W and H below are the screen's width and height. Main thread only.
class PXMoveCarCommentView : public kit::View,
                             public PXRequestDelegate,
                             public kit::TableViewDataSource,
                             public kit::TableViewDelegate,
                             public PXMoveCarCommentCellDelegate,
                             public PXMaskAlertViewDelegate {
 public:
  using Item = PXMoveCarCommentItem;

  static constexpr int kMaxReplyLength = 16;  // UTF-16 units
  static constexpr char kTooLongText[] = "回复不能超过16个字";
  static constexpr char kContactingText[] = "正在联系车主...";
  static constexpr char kFinishedText[] = "挪车已完成，本次通话结束";
  static constexpr char kHintText[] = "联系成功后，您可以给车主捎句话哦。";
  static constexpr char kResendText[] = "确定重新发送吗？";
  static constexpr double kSecondFetchDelay = 30;
  static constexpr double kAnimationDuration = 0.2;

  // `sex` (2 female, else male) picks the placeholder picture of the other
  // party, `avatarString` (blank: none) their picture; `moveCarStatus` is the
  // request's status now. Observes the keyboard, the move-car notices and
  // activation, and restores the replies stored for `sid`; fetches nothing yet.
  PXMoveCarCommentView(const kit::Rect& frame, int64_t sex, std::string sid, std::optional<int64_t> moveCarStatus,
                       std::string avatarString);
  ~PXMoveCarCommentView() override;

  kit::WeakPtr<PXMoveCarCommentViewDelegate> delegate;

  // Opening: a fetch now with the loading overlay, another in 30 s without.
  void refreshView();
  // A notice: while showing, the pending fetch gives way to one now and one in 30 s.
  void refreshViewWhenNoti();
  void showViewAnimation();
  void hideViewAnimation();
  // The close strip's tap: stops notices from fetching, closes the keyboard, tells the owner.
  void hideViewAnimationStarted();
  // Stores the failed replies, and those still being sent, for this request.
  void saveFailedCommentWhenDisappear();
  // Stops observing and cancels the pending fetches.
  void cancleObserver();
  // One fetch; the one in flight is dropped.
  void getCommentInfo(bool showProgress);
  // Sends the reply field's text.
  void sendCommentData();
  // Shows the reply bar, or hides it and shows the footer line, by the
  // request's status when one is given, else by the conversation's state.
  void showInputViewWithStatus(std::optional<int64_t> status, int32_t currentStatus);

  // PXMoveCarCommentCellDelegate:
  void reSendComment(const std::shared_ptr<Item>& item) override;
  // PXMaskAlertViewDelegate:
  void maskAlertViewClickedButtonAtIndex(PXMaskAlertView& alert, long index) override;
  // PXRequestDelegate:
  void requestOnSuccess(PXGenericRequest& request, const PXResult& result) override;
  void requestOnError(PXGenericRequest& request, int err_no, const std::string& msg) override;
  // kit::TableViewDataSource:
  int numberOfRows(kit::TableView& tableView, int section) override;
  std::unique_ptr<kit::TableViewCell> cellForRow(kit::TableView& tableView, kit::IndexPath indexPath) override;
  // kit::TableViewDelegate:
  std::optional<double> heightForRow(kit::TableView& tableView, kit::IndexPath indexPath) override;

  int64_t commentPersonSex() const { return commentPersonSex_; }
  const std::string& sid() const { return sid_; }
  std::optional<int64_t> moveCarStatus() const { return moveCarStatus_; }
  const std::string& avatarString() const { return avatarString_; }
  const std::vector<std::shared_ptr<Item>>& dataArray() const { return dataArray_; }
  const std::vector<std::shared_ptr<Item>>& sendFailedArray() const { return sendFailedArray_; }
  const std::shared_ptr<Item>& currentSendComment() const { return currentSendComment_; }
  PXGenericRequest* request() const { return request_.get(); }
  // Replies whose answer has not come yet.
  size_t sendsInFlight() const { return sends_.size(); }
  bool viewIsShowing() const { return viewIsShowing_; }
  double keyBoardOriginY() const { return keyBoardOriginY_; }
  size_t pendingFetchCount() const { return delayedFetches_.pendingCount(); }
  PXProgressOverlay* progressHud() const { return progressHud_; }
  kit::WeakPtr<PXMaskAlertView> resendCommentAlertView() const { return resendCommentAlertView_; }

  kit::ImageView* avatarImageView() const { return avatarImageView_; }
  kit::Button* upperButton() const { return upperButton_; }
  kit::View* downBackgroundView() const { return downBackgroundView_; }
  kit::TableView* tableView() const { return tableView_; }
  kit::View* inputView() const { return inputView_; }
  kit::TextField* commentTextField() const { return commentTextField_; }
  kit::Label* commentTextNumberLabel() const { return commentTextNumberLabel_; }
  kit::Label* footStatusLabel() const { return footStatusLabel_; }
  kit::GestureRecognizer* tapRecognizer() const { return tapRecognizer_; }

 private:
  struct Send {
    std::shared_ptr<Item> item;
    std::unique_ptr<PXGenericRequest> request;
    // How many replies of this user with the same text the conversation held
    // when this one was sent: one more in a fetched list is this one.
    size_t knownCopies = 0;
  };

  void buildViews();
  void createInputView();
  // A clear row of W x 37 holding a dark pill of `pillWidth` x 23 with a line of text.
  std::unique_ptr<kit::View> makeStatusLine(double pillWidth, const std::string& text, kit::Label** label) const;
  void setFootStatusText(const std::string& text);
  void showInputView();
  void hideInputView();
  void upperButtonClicked() { hideViewAnimationStarted(); }
  void textDidChange();
  void keyboardWillShow(const kit::Notification& notification);
  void keyboardWillHide(const kit::Notification& notification);
  void attachTapRecognizer();
  void detachTapRecognizer();
  void tapRecognized();
  void showProgress();
  void hideProgress();
  // Reloads the list and, when the rows are taller than the list, scrolls to the last.
  void reloadAndScrollToEnd();
  void scrollToEndIfTaller();
  void scheduleSecondFetch();
  // Sends `item` as a reply with its own request.
  void sendComment(const std::shared_ptr<Item>& item);
  void sendDidFinish(PXGenericRequest& request, std::optional<std::string> errorMessage);
  void fetchDidSucceed(const PXResult& result);
  // A reply an earlier panel for this request sent has been answered.
  void replyOnItsWayAnswered(const kit::Notification& notification);
  // The order in which this panel's replies were written (0 for restored ones).
  uint64_t writtenOrder(const Item* item) const;
  double screenWidth() const;
  double screenHeight() const;
  double bodyHeight() const { return screenHeight() - 80; }

  int64_t commentPersonSex_;
  std::string sid_;
  std::optional<int64_t> moveCarStatus_;
  std::string avatarString_;
  // The person signed in when the panel opened: only their unsent replies show.
  std::optional<std::string> reader_;
  std::vector<std::shared_ptr<Item>> dataArray_;
  std::vector<std::shared_ptr<Item>> sendFailedArray_;
  std::shared_ptr<Item> currentSendComment_;
  std::unique_ptr<PXGenericRequest> request_;
  std::vector<Send> sends_;
  // This user's replies in the last fetched conversation, counted by text.
  std::map<std::string, size_t> ownReplyCounts_;
  std::unordered_map<const Item*, uint64_t> writtenOrder_;  // replies written here, until sent
  uint64_t lastWrittenOrder_ = 0;
  kit::WeakPtr<PXMaskAlertView> resendCommentAlertView_;
  bool viewIsShowing_ = false;
  double keyBoardOriginY_ = 0;
  std::string footStatusText_;

  kit::ImageView* avatarImageView_ = nullptr;
  kit::Button* upperButton_ = nullptr;
  kit::View* downBackgroundView_ = nullptr;
  kit::TableView* tableView_ = nullptr;
  kit::View* inputView_ = nullptr;
  kit::TextField* commentTextField_ = nullptr;
  kit::Label* commentTextNumberLabel_ = nullptr;
  kit::Label* footStatusLabel_ = nullptr;
  kit::GestureRecognizer* tapRecognizer_ = nullptr;  // on the list, enabled while the keyboard shows
  PXProgressOverlay* progressHud_ = nullptr;

  std::vector<kit::ObserverToken> observations_;
  kit::DelayedPerforms delayedFetches_;
  kit::WeakPtrFactory<PXMoveCarCommentView> weakFactory_{this};  // Last member.
};
