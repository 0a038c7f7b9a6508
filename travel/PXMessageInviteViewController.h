#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "kit/base/NotificationCenter.h"
#include "kit/base/WeakPtr.h"
#include "kit/gui/AlertView.h"
#include "kit/gui/Button.h"
#include "kit/gui/TableView.h"
#include "kit/gui/TextField.h"
#include "kit/services/AddressBook.h"
#include "kit/services/MessageComposeViewController.h"
#include "ui/alerts/PXMaskAlertView.h"
#include "ui/alerts/PXMaskAlertViewDelegate.h"
#include "ui/alerts/PXProgressOverlay.h"
#include "ui/base/PXBaseViewController.h"

// "短信邀请": the user types a friend's mobile number or picks a contact from
// the address book (listed below the field and filtered by the digits typed),
// then "下一步" opens the SMS composer with the invitation text: the user's
// name, the download link and the secret code. A sent message returns to the
// add-friend screen. Filtering runs on the worker queue; each carries a
// sequence number and only the newest one's matches replace the shown list.
// Main thread only.
class PXMessageInviteViewController : public PXBaseViewController,
                                      public kit::TableViewDataSource,
                                      public kit::TableViewDelegate,
                                      public PXMaskAlertViewDelegate,
                                      public kit::MessageComposeViewControllerDelegate {
 public:
  static constexpr char kTitle[] = "短信邀请";
  static constexpr char kNoAccessText[] = "您现在无法访问手机通讯录。请到系统'设置-隐私-通讯录'中开启。";
  static constexpr char kBadNumberText[] = "电话号码不正确";
  static constexpr char kCannotSendText[] = "此设备无法发送短信";
  // What became of the invitation, told once the composer has gone.
  static constexpr char kSentText[] = "邀请短信已发送";
  static constexpr char kSendingText[] = "邀请短信正在发送";
  static constexpr char kNotSentText[] = "邀请短信发送失败";
  static constexpr char kNumberSheetTitle[] = "用哪个号码邀请";
  static constexpr char kAddFriendScreen[] = "PXInviteHolderViewController";

  explicit PXMessageInviteViewController(std::string secretCode);
  ~PXMessageInviteViewController() override;

  const std::string& userName() const { return userName_; }
  void setUserName(std::string name) { userName_ = std::move(name); }
  const std::string& secretCode() const { return secretCode_; }

  // The text of the message.
  static std::string messageBody(const std::string& userName, const std::string& secretCode);
  // Everybody sorted by family name, then given name, by code point.
  static void sortPeople(std::vector<kit::AddressBookPerson>& people);
  // Indexes of the people with a number that, unformatted, contains `text`.
  static std::vector<size_t> matchingPeople(const std::vector<kit::AddressBookPerson>& people,
                                            const std::string& text);

  void getAddressBookInfo();
  void textDidChange();
  void searchAddressBookWithPhone();
  // The matches of filtering number `sequence`; older filterings are ignored.
  void didFilter(int sequence, std::vector<size_t> matches);
  void setTextFieldWithName(const kit::AddressBookPerson& person);
  void clearTextField();
  void rightBarButtonItemPressed(kit::Control& sender) override;
  void showLoading();
  void hideLoading();

  kit::TextField* phoneTextField() const { return phoneTextField_; }
  kit::TableView* tableView() const { return tableView_; }
  kit::Button* rightFinishButton() const { return rightFinishButton_; }
  // What takes the touches of "下一步" in the bar.
  kit::Control* rightFinishControl() const { return rightFinishControl_; }
  const std::optional<std::string>& selectPhoneNumber() const { return selectPhoneNumber_; }
  bool isSetTextName() const { return isSetTextName_; }
  // The shown contacts (a copy, for tests).
  std::vector<kit::AddressBookPerson> searchResultList() const;
  bool hasReadContacts() const { return wholeAddressList_ != nullptr; }
  int filterSequence() const { return filterSequence_; }
  // A filtering was started and its matches have not arrived yet.
  bool isFiltering() const { return shownSequence_ != filterSequence_; }
  PXProgressOverlay* progressHud() const { return progressHud_; }

  // kit::TableViewDataSource / kit::TableViewDelegate:
  int numberOfRows(kit::TableView& tableView, int section) override;
  std::unique_ptr<kit::TableViewCell> cellForRow(kit::TableView& tableView, kit::IndexPath indexPath) override;
  std::optional<double> heightForRow(kit::TableView& tableView, kit::IndexPath indexPath) override;
  void didSelectRow(kit::TableView& tableView, kit::IndexPath indexPath) override;
  void scrollViewWillBeginDragging(kit::ScrollView& scrollView) override;
  // PXMaskAlertViewDelegate:
  void maskAlertViewClickedButtonAtIndex(PXMaskAlertView& alert, long index) override;
  // kit::MessageComposeViewControllerDelegate:
  void messageComposeViewControllerDidFinish(kit::MessageComposeViewController& controller,
                                             kit::MessageComposeResult result) override;

  void viewDidLoad() override;
  void viewWillAppear(bool animated) override;
  void viewDidAppear(bool animated) override;

 private:
  void didAnswerAccess(bool granted);
  // The book's people, sorted off the main loop.
  void didSortPeople(std::shared_ptr<const std::vector<kit::AddressBookPerson>> people);
  void showAllContacts();
  // The person on row `row`, or null.
  const kit::AddressBookPerson* shownPerson(size_t row) const;

  std::string secretCode_;
  std::string userName_;
  bool isSetTextName_ = false;
  std::optional<std::string> selectPhoneNumber_;
  std::optional<kit::AddressBookPerson> selectRef_;
  // Shared with filterings running on the worker queue, which only read it.
  std::shared_ptr<const std::vector<kit::AddressBookPerson>> wholeAddressList_;
  // The rows shown: indices into the whole list, or every person when unset,
  // so that no row list of tens of thousands is copied on the main loop.
  std::optional<std::vector<size_t>> shownIndices_;
  int filterSequence_ = 0;
  // The filtering whose result the list shows.
  int shownSequence_ = 0;
  kit::Button* rightFinishButton_ = nullptr;
  kit::Control* rightFinishControl_ = nullptr;
  kit::TextField* phoneTextField_ = nullptr;
  kit::TableView* tableView_ = nullptr;
  kit::WeakPtr<PXMaskAlertView> alertView_;
  kit::MessageComposeViewController* messageController_ = nullptr;
  PXProgressOverlay* progressHud_ = nullptr;
  kit::ObserverToken textChange_;
  kit::WeakPtrFactory<PXMessageInviteViewController> weakFactory_{this};  // Last member.
};
