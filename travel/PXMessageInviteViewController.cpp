#include "travel/PXMessageInviteViewController.h"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <memory>
#include <optional>
#include <tuple>
#include <vector>

#include "core/PXBuildConstants.h"
#include "core/kit/KFExtension.h"
#include "core/kit/QKUTF8.h"
#include "core/model/PXUser.h"
#include "kit/base/WorkerQueue.h"
#include "kit/gui/NavigationBar.h"
#include "kit/gui/NavigationController.h"
#include "kit/gui/Screen.h"
#include "kit/services/PushService.h"
#include "travel/PXMessageInviteTableViewCell.h"
#include "ui/alerts/PXFastServiceAlertView.h"

namespace {

const kit::Color kInviteLineColor = kit::Color::fromARGB(0xffe0e0e0);

}  // namespace

PXMessageInviteViewController::PXMessageInviteViewController(std::string secretCode)
    : secretCode_(std::move(secretCode)) {}

PXMessageInviteViewController::~PXMessageInviteViewController() {
  // The base tears the view down after this class is gone: the field must not call back then.
  if (phoneTextField_) phoneTextField_->clearCallbacks();
  if (PXMaskAlertView* alert = alertView_.get()) alert->delegate = nullptr;
}

std::string PXMessageInviteViewController::messageBody(const std::string& userName, const std::string& secretCode) {
  return "我是" + userName + "，用Tollan关心我的出行安全吧。下载地址： " + std::string(kPXDownloadURL) +
         "，安装后，输入暗号 " + secretCode + "，就可以加我为好友了。";
}

void PXMessageInviteViewController::sortPeople(std::vector<kit::AddressBookPerson>& people) {
  // UTF-8 bytes compare in code point order.
  std::stable_sort(people.begin(), people.end(), [](const kit::AddressBookPerson& a, const kit::AddressBookPerson& b) {
    return std::tie(a.familyName, a.givenName) < std::tie(b.familyName, b.givenName);
  });
}

std::vector<size_t> PXMessageInviteViewController::matchingPeople(const std::vector<kit::AddressBookPerson>& people,
                                                                 const std::string& text) {
  std::vector<size_t> matches;
  for (size_t i = 0; i < people.size(); ++i) {
    for (const std::string& number : people[i].phoneNumbers) {
      if (unformattedPhoneNumber(number).find(text) != std::string::npos) {
        matches.push_back(i);
        break;
      }
    }
  }
  return matches;
}

void PXMessageInviteViewController::viewDidLoad() {
  PXBaseViewController::viewDidLoad();
  setUpNavigationBar(kTitle);
  rightFinishButton_ = setRightBarTextButton("下一步");
  // The bar's wrapper takes the touches and passes its state on to the button.
  rightFinishControl_ = dynamic_cast<kit::Control*>(rightFinishButton_->superview());
  if (!rightFinishControl_) rightFinishControl_ = rightFinishButton_;
  rightFinishControl_->setEnabled(false);

  const bool big = kit::Screen::main().scale() == 3;
  const double f = big ? 18 : 16;
  const double r = big ? 50 : 40;
  const double x = big ? 120 : 116;
  const double pixel = 1 / kit::Screen::main().scale();
  kit::View& content = *baseView();
  const double width = content.bounds().width;
  content.setBackgroundColor(kit::Color::white());
  content.addSubview(std::make_unique<kit::View>(kit::Rect(0, 10, width, pixel)))->setBackgroundColor(kInviteLineColor);
  auto label = std::make_unique<kit::Label>(kit::Rect(15, 10 + (r - f) / 2, 100, f));
  label->setText("对方手机号");
  label->setTextColor(kit::Color::fromARGB(0xffa1a1a1));
  label->setFont(kit::Font::named("STHeitiSC-Light", f));
  content.addSubview(std::move(label));

  auto field = std::make_unique<kit::TextField>(kit::Rect(x, 10, width - x - 10, r));
  field->setTextColor(kit::Color::fromARGB(0xff5c5c5e));
  field->setFont(kit::Font::system(f));
  field->setAutoresizingMask(kit::kFlexibleWidth);
  field->setReturnKeyType(kit::ReturnKeyType::kDone);
  field->setKeyboardType(kit::KeyboardType::kDecimalPad);
  field->setKeyboardAppearance(kit::KeyboardAppearance::kDark);
  field->setClearButtonMode(kit::ClearButtonMode::kWhileEditing);
  // Safe: the field belongs to this screen's view tree.
  field->shouldChangeCharacters = [this](kit::TextField& edited, kit::TextRange, const std::string& replacement) {
    if (!isSetTextName_) return true;
    // A chosen contact's name is not edited: a deletion forgets the contact.
    if (replacement.empty()) {
      edited.setText("");
      clearTextField();
    }
    return false;
  };
  field->shouldClear = [this](kit::TextField&) {
    clearTextField();
    return true;
  };
  field->didBeginEditing = [this](kit::TextField&) {
    textChange_ = kit::NotificationCenter::defaultCenter().addObserver(
        kit::TextField::kTextDidChangeNotification, [this](const kit::Notification&) { textDidChange(); });
  };
  field->didEndEditing = [this](kit::TextField&) { textChange_ = kit::ObserverToken(); };
  phoneTextField_ = content.addSubview(std::move(field));
  content.addSubview(std::make_unique<kit::View>(kit::Rect(0, r + 10, width, pixel)))->setBackgroundColor(kInviteLineColor);

  const double top = r + pixel + 10;
  auto table = std::make_unique<kit::TableView>(kit::Rect(0, top, width, content.bounds().height - top));
  table->setBackgroundColor(kit::Color::clear());
  table->setSeparatorStyle(kit::TableViewSeparatorStyle::kNone);
  table->setAutoresizingMask(kit::kFlexibleWidth | kit::kFlexibleHeight);
  table->setDataSource(this);
  table->setTableDelegate(this);
  tableView_ = content.addSubview(std::move(table));

  kit::AddressBook::current().requestAccess(
      [weak = weakFactory_.weakPtr()](bool granted) {
        if (PXMessageInviteViewController* self = weak.get()) self->didAnswerAccess(granted);
      });
}

void PXMessageInviteViewController::viewWillAppear(bool animated) {
  PXBaseViewController::viewWillAppear(animated);
  hideLoading();
  setDefaultNavigationBar();
}

void PXMessageInviteViewController::viewDidAppear(bool animated) {
  PXBaseViewController::viewDidAppear(animated);
  phoneTextField_->becomeFirstResponder();
  tableView_->reloadData();
}

void PXMessageInviteViewController::didAnswerAccess(bool granted) {
  if (granted) {
    getAddressBookInfo();
    return;
  }
  auto alert = std::make_unique<PXMaskAlertView>("", "", kNoAccessText, weakFactory_.weakPtr(), "设置",
                                                 std::vector<std::string>{"确定"});
  alertView_ = PXMaskAlertView::show(std::move(alert));
}

void PXMessageInviteViewController::maskAlertViewClickedButtonAtIndex(PXMaskAlertView& /*alert*/, long index) {
  if (index == 0) kit::PushService::current().openSettings();
  alertView_ = nullptr;
}

void PXMessageInviteViewController::getAddressBookInfo() {
  // A large book is sorted on the worker queue, not on the main loop.
  kit::WorkerQueue::post([people = kit::AddressBook::current().copyAllPeople(),
                          done = kit::bindToMainQueue(weakFactory_.weakPtr(),
                                                      &PXMessageInviteViewController::didSortPeople)]() mutable {
    sortPeople(people);
    done(std::make_shared<const std::vector<kit::AddressBookPerson>>(std::move(people)));
  });
}

void PXMessageInviteViewController::didSortPeople(std::shared_ptr<const std::vector<kit::AddressBookPerson>> people) {
  wholeAddressList_ = std::move(people);
  // A number typed while the book was being read filters it now.
  if (QKUTF16FromUTF8(phoneTextField_->text()).size() < 2) {
    showAllContacts();
  } else {
    searchAddressBookWithPhone();
  }
}

void PXMessageInviteViewController::showAllContacts() {
  if (!wholeAddressList_) return;
  // A filtering still running is outdated now.
  shownSequence_ = ++filterSequence_;
  shownIndices_.reset();
  tableView_->reloadData();
}

const kit::AddressBookPerson* PXMessageInviteViewController::shownPerson(size_t row) const {
  if (!wholeAddressList_) return nullptr;
  const size_t index = shownIndices_ ? (row < shownIndices_->size() ? (*shownIndices_)[row] : SIZE_MAX) : row;
  return index < wholeAddressList_->size() ? &(*wholeAddressList_)[index] : nullptr;
}

std::vector<kit::AddressBookPerson> PXMessageInviteViewController::searchResultList() const {
  std::vector<kit::AddressBookPerson> shown;
  for (size_t row = 0; const kit::AddressBookPerson* person = shownPerson(row); ++row) shown.push_back(*person);
  return shown;
}

void PXMessageInviteViewController::textDidChange() {
  const std::string text = phoneTextField_->text();
  if (PXUser::isValidPhone(text)) {
    rightFinishControl_->setEnabled(true);
    selectPhoneNumber_ = text;
  } else {
    rightFinishControl_->setEnabled(false);
    selectPhoneNumber_.reset();
  }
  if (QKUTF16FromUTF8(text).size() < 2) {
    showAllContacts();
  } else if (wholeAddressList_) {
    searchAddressBookWithPhone();
  }
}

void PXMessageInviteViewController::searchAddressBookWithPhone() {
  if (!wholeAddressList_ || wholeAddressList_->empty()) return;
  const int sequence = ++filterSequence_;
  kit::WorkerQueue::post([people = wholeAddressList_, text = phoneTextField_->text(), sequence,
                          done = kit::bindToMainQueue(weakFactory_.weakPtr(),
                                                      &PXMessageInviteViewController::didFilter)]() mutable {
    done(sequence, matchingPeople(*people, text));
  });
}

void PXMessageInviteViewController::didFilter(int sequence, std::vector<size_t> matches) {
  if (sequence != filterSequence_ || !wholeAddressList_) return;
  shownSequence_ = sequence;
  std::erase_if(matches, [&](size_t index) { return index >= wholeAddressList_->size(); });
  shownIndices_ = std::move(matches);
  tableView_->reloadData();
}

void PXMessageInviteViewController::setTextFieldWithName(const kit::AddressBookPerson& person) {
  phoneTextField_->setText(PXMessageInviteTableViewCell::fullName(person));
  rightFinishControl_->setEnabled(true);
  isSetTextName_ = true;
}

void PXMessageInviteViewController::clearTextField() {
  rightFinishControl_->setEnabled(false);
  selectPhoneNumber_.reset();
  isSetTextName_ = false;
  showAllContacts();
}

int PXMessageInviteViewController::numberOfRows(kit::TableView& /*tableView*/, int /*section*/) {
  if (!wholeAddressList_) return 0;
  const size_t rows = shownIndices_ ? shownIndices_->size() : wholeAddressList_->size();
  return static_cast<int>(std::min<size_t>(rows, INT_MAX));
}

std::unique_ptr<kit::TableViewCell> PXMessageInviteViewController::cellForRow(kit::TableView& tableView,
                                                                              kit::IndexPath indexPath) {
  std::unique_ptr<kit::TableViewCell> reused = tableView.dequeueReusableCell(PXMessageInviteTableViewCell::kReuseIdentifier);
  std::unique_ptr<PXMessageInviteTableViewCell> cell(dynamic_cast<PXMessageInviteTableViewCell*>(reused.get()));
  if (cell) {
    reused.release();
  } else {
    cell = std::make_unique<PXMessageInviteTableViewCell>();
  }
  if (const kit::AddressBookPerson* person = shownPerson(static_cast<size_t>(indexPath.row))) cell->setData(*person);
  return cell;
}

std::optional<double> PXMessageInviteViewController::heightForRow(kit::TableView& /*tableView*/,
                                                                  kit::IndexPath /*indexPath*/) {
  return kit::Screen::main().scale() == 3 ? 65 : 55;
}

void PXMessageInviteViewController::scrollViewWillBeginDragging(kit::ScrollView& /*scrollView*/) {
  phoneTextField_->resignFirstResponder();
}

void PXMessageInviteViewController::didSelectRow(kit::TableView& tableView, kit::IndexPath indexPath) {
  tableView.deselectRow(indexPath, false);
  const kit::AddressBookPerson* shown = shownPerson(static_cast<size_t>(indexPath.row));
  if (!shown) return;
  const kit::AddressBookPerson person = *shown;
  if (person.phoneNumbers.size() < 2) {
    if (person.phoneNumbers.empty()) {
      selectPhoneNumber_.reset();
    } else {
      selectPhoneNumber_ = unformattedPhoneNumber(person.phoneNumbers.front());
    }
    setTextFieldWithName(person);
    return;
  }
  selectRef_ = person;
  std::vector<std::string> numbers;
  for (const std::string& number : person.phoneNumbers) numbers.push_back(unformattedPhoneNumber(number));
  auto sheet = std::make_unique<kit::ActionSheet>(kNumberSheetTitle, "取消", "", numbers);
  // Safe enough: the sheet reports through a weak pointer to this screen.
  sheet->onDismiss = [weak = weakFactory_.weakPtr(), numbers](int index) {
    PXMessageInviteViewController* self = weak.get();
    if (!self || !self->selectRef_ || index < 0 || static_cast<size_t>(index) >= numbers.size()) return;
    self->selectPhoneNumber_ = numbers[index];
    self->setTextFieldWithName(*self->selectRef_);
  };
  kit::SystemSheet::show(std::move(sheet));
}

void PXMessageInviteViewController::rightBarButtonItemPressed(kit::Control& /*sender*/) {
  if (!selectPhoneNumber_) {
    PXMaskAlertView::showWithTitle("", kBadNumberText, "确定");
    return;
  }
  view()->endEditing(true);
  if (!kit::MessageComposeViewController::canSendText()) {
    PXMaskAlertView::showWithTitle("", kCannotSendText, "确定");
    return;
  }
  showLoading();
  std::unique_ptr<kit::MessageComposeViewController> composer = kit::MessageComposeViewController::create();
  if (!composer) {
    hideLoading();
    PXMaskAlertView::showWithTitle("", kCannotSendText, "确定");
    return;
  }
  // The composer shows the platform's own bar.
  kit::NavigationBar::appearance().backgroundImage = kit::Image();
  composer->setRecipients({*selectPhoneNumber_});
  composer->setBody(messageBody(userName_, secretCode_));
  composer->messageComposeDelegate = weakFactory_.weakPtr();
  // A message still on its way is told of when it has gone, wherever the user is by then.
  composer->onSendingEnded = [](bool sent) { PXFastServiceAlertView::show(sent ? kSentText : kNotSentText); };
  messageController_ = presentViewController(std::move(composer), true);
}

void PXMessageInviteViewController::messageComposeViewControllerDidFinish(kit::MessageComposeViewController& controller,
                                                                          kit::MessageComposeResult result) {
  controller.messageComposeDelegate = nullptr;
  messageController_ = nullptr;
  dismissViewController(true);
  setTranslucentNavigationBarAppearance();
  const kit::MessageDelivery delivery = controller.delivery();
  if (result == kit::MessageComposeResult::kCancelled) {
    hideLoading();
    return;
  }
  // Nothing went out (the composer failed, or the machine only kept the
  // message): the user is told and stays, to invite another way.
  if (result == kit::MessageComposeResult::kFailed || delivery == kit::MessageDelivery::kNotSent) {
    hideLoading();
    PXFastServiceAlertView::show(kNotSentText);
    return;
  }
  PXFastServiceAlertView::show(delivery == kit::MessageDelivery::kSending ? kSendingText : kSentText);
  kit::NavigationController* navigation = navigationController();
  if (!navigation) return;
  for (kit::ViewController* screen : navigation->viewControllers()) {
    if (screen->className() == kAddFriendScreen) {
      navigation->popToViewController(screen, true);
      return;
    }
  }
  navigation->popToRootViewController(false);
}

void PXMessageInviteViewController::showLoading() {
  if (!progressHud_) {
    progressHud_ = baseView()->addSubview(
        std::make_unique<PXProgressOverlay>(*baseView(), 0, 0, 0, 0, std::vector<kit::View*>{}));
  }
  baseView()->bringSubviewToFront(progressHud_);
  progressHud_->show(true);
}

void PXMessageInviteViewController::hideLoading() {
  if (progressHud_) progressHud_->hide(true);
}
