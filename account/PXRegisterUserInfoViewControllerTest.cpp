#include "account/PXRegisterUserInfoViewController.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "account/testing/PXSignInScreenTest.h"
#include "kit/net/testing/FakeReachability.h"
#include "kit/testing/EventInjector.h"

namespace {

using Form = std::vector<std::pair<std::string, std::string>>;
using namespace std::chrono_literals;

class PXRegisterUserInfoViewControllerTest : public PXSignInScreenTest {
 protected:
  PXRegisterUserInfoViewController* open(std::optional<std::string> xtoken = "xt-1") {
    return push(kit::ViewController::create<PXRegisterUserInfoViewController>(std::move(xtoken)));
  }
};

TEST_F(PXRegisterUserInfoViewControllerTest, SendsTheNicknameAsTypedTheGenderAndTheToken) {
  server().reply("user/register", PXFakeAppServer::Reply::envelope(1, "稍后再试"));
  PXRegisterUserInfoViewController* screen = open();
  EXPECT_EQ(screen->title(), "用户信息");
  typeText(screen->nickNameTextField(), " 小王 ");
  ASSERT_TRUE(tap(screen->rightFinishButton()->superview()));
  ASSERT_TRUE(env().runUntil([&] { return server().requestCount("user/register") == 1; }));
  EXPECT_EQ(server().lastRequest("user/register").form,
            (Form{{"xtoken", "xt-1"}, {"user_name", " 小王 "}, {"gender", "2"}}));  // female unless chosen
  ASSERT_TRUE(env().runUntil([&] { return !screen->progressHub()->isShowing(); }));
  EXPECT_EQ(toast(), "  稍后再试  ");

  // Tapping the chosen gender keeps it; the other switches.
  env().fastForwardBy(10s);
  ASSERT_TRUE(tap(screen->femaleButton()));
  EXPECT_TRUE(screen->femaleButton()->isSelected());
  ASSERT_TRUE(tap(screen->maleButton()));
  EXPECT_TRUE(screen->maleButton()->isSelected());
  EXPECT_FALSE(screen->femaleButton()->isSelected());
  // The return key in the nickname field is "完成".
  screen->nickNameTextField()->becomeFirstResponder();
  kit::testing::pressReturn();
  ASSERT_TRUE(env().runUntil([&] { return server().requestCount("user/register") == 2; }));
  EXPECT_EQ(server().lastRequest("user/register").form,
            (Form{{"xtoken", "xt-1"}, {"user_name", " 小王 "}, {"gender", "1"}}));
  EXPECT_EQ(screen->nickNameTextField()->text(), " 小王 ");
}

TEST_F(PXRegisterUserInfoViewControllerTest, ABlankNicknameIsRefusedAndNoTokenIsLeftOut) {
  PXRegisterUserInfoViewController* screen = open(std::nullopt);
  typeText(screen->nickNameTextField(), "  ");
  ASSERT_TRUE(tap(screen->rightFinishButton()->superview()));
  EXPECT_EQ(newestAlertMessage(), "昵称不能为空");
  EXPECT_TRUE(server().requests().empty());

  ASSERT_TRUE(tapAlertButton(0));
  server().reply("user/register", PXFakeAppServer::Reply::envelope(1, "x"));
  typeText(screen->nickNameTextField(), "a");
  ASSERT_TRUE(tap(screen->rightFinishButton()->superview()));
  ASSERT_TRUE(env().runUntil([&] { return server().requestCount("user/register") == 1; }));
  EXPECT_EQ(server().lastRequest("user/register").form, (Form{{"user_name", "  a"}, {"gender", "2"}}));
}

TEST_F(PXRegisterUserInfoViewControllerTest, OnlyTheSecondOfTwoQuickRegistrationsCompletesAndTheAvatarStays) {
  // L7's avatar, kept over their sign-out.
  PXLiteStorage::sharedInstance().setUser_id("L7");
  PXLiteStorage::sharedInstance().setUser_avatar("http://a/before.png");
  PXLiteStorage::sharedInstance().setUser_id(std::nullopt);
  PXFakeAppServer::Reply first = userReply("L7", "first-token", "first");
  first.delay = 300ms;  // still under way when the second is sent
  server().replyOnce("user/register", first);
  server().reply("user/register", userReply("L7", "second-token", "second"));
  PXRegisterUserInfoViewController* screen = open();
  typeText(screen->nickNameTextField(), "小王");
  screen->rightBarButtonItemPressed(*screen->rightFinishButton());
  ASSERT_TRUE(env().runUntil([&] { return server().requestCount("user/register") == 1; }));
  screen->rightBarButtonItemPressed(*screen->rightFinishButton());
  ASSERT_TRUE(env().runUntil([&] { return homeIsRoot(); }));
  // The first answer arrives too, to a request that no longer exists.
  ASSERT_TRUE(waitForReplies());
  EXPECT_EQ(PXLiteStorage::sharedInstance().token(), "second-token");
  EXPECT_EQ(PXLiteStorage::sharedInstance().user_name(), "second");
  EXPECT_EQ(PXLiteStorage::sharedInstance().user_avatar(), "http://a/before.png");
}

TEST_F(PXRegisterUserInfoViewControllerTest, WithoutNetworkTheToastSaysSoAndNoOverlayStays) {
  network().setStatus(kit::NetworkStatus::kNotReachable);
  PXRegisterUserInfoViewController* screen = open();
  typeText(screen->nickNameTextField(), "小王");
  ASSERT_TRUE(tap(screen->rightFinishButton()->superview()));
  EXPECT_EQ(toast(), "  无可用网络  ");
  env().fastForwardBy(1s);
  EXPECT_TRUE(screen->progressHub()->isHidden());
}

}  // namespace
