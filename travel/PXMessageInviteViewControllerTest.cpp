#include "travel/PXMessageInviteViewController.h"

#include <gtest/gtest.h>

#include "core/kit/KFExtension.h"
#include "kit/gui/NavigationBar.h"
#include "kit/services/testing/FakeAddressBook.h"
#include "kit/services/testing/FakePushService.h"
#include "kit/services/testing/FakeSmsComposer.h"
#include "testsupport/screen/PXScreenTest.h"
#include "travel/PXInviteHolderViewController.h"
#include "travel/PXMessageInviteTableViewCell.h"
#include "ui/alerts/PXFastServiceAlertView.h"

namespace {

using namespace std::chrono_literals;

kit::AddressBookPerson person(std::string family, std::string given, std::vector<std::string> numbers) {
  kit::AddressBookPerson p;
  p.familyName = std::move(family);
  p.givenName = std::move(given);
  p.phoneNumbers = std::move(numbers);
  return p;
}

std::vector<std::string> names(const std::vector<kit::AddressBookPerson>& people) {
  std::vector<std::string> out;
  for (const kit::AddressBookPerson& p : people) out.push_back(PXMessageInviteTableViewCell::fullName(p));
  return out;
}

class PXMessageInviteViewControllerTest : public PXScreenTest {
 protected:
  PXMessageInviteViewControllerTest()
      : book_(kit::testing::FakeAddressBook::install()), sms_(kit::testing::FakeSmsComposer::install()) {
    book_.setPeople({
        person("赵", "六", {"+86 138-1234-5678"}),
        person("Li", "Lei", {"(010) 6552 1234", "139 0000 1111"}),
        person("Ann", "", {}),
        person("Li", "Ann", {"13122223333"}),
    });
    push(kit::ViewController::create<PXBaseViewController>());
  }

  PXMessageInviteViewController* open() {
    auto screen = kit::ViewController::create<PXMessageInviteViewController>("AB12CD");
    screen->setUserName("小明");
    PXMessageInviteViewController* raw = push(std::move(screen));
    // The book is sorted on the worker queue.
    EXPECT_TRUE(env().runUntil([&] {
      env().runUntilIdle();
      return raw->hasReadContacts() || !book_.accessGranted();
    }));
    return raw;
  }

  void type(PXMessageInviteViewController* screen, const std::string& text) {
    ASSERT_TRUE(typeText(screen->phoneTextField(), text));
    ASSERT_TRUE(env().runUntil([&] { return !screen->isFiltering(); }));
  }

  void chooseRow(PXMessageInviteViewController* screen, int row) {
    ASSERT_TRUE(tap(screen->tableView()->cellForRow({0, row})));
    env().runUntilIdle();
  }

  kit::testing::FakeAddressBook& book_;
  kit::testing::FakeSmsComposer& sms_;
};

TEST_F(PXMessageInviteViewControllerTest, ListsEverybodySortedByFamilyThenGivenName) {
  PXMessageInviteViewController* screen = open();
  EXPECT_EQ(names(screen->searchResultList()), (std::vector<std::string>{"Ann", "Ann Li", "Lei Li", "赵六"}));
  EXPECT_EQ(screen->tableView()->numberOfRows(0), 4);
}

TEST_F(PXMessageInviteViewControllerTest, FiltersByDigitsFromTwoCharactersOn) {
  PXMessageInviteViewController* screen = open();
  struct Step {
    const char* typed;  // appended
    std::vector<std::string> shown;
  };
  const Step kSteps[] = {
      {"1", {"Ann", "Ann Li", "Lei Li", "赵六"}},  // one character: everybody
      {"3", {"Ann Li", "Lei Li", "赵六"}},         // "13" in 13122223333, 13900001111, +8613812345678
      {"8", {"赵六"}},
  };
  for (const Step& step : kSteps) {
    SCOPED_TRACE(step.typed);
    type(screen, step.typed);
    EXPECT_EQ(names(screen->searchResultList()), step.shown);
  }
  screen->phoneTextField()->deleteBackward();
  screen->phoneTextField()->deleteBackward();
  env().runUntilIdle();
  EXPECT_EQ(screen->searchResultList().size(), 4u);
  // Digits typed without the blanks and hyphens of the stored number.
  screen->phoneTextField()->deleteBackward();
  type(screen, "65521");
  EXPECT_EQ(names(screen->searchResultList()), (std::vector<std::string>{"Lei Li"}));
}

TEST_F(PXMessageInviteViewControllerTest, AnOlderFilteringNeverReplacesANewerOne) {
  PXMessageInviteViewController* screen = open();
  type(screen, "13");
  const int older = screen->filterSequence();
  type(screen, "8");
  ASSERT_EQ(names(screen->searchResultList()), (std::vector<std::string>{"赵六"}));
  screen->didFilter(older, {0, 1, 2, 3});
  EXPECT_EQ(names(screen->searchResultList()), (std::vector<std::string>{"赵六"}));
}

TEST_F(PXMessageInviteViewControllerTest, ATypedMobileNumberEnablesNext) {
  PXMessageInviteViewController* screen = open();
  type(screen, "1380013800");
  EXPECT_FALSE(screen->rightFinishButton()->isEnabled());
  type(screen, "0");
  EXPECT_TRUE(screen->rightFinishButton()->isEnabled());
  EXPECT_EQ(screen->selectPhoneNumber(), "13800138000");
}

TEST_F(PXMessageInviteViewControllerTest, AContactWithOneNumberIsShownByNameUntilDeleted) {
  PXMessageInviteViewController* screen = open();
  chooseRow(screen, 1);  // Ann Li
  EXPECT_EQ(screen->phoneTextField()->text(), "Ann Li");
  EXPECT_EQ(screen->selectPhoneNumber(), "13122223333");
  EXPECT_TRUE(screen->rightFinishButton()->isEnabled());
  // Only a deletion edits the name, and it empties the field.
  screen->phoneTextField()->insertText("5");
  EXPECT_EQ(screen->phoneTextField()->text(), "Ann Li");
  screen->phoneTextField()->deleteBackward();
  EXPECT_EQ(screen->phoneTextField()->text(), "");
  EXPECT_FALSE(screen->isSetTextName());
  EXPECT_FALSE(screen->rightFinishButton()->isEnabled());
  EXPECT_FALSE(screen->selectPhoneNumber());
  EXPECT_EQ(screen->searchResultList().size(), 4u);
}

TEST_F(PXMessageInviteViewControllerTest, AContactWithTwoNumbersAsksWhichOne) {
  PXMessageInviteViewController* screen = open();
  chooseRow(screen, 2);  // Lei Li
  std::vector<kit::SystemSheet*> sheets = kit::SystemSheet::visibleSheets();
  ASSERT_EQ(sheets.size(), 1u);
  auto* sheet = dynamic_cast<kit::ActionSheet*>(sheets[0]);
  ASSERT_NE(sheet, nullptr);
  EXPECT_EQ(sheet->title(), PXMessageInviteViewController::kNumberSheetTitle);
  ASSERT_EQ(sheet->numberOfButtons(), 3);
  EXPECT_EQ(sheet->buttonTitleAtIndex(0), "01065521234");
  EXPECT_EQ(sheet->buttonTitleAtIndex(1), "13900001111");
  sheet->dismissWithClickedButtonIndex(sheet->cancelButtonIndex(), false);
  env().runUntilIdle();
  EXPECT_EQ(screen->phoneTextField()->text(), "");
  EXPECT_FALSE(screen->selectPhoneNumber());

  chooseRow(screen, 2);
  kit::SystemSheet::visibleSheets()[0]->dismissWithClickedButtonIndex(1, false);
  env().runUntilIdle();
  EXPECT_EQ(screen->phoneTextField()->text(), "Lei Li");
  EXPECT_EQ(screen->selectPhoneNumber(), "13900001111");
}

TEST_F(PXMessageInviteViewControllerTest, AContactWithoutANumberCannotBeInvited) {
  PXMessageInviteViewController* screen = open();
  chooseRow(screen, 0);  // Ann
  EXPECT_EQ(screen->phoneTextField()->text(), "Ann");
  ASSERT_TRUE(tap(screen->rightFinishControl()));
  ASSERT_EQ(alerts().size(), 1u);
  EXPECT_EQ(alerts()[0]->message(), PXMessageInviteViewController::kBadNumberText);
  EXPECT_TRUE(sms_.compositions().empty());
}

TEST_F(PXMessageInviteViewControllerTest, TheComposerCarriesTheInvitationAndItsEndDecidesWhereTheUserGoes) {
  struct Case {
    const char* name;
    kit::MessageComposeResult result;
    kit::MessageDelivery delivery;
    bool staysOnScreen;
    std::string told;  // the toast, "" for none
  };
  const Case kCases[] = {
      {"cancelled", kit::MessageComposeResult::kCancelled, kit::MessageDelivery::kSent, true, ""},
      {"failed", kit::MessageComposeResult::kFailed, kit::MessageDelivery::kSent, true,
       PXMessageInviteViewController::kNotSentText},
      // No modem: the message only went to the outbox.
      {"kept, not sent", kit::MessageComposeResult::kSent, kit::MessageDelivery::kNotSent, true,
       PXMessageInviteViewController::kNotSentText},
      {"sent", kit::MessageComposeResult::kSent, kit::MessageDelivery::kSent, false,
       PXMessageInviteViewController::kSentText},
  };
  PXMessageInviteViewController* screen = open();
  chooseRow(screen, 3);  // 赵六
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    ASSERT_TRUE(tap(screen->rightFinishControl()));
    env().runUntilIdle();
    ASSERT_FALSE(sms_.compositions().empty());
    EXPECT_EQ(sms_.compositions().back().recipients, std::vector<std::string>{"+8613812345678"});
    EXPECT_EQ(sms_.compositions().back().body,
              "我是小明，用Tollan关心我的出行安全吧。下载地址： https://www.tollan.invalid/download，安装后，输入暗号 "
              "AB12CD，就可以加我为好友了。");
    EXPECT_TRUE(screen->progressHud()->isShowing());
    // The composer shows with the platform's own bar, and the application's comes back after it.
    EXPECT_TRUE(kit::NavigationBar::appearance().backgroundImage.isNull());
    env().fastForwardBy(10s);  // the last toast gone
    ASSERT_TRUE(sms_.finish(c.result, c.delivery));
    env().fastForwardBy(1s);
    EXPECT_EQ(trim(PXFastServiceAlertView::sharedInstance().visibleText()), c.told);
    EXPECT_TRUE(kit::NavigationBar::appearance().backgroundImage.isSameObject(
        kit::Image::named("px_nav_bar_translucent")));
    if (c.staysOnScreen) {
      EXPECT_EQ(screen->presentedViewController(), nullptr);
      EXPECT_EQ(navigation().topViewController(), screen);
      EXPECT_FALSE(screen->progressHud()->isShowing());
    } else {
      // No add-friend screen on the stack: back to the root.
      EXPECT_EQ(navigation().viewControllers().size(), 1u);
    }
  }
}

TEST_F(PXMessageInviteViewControllerTest, ASentInvitationReturnsToTheAddFriendScreen) {
  auto* holder = push(kit::ViewController::create<PXInviteHolderViewController>());
  push(kit::ViewController::create<PXBaseViewController>());  // stands for name entry
  PXMessageInviteViewController* screen = open();
  chooseRow(screen, 3);
  ASSERT_TRUE(tap(screen->rightFinishControl()));
  ASSERT_TRUE(sms_.finish(kit::MessageComposeResult::kSent));
  env().fastForwardBy(1s);
  EXPECT_EQ(navigation().topViewController(), holder);
}

TEST_F(PXMessageInviteViewControllerTest, AMachineThatCannotSendTextSaysSo) {
  sms_.setCanSendText(false);
  PXMessageInviteViewController* screen = open();
  type(screen, "13800138000");
  ASSERT_TRUE(tap(screen->rightFinishControl()));
  ASSERT_EQ(alerts().size(), 1u);
  EXPECT_EQ(alerts()[0]->message(), PXMessageInviteViewController::kCannotSendText);
  EXPECT_EQ(screen->presentedViewController(), nullptr);
}

TEST_F(PXMessageInviteViewControllerTest, RefusedAccessOffersTheSettings) {
  auto& push = kit::testing::FakePushService::install();
  book_.setAccessGranted(false);
  PXMessageInviteViewController* screen = open();
  ASSERT_EQ(alerts().size(), 1u);
  EXPECT_EQ(alerts()[0]->message(), PXMessageInviteViewController::kNoAccessText);
  EXPECT_EQ(alerts()[0]->cancelTitle(), "设置");
  EXPECT_FALSE(screen->hasReadContacts());
  EXPECT_EQ(screen->tableView()->numberOfRows(0), 0);
  ASSERT_TRUE(tapAlertButton(0));
  EXPECT_EQ(push.settingsOpened(), 1);
  // The screen stays usable with a typed number.
  type(screen, "13800138000");
  EXPECT_TRUE(screen->rightFinishButton()->isEnabled());
}

}  // namespace
