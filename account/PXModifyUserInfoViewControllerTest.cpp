#include "account/PXModifyUserInfoViewController.h"

#include <gtest/gtest.h>

#include "account/PXAccount.h"
#include "core/storage/PXLiteStorage.h"
#include "kit/gui/Screen.h"
#include "kit/services/testing/FakeWechatClient.h"
#include "testsupport/screen/PXScreenTest.h"
#include "ui/base/PXPlaceholderViewController.h"

namespace {

using namespace std::chrono_literals;

class PXModifyUserInfoViewControllerTest : public PXScreenTest {
 protected:
  PXModifyUserInfoViewControllerTest() : wechat_(kit::testing::FakeWechatClient::install()) {
    PXAccount::registerScreens();
    PXLiteStorage& store = PXLiteStorage::sharedInstance();
    store.setUser_name("张三");
    store.setPhone("13800000000");
  }
  PXModifyUserInfoViewController* open() {
    return push(kit::ViewController::create<PXModifyUserInfoViewController>());
  }
  std::vector<std::string> entryTitles(PXModifyUserInfoViewController* screen) {
    std::vector<std::string> titles;
    for (kit::Button* b : screen->entryButtons()) titles.push_back(b->name());
    return titles;
  }

  kit::testing::FakeWechatClient& wechat_;
};

TEST_F(PXModifyUserInfoViewControllerTest, HeaderAndEntryHeightsFollowTheScale) {
  struct Case {
    double scale;
    double header;
    double entry;
  };
  for (const Case& c : {Case{3, 65, 50}, Case{2, 55, 40}}) {
    SCOPED_TRACE(c.scale);
    kit::Screen::main().configure({320, 568}, c.scale);
    PXModifyUserInfoViewController* screen = open();
    EXPECT_EQ(screen->title(), "我的账号");
    EXPECT_EQ(screen->headerButton()->frame().height, c.header);
    for (kit::Button* b : screen->entryButtons()) EXPECT_EQ(b->frame().height, c.entry);
    EXPECT_EQ(screen->userNameLabel()->text(), "张三");
    EXPECT_EQ(screen->phoneLabel()->text(), "13800000000");
    navigation().popViewController(false);
    env().runUntilIdle();
  }
}

TEST_F(PXModifyUserInfoViewControllerTest, PlaceholderFollowsTheStoredGender) {
  struct Case {
    int64_t gender;
    const char* image;
  };
  for (const Case& c : {Case{1, "login_avatar_male"}, Case{2, "login_avatar_female"}, Case{0, "login_avatar_female"}}) {
    SCOPED_TRACE(c.gender);
    PXLiteStorage::sharedInstance().setGender(c.gender);
    PXLiteStorage::sharedInstance().setUser_avatar("  \n");
    PXModifyUserInfoViewController* screen = open();
    EXPECT_TRUE(screen->avatarUserImageView()->image().isSameObject(kit::Image::named(c.image)));
    navigation().popViewController(false);
    env().runUntilIdle();
  }
}

TEST_F(PXModifyUserInfoViewControllerTest, WechatFeedbackOnlyWhenWechatIsUsable) {
  wechat_.setInstalled(false);
  PXModifyUserInfoViewController* without = open();
  EXPECT_EQ(entryTitles(without), (std::vector<std::string>{"我的车辆", "我的驾照", "我的身份证", "设置"}));
  // Nothing lies below the settings entry but its closing line.
  const double settingsBottom = without->entryButtons().back()->frame().maxY();
  for (const auto& v : without->baseView()->subviews()) EXPECT_LE(v->frame().y, settingsBottom);
  navigation().popViewController(false);
  env().runUntilIdle();

  wechat_.setInstalled(true);
  PXModifyUserInfoViewController* with = open();
  ASSERT_EQ(with->entryButtons().size(), 5u);
  ASSERT_TRUE(tap(with->entryButtons().back()));
  env().runUntilIdle();
  ASSERT_NE(with->alertView(), nullptr);
  const int openings = wechat_.appOpenings();
  ASSERT_TRUE(tap(with->alertView()->wechatButton()));
  env().runUntilIdle();
  EXPECT_EQ(wechat_.appOpenings(), openings + 1);
}

TEST_F(PXModifyUserInfoViewControllerTest, EachEntryOpensItsRegisteredScreenAndValuesAreReread) {
  wechat_.setInstalled(false);
  PXModifyUserInfoViewController* screen = open();
  const char* kPlaceholders[] = {"PXCarBindingBaseViewController", "PXMyDriveLicenseViewController",
                                 "PXMyIdentityRecognizeViewController"};
  for (size_t i = 0; i < 3; ++i) {
    SCOPED_TRACE(kPlaceholders[i]);
    ASSERT_TRUE(tap(screen->entryButtons()[i]));
    env().fastForwardBy(400ms);
    auto* opened = dynamic_cast<PXPlaceholderViewController*>(navigation().topViewController());
    ASSERT_NE(opened, nullptr);
    EXPECT_EQ(opened->screenName(), kPlaceholders[i]);
    navigation().popViewController(false);
    env().fastForwardBy(400ms);
  }
  // A name changed elsewhere shows on return.
  PXLiteStorage::sharedInstance().setUser_name("李四");
  ASSERT_TRUE(tap(screen->headerButton()));
  env().fastForwardBy(400ms);
  EXPECT_NE(navigation().topViewController(), screen);
  navigation().popViewController(false);
  env().fastForwardBy(400ms);
  EXPECT_EQ(screen->userNameLabel()->text(), "李四");
}

}  // namespace
