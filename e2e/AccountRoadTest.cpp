// Sign-in and the account screens composed into the application: the real
// sign-in page after the launch guide, registration, log-out, a lost sign-in,
// the phone change, and what shows without any social platform's client.

#include <atomic>
#include <set>

#include "account/PXChangePhoneNumberViewController.h"
#include "account/PXChangePhoneVerifyCodeViewController.h"
#include "account/PXModifyUserInfoViewController.h"
#include "account/PXRegisterUserInfoViewController.h"
#include "account/PXSettingViewController.h"
#include "e2e/TollanEndToEndFixture.h"
#include "account/PXBindPhoneViewController.h"
#include "identity/PXIdentityRecogViewController.h"
#include "identity/PXIdentityResultViewController.h"
#include "core/social/PXWechatOpenHandle.h"
#include "kit/base/Json.h"
#include "kit/gui/AlertView.h"
#include "kit/services/testing/FakeWechatClient.h"
#include "ui/news/PXNewsContentViewController.h"
#include "ui/share/PXNewsSheetShareService.h"
#include "core/kit/KFExtension.h"
#include "ui/alerts/PXFastServiceAlertView.h"
#include "core/net/PXOwedRequests.h"
#include "kit/base/Files.h"
#include "kit/services/testing/FakeAudioService.h"
#include "travel/PXCarViewController.h"
#include "travel/PXMoveHomeViewController.h"
#include "travel/testing/PXSavedTrip.h"
#include "vehicles/PXBindResultCheck.h"
#include "vehicles/PXCarBindingViewController.h"
#include "vehicles/PXVehicleListViewController.h"
#include "vehicles/PXVehicleQueryViewController.h"
#include "ui/share/PXSettingShareAlertView.h"
#include "travel/PXCircleViewController.h"
#include "travel/PXInputMyNameViewController.h"
#include "travel/PXInviteHolderViewController.h"
#include "travel/PXSendCodeMaskAlertView.h"
#include "travel/PXSendInvitationViewController.h"

namespace {

using namespace tollan_e2e;
using namespace std::chrono_literals;

class AccountRoadTest : public TollanEndToEndTest {
 protected:
  // Signs a number the server does not know in and returns the registration
  // screen it leads to, or null (with a failure recorded) when it never shows.
  PXRegisterUserInfoViewController* signInToRegistration(const std::string& phone,
                                                         const std::string& code) {
    signInOnThePage(phone, code);
    if (HasFatalFailure()) return nullptr;
    auto registration = [&] {
      return loginScreen() ? dynamic_cast<PXRegisterUserInfoViewController*>(
                                 loginScreen()->navigationController()->topViewController())
                           : nullptr;
    };
    if (!env_.runUntil([&] {
          settle();
          return registration() != nullptr;
        })) {
      ADD_FAILURE() << "the registration screen never showed";
      return nullptr;
    }
    PXRegisterUserInfoViewController* profile = registration();
    pass();
    return profile;
  }
  // A news article as home opens it, and its share sheet.
  PXSettingShareAlertView* openArticleShareSheet() {
    server_.reply("news/n7.html", Reply::raw("<html><body>新闻</body></html>", "text/html"));
    auto article = kit::ViewController::create<PXNewsContentViewController>();
    article->setUrlString(server_.baseUrl() + "news/n7.html");
    PXNewsContentViewController* shown = article.get();
    homeNavigation()->pushViewController(std::move(article), false);
    pass();
    if (!kit::testing::tap(shown->shareButton())) return nullptr;
    settle();
    auto* service = dynamic_cast<PXNewsSheetShareService*>(PXNewsShareService::current());
    return service ? service->shareAlertView() : nullptr;
  }
  // The signed-in person logs out in the settings, and the next one signs in
  // on the real page as 李雷 (user L2002, male, phone 13700000002).
  void handOverToTheNextPerson() { handOverTo(kNextUser, "tk-B", kNextPhone); }
  // The add-friend screen on home, and its invitation sheet opened while the
  // code request is held (it fails once released); null when either does not show.
  PXInviteHolderViewController* openInvitationSheetWithItsCodeHeld() {
    homeNavigation()->pushViewController(kit::ViewController::create<PXInviteHolderViewController>(), false);
    pass();
    auto* holder = topOfHomeAs<PXInviteHolderViewController>();
    if (!holder) return nullptr;
    server_.reply("guardian/signal", Reply::envelope(1, "稍后再试"));
    server_.stall("guardian/signal");
    const size_t held = server_.heldRequests();
    EXPECT_TRUE(kit::testing::tap(holder->headerButtons()[1]));
    settle();
    if (!holder->sendMaskAlertView() || !env_.runUntil([&] { return server_.heldRequests() == held + 1; })) {
      return nullptr;
    }
    return holder;
  }
  static constexpr char kNextUser[] = "L2002";
  static constexpr char kNextPhone[] = "13700000002";
};

// The demo's own replies carry a first start through the guide and sign-in
// to home, and through the account screens a person reaches from there.
TEST_F(AccountRoadTest, TheDemoRepliesSignAnyNumberInAndServeTheAccountScreens) {
  ASSERT_NO_FATAL_FAILURE(loadDemoReplies());
  std::vector<std::string> posted;
  kit::ObserverToken observer = kit::NotificationCenter::defaultCenter().addObserver(
      PXNotification::kUserIdChange, [&](const kit::Notification& n) { posted.push_back(n.name); });
  // Home's tips, which cover it once, are home's own matter.
  kit::UserDefaults::standard().setBool(PXHomeViewController::kTipsKey, true);
  launch();
  auto* guideScreen = dynamic_cast<PXViewControllerScreen*>(delegate_->window()->rootViewController());
  ASSERT_NE(guideScreen, nullptr);
  auto* guide = dynamic_cast<PXLaunchGuideRootController*>(guideScreen->controller());
  ASSERT_NE(guide, nullptr);
  for (int i = 0; i < 3; ++i) {
    kit::testing::drag(guide->view(), {-200, 0});
    env_.fastForwardBy(1s);  // the page slides in; on the last, the end button fades in
  }
  ASSERT_TRUE(kit::testing::tap(guide->currentPage()->bottomButton()));
  settle();
  ASSERT_EQ(firstPage(), kSignInRoot);

  signInOnThePage("15912345678", "0000");
  ASSERT_TRUE(reachesFirstPage(kHomeRoot));
  EXPECT_THAT(posted, ElementsAre(PXNotification::kUserIdChange));
  EXPECT_EQ(PXLiteStorage::sharedInstance().user_id(), "10001");
  // The next start goes straight to home.
  restart();
  launch();
  ASSERT_EQ(firstPage(), kHomeRoot);

  // The profile: a new name reaches the server and the account header.
  PXModifyUserInfoViewController* account = openAccount();
  ASSERT_NE(account, nullptr);
  EXPECT_EQ(account->userNameLabel()->text(), "演示用户");
  ASSERT_TRUE(kit::testing::tap(account->headerButton()));
  pass();
  auto* profile = topOfHomeAs<PXModifyBaseInfoViewController>();
  ASSERT_NE(profile, nullptr);
  profile->nickNameTextField()->setText("王五");
  ASSERT_TRUE(kit::testing::tap(profile->confirmButton()));
  ASSERT_TRUE(env_.runUntil([&] { return server_.requestCount("user/profile/update") == 1; }));
  ASSERT_TRUE(env_.runUntil([&] { return PXLiteStorage::sharedInstance().user_name() == "王五"; }));
  pass(2s);

  // Settings, about, and log-out back to the sign-in page.
  homeNavigation()->popToViewController(account, false);
  settle();
  ASSERT_EQ(topOfHomeAs<PXModifyUserInfoViewController>(), account);
  EXPECT_EQ(account->userNameLabel()->text(), "王五");
  ASSERT_TRUE(kit::testing::tap(entry(*account, "设置")));
  pass();
  auto* settings = topOfHomeAs<PXSettingViewController>();
  ASSERT_NE(settings, nullptr);
  ASSERT_TRUE(kit::testing::tap(settings->tableView()->cellForRow({0, 2})));
  pass();
  EXPECT_EQ(topOfHome(), "PXAboutUSViewController");
  homeNavigation()->popViewController(false);
  settle();
  ASSERT_TRUE(kit::testing::tap(settings->logoutButton()));
  confirmSheet();
  ASSERT_TRUE(reachesFirstPage(kSignInRoot));
  ASSERT_TRUE(env_.runUntil([&] { return server_.requestCount("user/logout") == 1; }));
}

TEST_F(AccountRoadTest, ANewNumberRegistersItsProfileThenOpensHome) {
  seedGuideSeen();
  server_.reply("common/smscode", Reply::envelope(0));
  server_.reply("v2/user/login", Reply::envelope(6003, "新用户", kit::Value{{"xtoken", "reg-1"}}));
  server_.reply("user/register", userReply("L2002", "tk-2", "13712345678"));
  launch();
  PXRegisterUserInfoViewController* profile = signInToRegistration("13712345678", "1357");
  ASSERT_NE(profile, nullptr);
  ASSERT_TRUE(kit::testing::typeText(profile->nickNameTextField(), "韩梅梅"));
  ASSERT_TRUE(kit::testing::tap(profile->femaleButton()));
  ASSERT_TRUE(kit::testing::tap(profile->rightFinishButton()->superview()));
  ASSERT_TRUE(reachesFirstPage(kHomeRoot));
  const PXFakeAppServer::Request registration = server_.lastRequest("user/register");
  EXPECT_EQ(registration.formValue("user_name"), "韩梅梅");
  EXPECT_EQ(registration.formValue("gender"), "2");
  EXPECT_EQ(registration.formValue("xtoken"), "reg-1");
  EXPECT_EQ(PXLiteStorage::sharedInstance().user_id(), "L2002");
  EXPECT_EQ(PXLiteStorage::sharedInstance().token(), "tk-2");
}

// The demo's one new number is not signed in as the demo user: it walks
// through registration and becomes a user of its own, named as typed.
TEST_F(AccountRoadTest, TheDemosNewNumberRegistersThenOpensHome) {
  ASSERT_NO_FATAL_FAILURE(loadDemoReplies());
  seedGuideSeen();
  launch();
  ASSERT_EQ(firstPage(), kSignInRoot);
  PXRegisterUserInfoViewController* profile = signInToRegistration("15012345678", "2468");
  ASSERT_NE(profile, nullptr);
  EXPECT_EQ(profile->title(), "用户信息");
  ASSERT_TRUE(kit::testing::typeText(profile->nickNameTextField(), "韩梅梅"));
  ASSERT_TRUE(kit::testing::tap(profile->maleButton()));
  ASSERT_TRUE(kit::testing::tap(profile->rightFinishButton()->superview()));
  ASSERT_TRUE(reachesFirstPage(kHomeRoot));
  EXPECT_EQ(PXLiteStorage::sharedInstance().user_id(), "10009");
  EXPECT_EQ(PXLiteStorage::sharedInstance().user_name(), "韩梅梅");
  EXPECT_EQ(PXLiteStorage::sharedInstance().gender(), 1);
  PXModifyUserInfoViewController* account = openAccount();
  ASSERT_NE(account, nullptr);
  EXPECT_EQ(account->userNameLabel()->text(), "韩梅梅");
}

TEST_F(AccountRoadTest, LogOutTellsTheServerAsTheOldUserAndTheNextStartOpensSignIn) {
  seedSignedInUser();
  PXLiteStorage::sharedInstance().setUser_name("李雷");
  server_.reply("user/logout", Reply::envelope(0));
  launch();
  PXSettingViewController* settings = openSettings();
  ASSERT_NE(settings, nullptr);
  ASSERT_TRUE(kit::testing::tap(settings->logoutButton()));
  confirmSheet();
  ASSERT_TRUE(reachesFirstPage(kSignInRoot));
  ASSERT_TRUE(env_.runUntil([&] { return server_.requestCount("user/logout") == 1; }));
  EXPECT_EQ(server_.lastRequest("user/logout").header("uid"), kUserId);
  EXPECT_EQ(server_.lastRequest("user/logout").header("token"), kToken);

  restart();
  launch();
  EXPECT_EQ(firstPage(), kSignInRoot);
  EXPECT_EQ(PXLiteStorage::sharedInstance().user_id(), std::nullopt);
  EXPECT_EQ(PXLiteStorage::sharedInstance().user_name(), "李雷");
}

TEST_F(AccountRoadTest, AfterALostSignInTheRealPageSignsInAgain) {
  seedSignedInUser();
  launch();
  server_.reply("common/active", Reply::envelope(6002, "token invalid"));
  server_.reply("messages", Reply::envelope(6002, "token invalid"));
  activate();
  PXMessageHandler::sharedInstance().pullMessageRequest();
  ASSERT_TRUE(env_.runUntil([&] { return server_.requestCount("messages") >= 1 && !alerts().empty(); }));
  env_.runUntilIdle();
  EXPECT_EQ(alerts().size(), 1u);
  ASSERT_TRUE(tapAlertButton(0));
  ASSERT_TRUE(reachesFirstPage(kSignInRoot));

  server_.reply("common/active", Reply::envelope(0, "", kit::Value::dictionary()));
  server_.reply("messages", Reply::envelope(0, "", kit::Value(kit::Value::Array{})));
  server_.reply("common/smscode", Reply::envelope(0));
  server_.reply("v2/user/login", userReply(kUserId, "tk-new", "13800138000"));
  signInOnThePage("13800138000", "8642");
  ASSERT_TRUE(reachesFirstPage(kHomeRoot));
  EXPECT_EQ(PXLiteStorage::sharedInstance().token(), "tk-new");
  EXPECT_TRUE(alerts().empty()) << alertMessage();
}

TEST_F(AccountRoadTest, APhoneChangeReturnsToHomeAndTheAccountHeaderShowsTheNewNumber) {
  seedSignedInUser();
  PXLiteStorage::sharedInstance().setPhone("13800000000");
  server_.reply("common/smscode", Reply::envelope(0));
  server_.reply("user/changephone", Reply::envelope(0));
  launch();
  PXSettingViewController* settings = openSettings();
  ASSERT_NE(settings, nullptr);
  ASSERT_TRUE(kit::testing::tap(settings->tableView()->cellForRow({0, 0})));
  pass();
  auto* number = topOfHomeAs<PXChangePhoneNumberViewController>();
  ASSERT_NE(number, nullptr);
  ASSERT_TRUE(kit::testing::typeText(number->phoneTextField(), "13912345678"));
  ASSERT_TRUE(kit::testing::tap(number->rightFinishButton()->superview()));
  ASSERT_TRUE(tapAlertButton(1));
  ASSERT_TRUE(env_.runUntil([&] {
    settle();
    return topOfHomeAs<PXChangePhoneVerifyCodeViewController>() != nullptr;
  }));
  EXPECT_EQ(server_.lastRequest("common/smscode").formValue("phone_number"), "13912345678");
  pass();
  auto* code = topOfHomeAs<PXChangePhoneVerifyCodeViewController>();
  ASSERT_TRUE(kit::testing::typeText(code->verifyCodeTextField(), "2468"));
  ASSERT_TRUE(kit::testing::tap(code->confirmButton()));
  ASSERT_TRUE(env_.runUntil([&] { return code->progressHub()->labelText() == "修改成功"; }));
  EXPECT_EQ(server_.lastRequest("user/changephone").formValue("phone_number"), "13912345678");
  pass(2s);
  ASSERT_EQ(homeStackSize(), 1u);
  EXPECT_EQ(topOfHome(), PXScreenRegistry::kHome);

  PXModifyUserInfoViewController* account = openAccount();
  ASSERT_NE(account, nullptr);
  EXPECT_EQ(account->phoneLabel()->text(), "13912345678");
}

TEST_F(AccountRoadTest, AWechatAccountWithoutAPhoneIsBoundThenHomeSharesAnArticleToWechat) {
  kit::testing::FakeWechatClient& wechat = kit::testing::FakeWechatClient::install();
  PXWechatOpenHandle::sharedInstance().setOAuthBaseURLForTesting(server_.baseUrl());
  seedGuideSeen();
  server_.reply("sns/oauth2/access_token", R"({"access_token":"AT","openid":"OID"})");
  server_.reply("sns/userinfo", R"({"openid":"OID","nickname":"微信用户","sex":2})");
  server_.reply("user/login3rd", Reply::envelope(6024, "", kit::Value{{"xtoken", "bind-1"}}));
  server_.reply("common/smscode", Reply::envelope(0));
  server_.reply("user/register3rd", userReply("30001", "tk-3", "13800138000"));
  launch();
  PXLoginViewController* login = loginScreen();
  ASSERT_NE(login, nullptr);
  ASSERT_TRUE(kit::testing::tap(login->wechatButton()));
  ASSERT_EQ(wechat.sentAuthRequests().size(), 1u);
  delegate_->openURL(wechat.callbackURL({kit::WechatAnswer::Kind::kSignIn, 0, "CODE"}));
  kit::NotificationCenter::defaultCenter().post(kit::ApplicationNotification::kDidBecomeActive);
  ASSERT_TRUE(env_.runUntil([&] { return server_.requestCount("user/login3rd") == 1; }));
  PXBindPhoneViewController* bind = nullptr;
  ASSERT_TRUE(runUntilWithTime([&] {
    settle();
    bind = dynamic_cast<PXBindPhoneViewController*>(login->navigationController()->topViewController());
    return bind != nullptr;
  }));
  pass();
  ASSERT_TRUE(kit::testing::typeText(bind->phoneTextField(), "13800138000"));
  ASSERT_TRUE(kit::testing::tap(bind->verifyCodeButton()));
  ASSERT_TRUE(env_.runUntil([&] { return !bind->verifyCodeButton()->isEnabled(); }));  // counting down
  pass();
  ASSERT_TRUE(kit::testing::typeText(bind->verifyCodeTextField(), "1234"));
  settle();
  ASSERT_TRUE(kit::testing::tap(bind->confirmButton()));
  ASSERT_TRUE(reachesFirstPage(kHomeRoot));
  EXPECT_EQ(server_.lastRequest("user/register3rd").formValue("xtoken"), "bind-1");
  EXPECT_EQ(PXLiteStorage::sharedInstance().user_id(), "30001");

  PXSettingShareAlertView* sheet = openArticleShareSheet();
  ASSERT_NE(sheet, nullptr);
  kit::View* chat = sheet->backgroundView()->viewWithTag(PXSettingShareAlertView::kTagWechatFriend);
  ASSERT_NE(chat, nullptr);
  ASSERT_TRUE(kit::testing::tap(chat));
  ASSERT_TRUE(runUntilWithTime([&] { return !wechat.sentWebPages().empty(); }));
  EXPECT_EQ(wechat.sentWebPages()[0].pageUrl, server_.baseUrl() + "news/n7.html");
  EXPECT_EQ(wechat.sentWebPages()[0].scene, kit::WechatWebPage::kSceneChat);
}

// The machine's defaults: no platform client is installed.
TEST_F(AccountRoadTest, WithoutPlatformClientsNothingOffersAPlatform) {
  seedGuideSeen();
  launch();
  PXLoginViewController* login = loginScreen();
  ASSERT_NE(login, nullptr);
  EXPECT_EQ(login->platformCaption(), nullptr);
  EXPECT_EQ(login->wechatButton(), nullptr);
  EXPECT_EQ(login->qqButton(), nullptr);
  EXPECT_EQ(login->weiboButton(), nullptr);

  restart();
  seedSignedInUser();
  launch();
  PXModifyUserInfoViewController* account = openAccount();
  ASSERT_NE(account, nullptr);
  EXPECT_EQ(entry(*account, "微信反馈"), nullptr);
  ASSERT_NE(entry(*account, "设置"), nullptr);
  ASSERT_TRUE(kit::testing::tap(entry(*account, "设置")));
  pass();
  auto* settings = topOfHomeAs<PXSettingViewController>();
  ASSERT_NE(settings, nullptr);
  EXPECT_EQ(settings->tableView()->numberOfRows(0), 4);  // no "推荐好友"
  homeNavigation()->popToRootViewController(false);
  settle();

  PXSettingShareAlertView* sheet = openArticleShareSheet();
  ASSERT_NE(sheet, nullptr);
  for (int tag : {PXSettingShareAlertView::kTagWechatFriend, PXSettingShareAlertView::kTagWechatMoments,
                  PXSettingShareAlertView::kTagQQ, PXSettingShareAlertView::kTagWeibo}) {
    EXPECT_EQ(sheet->backgroundView()->viewWithTag(tag), nullptr) << tag;
  }
}
// What belongs to one person never reaches the next. Each answer below is
// held while its person logs out and another signs in on the real page.

TEST_F(AccountRoadTest, AProfileAndAPhoneChangeAnsweredAfterTheNextSignInStayWithTheirPerson) {
  seedSignedInUser();
  PXLiteStorage& store = PXLiteStorage::sharedInstance();
  store.setUser_name("韩梅梅");
  store.setPhone("13800000001");
  store.setGender(2);
  server_.reply("user/profile/update", Reply::envelope(0, "", kit::Value{{"uid", kUserId}}));
  server_.reply("user/changephone", Reply::envelope(0));
  server_.stall("user/profile/update");
  server_.stall("user/changephone");
  launch();

  ASSERT_NO_FATAL_FAILURE(submitNickname("梅梅"));
  homeNavigation()->pushViewController(
      kit::ViewController::create<PXChangePhoneVerifyCodeViewController>("13900000009"), false);
  pass();
  auto* code = topOfHomeAs<PXChangePhoneVerifyCodeViewController>();
  ASSERT_NE(code, nullptr);
  ASSERT_TRUE(kit::testing::typeText(code->verifyCodeTextField(), "2468"));
  ASSERT_TRUE(kit::testing::tap(code->confirmButton()));
  ASSERT_TRUE(env_.runUntil([&] { return server_.heldRequests() == 2; }));
  homeNavigation()->popToRootViewController(false);
  pass();

  ASSERT_NO_FATAL_FAILURE(handOverToTheNextPerson());
  server_.release("user/profile/update");
  server_.release("user/changephone");
  ASSERT_TRUE(waitForReplies());
  settle();
  EXPECT_EQ(store.user_id(), kNextUser);
  EXPECT_EQ(store.token(), "tk-B");
  EXPECT_EQ(store.user_name(), "李雷");
  EXPECT_EQ(store.gender(), 1);
  EXPECT_EQ(store.phone(), kNextPhone);
}

TEST_F(AccountRoadTest, TheNextPersonsInvitationNeverCarriesTheSecretCodeOfTheOneBefore) {
  seedSignedInUser();
  launch();
  PXLiteStorage::sharedInstance().setSignal("AAA111");
  // An activation asked for the first person answers after the next signed in.
  server_.reply("common/active", Reply::envelope(0, "", kit::Value{{"signal", "AAA222"}}));
  server_.stall("common/active");
  activate();
  ASSERT_TRUE(env_.runUntil([&] { return server_.heldRequests() == 1; }));
  ASSERT_NO_FATAL_FAILURE(handOverToTheNextPerson());
  server_.release("common/active");
  ASSERT_TRUE(waitForReplies());
  settle();
  EXPECT_EQ(PXLiteStorage::sharedInstance().signal(), std::nullopt);

  PXInviteHolderViewController* holder = openInvitationSheetWithItsCodeHeld();
  ASSERT_NE(holder, nullptr);
  PXSendCodeMaskAlertView* sheet = holder->sendMaskAlertView();
  // The code request held, then failing: no code to send, and no invitation opens.
  for (const char* moment : {"held", "failed"}) {
    SCOPED_TRACE(moment);
    EXPECT_FALSE(sheet->hasCode());
    EXPECT_EQ(sheet->secretCodeLabel()->text(), "000000");
    EXPECT_FALSE(sheet->inviteButton(103)->isEnabled());
    server_.release("guardian/signal");
    ASSERT_TRUE(waitForReplies());
    settle();
  }
  kit::testing::tap(sheet->inviteButton(103));
  pass();
  EXPECT_EQ(topOfHomeAs<PXInputMyNameViewController>(), nullptr);
  // Closed by a touch beside its panel.
  if (sheet->isShown()) kit::testing::tapAt({5, 5});
  settle();
  ASSERT_FALSE(sheet->isShown());

  // The person's own code, once the server gives it, is what the invitation carries.
  server_.reply("guardian/signal", Reply::envelope(0, "", kit::Value{{"signal", "BBB333"}}));
  ASSERT_TRUE(kit::testing::tap(holder->headerButtons()[1]));
  sheet = holder->sendMaskAlertView();
  ASSERT_TRUE(env_.runUntil([&] { return sheet->hasCode(); }));
  ASSERT_TRUE(kit::testing::tap(sheet->inviteButton(103)));
  pass();
  auto* name = topOfHomeAs<PXInputMyNameViewController>();
  ASSERT_NE(name, nullptr);
  EXPECT_EQ(name->secretCode(), "BBB333");
}

// The profile answer may move the sign-in to another account ("uid"): what
// is kept for a person follows as after another sign-in (the running trip
// ends on this phone, the open circle shows the new account's members), and
// the token, the only one the server gave, stays.
TEST_F(AccountRoadTest, AProfileAnswerThatMovesTheSignInToAnotherAccountIsFollowedAsAnotherSignIn) {
  seedSignedInUser();
  launch();
  int changes = 0;
  kit::ObserverToken observer = kit::NotificationCenter::defaultCenter().addObserver(
      PXNotification::kUserIdChange, [&](const kit::Notification&) { ++changes; });
  PXMoveContext::sharedInstance().setMove_id(7);
  PXMoveContext::sharedInstance().setType(1);
  auto circleOf = [](const std::string& uid) {
    return Reply::envelope(0, "", kit::Value(kit::Value::Array{kit::Value{
                                      {"user_info", kit::Value{{"uid", uid}, {"user_name", "友" + uid}}},
                                      {"relation", kit::Value{{"target_status", 2}}}}}));
  };
  server_.reply("user/targets", circleOf("11"));
  homeNavigation()->pushViewController(kit::ViewController::create<PXCircleViewController>(), false);
  pass();
  auto* circle = topOfHomeAs<PXCircleViewController>();
  ASSERT_NE(circle, nullptr);
  ASSERT_TRUE(env_.runUntil([&] { return !circle->isLoading(); }));
  ASSERT_EQ(circle->userList().size(), 1u);

  server_.reply("user/targets", circleOf("33"));
  server_.reply("user/profile/update", Reply::envelope(0, "", kit::Value{{"uid", "L3003"}}));
  ASSERT_NO_FATAL_FAILURE(submitNickname("梅梅"));
  PXLiteStorage& store = PXLiteStorage::sharedInstance();
  ASSERT_TRUE(env_.runUntil([&] { return store.user_name() == "梅梅"; }));
  EXPECT_EQ(store.user_id(), "L3003");
  EXPECT_EQ(store.token(), kToken);
  EXPECT_EQ(changes, 1);
  // The circle's reload goes from the main loop after the change: wait for it to arrive.
  ASSERT_TRUE(env_.runUntil([&] { return server_.requestCount("user/targets") == 2u; }));
  ASSERT_TRUE(env_.runUntil([&] { return !circle->isLoading(); }));
  EXPECT_EQ(PXMoveContext::sharedInstance().move_id(), 0);
  EXPECT_EQ(server_.lastRequest("user/targets").header("uid"), "L3003");
  ASSERT_EQ(circle->userList().size(), 1u);
  EXPECT_EQ(circle->userList()[0].user_info->user_id, "33");
}

// Where the phone was is the person's: the place the one before saved (and
// its names) never speaks for the next, though a restart comes between. The
// next person's answer to a guardian, with no fix of their own yet, names no
// position.
TEST_F(AccountRoadTest, TheNextPersonsGuardianAnswerNeverNamesThePlaceTheOneBeforeSaved) {
  ASSERT_NO_FATAL_FAILURE(loadDemoReplies());
  seedSignedInUser();
  launch();
  // The first person's run had a fix and named its place.
  PXMoveContext& context = PXMoveContext::sharedInstance();
  kit::Location fix;
  fix.coordinate = {31.83, 117.22};
  context.setLocation(fix);
  PXUserLocInfo named = PXMoveContext::positionOfFix(fix);
  named.loc_name = "翠屏山小区";
  named.city_name = "合肥市";
  context.setCurr_pos(named);
  server_.reply("user/logout", Reply::envelope(0));
  PXSettingViewController* settings = openSettings();
  ASSERT_NE(settings, nullptr);
  ASSERT_TRUE(kit::testing::tap(settings->logoutButton()));
  ASSERT_NO_FATAL_FAILURE(confirmSheet());
  ASSERT_TRUE(reachesFirstPage(kSignInRoot));

  restart();
  env_.clock().jumpBy(20h);
  launch();
  ASSERT_EQ(firstPage(), kSignInRoot);
  server_.reply("common/smscode", Reply::envelope(0));
  server_.reply("v2/user/login", userReply(kNextUser, "tk-B", kNextPhone));
  ASSERT_NO_FATAL_FAILURE(signInOnThePage(kNextPhone, "1234"));
  ASSERT_TRUE(reachesFirstPage(kHomeRoot));
  EXPECT_FALSE(PXMoveContext::sharedInstance().hasCurrPos());

  openFromNotificationCentre(kit::Value{{"id", 3011}, {"type", 301}, {"oid", 10005}, {"aps", kit::Value{{"alert", "好友请求"}}}});
  auto* answer = topOfHomeAs<PXSendInvitationViewController>();
  ASSERT_NE(answer, nullptr);
  ASSERT_TRUE(env_.runUntil([&] { return answer->invitationView() != nullptr; }));
  settle();
  ASSERT_TRUE(kit::testing::tap(answer->invitationView()->comfirmButton()));
  ASSERT_TRUE(env_.runUntil([&] { return server_.requestCount("guardian/audit/10005") == 1; }));
  const PXFakeAppServer::Request accepted = server_.lastRequest("guardian/audit/10005");
  EXPECT_EQ(accepted.header("uid"), kNextUser);
  EXPECT_EQ(kit::Json::parse(accepted.formValue("pos")), kit::Value::dictionary()) << accepted.formValue("pos");
}

// A store an earlier version wrote while nobody was signed in names no owner
// of the details it holds: the next person to sign in gets none of them.
TEST_F(AccountRoadTest, DetailsAnEarlierVersionKeptWhileSignedOutNeverReachTheNextPerson) {
  seedGuideSeen();
  kit::UserDefaults& defaults = kit::UserDefaults::standard();
  defaults.setString("signal", "AAA111");
  defaults.setString("user_real_name", "韩梅");
  defaults.setString("current_user_avatar", "http://a/1.png");
  defaults.setString("drive_license_number", "440301199001011234");
  defaults.setString("drive_archive_number", "4403001");
  defaults.synchronize();
  restart();
  launch();
  ASSERT_TRUE(reachesFirstPage(kSignInRoot));
  server_.reply("common/smscode", Reply::envelope(0));
  server_.reply("v2/user/login", userReply(kNextUser, "tk-B", kNextPhone));
  ASSERT_NO_FATAL_FAILURE(signInOnThePage(kNextPhone, "1234"));
  ASSERT_TRUE(reachesFirstPage(kHomeRoot));

  PXLiteStorage& store = PXLiteStorage::sharedInstance();
  EXPECT_EQ(store.user_id(), kNextUser);
  EXPECT_EQ(store.signal(), std::nullopt);
  EXPECT_EQ(store.user_real_name(), std::nullopt);
  EXPECT_NE(store.user_avatar(), "http://a/1.png");
  EXPECT_EQ(store.getLicenseNumber(), std::nullopt);
  EXPECT_EQ(store.getLicenseArchiveNumber(), std::nullopt);
  PXInviteHolderViewController* holder = openInvitationSheetWithItsCodeHeld();
  ASSERT_NE(holder, nullptr);
  PXSendCodeMaskAlertView* sheet = holder->sendMaskAlertView();
  EXPECT_FALSE(sheet->hasCode());
  EXPECT_EQ(sheet->secretCodeLabel()->text(), "000000");
  EXPECT_FALSE(sheet->inviteButton(PXSendCodeMaskAlertView::kSmsTag)->isEnabled());
  server_.release("guardian/signal");
  ASSERT_TRUE(waitForReplies());
}

// A notification that names nobody, come while nobody was signed in and
// opened once the next person's sign-in has been answered, is nobody's: it is
// not in their box, opens nothing on their home and asks nothing as them.
TEST_F(AccountRoadTest, ANotificationNamingNobodyThatCameWhileSignedOutIsNeverTheNextPersons) {
  seedSignedInUser();
  launch();
  server_.reply("user/logout", Reply::envelope(0));
  server_.reply("common/smscode", Reply::envelope(0));
  server_.reply("v2/user/login", userReply(kNextUser, "tk-B", kNextPhone));
  server_.reply("idcard/check/info", Reply::envelope(0, "", kit::Value::dictionary()));
  PXSettingViewController* settings = openSettings();
  ASSERT_NE(settings, nullptr);
  ASSERT_TRUE(kit::testing::tap(settings->logoutButton()));
  ASSERT_NO_FATAL_FAILURE(confirmSheet());
  ASSERT_TRUE(reachesFirstPage(kSignInRoot));
  server_.stall("v2/user/login");
  ASSERT_NO_FATAL_FAILURE(signInOnThePage(kNextPhone, "1234"));

  // The first person's identity-check result comes while the sign-in is on
  // its way; it is opened from the notification centre once it is answered.
  enterBackground();
  push_->deliverPayload(kit::Value{{"id", 63}, {"type", 2015}, {"cate", 3}, {"sid", "S-A"},
                                   {"aps", kit::Value{{"alert", "甲的核验结果"}}}});
  server_.release("v2/user/login");
  ASSERT_TRUE(waitForReplies());
  ASSERT_EQ(PXLiteStorage::sharedInstance().user_id(), kNextUser);
  activate();
  pass();
  ASSERT_TRUE(reachesFirstPage(kHomeRoot));
  EXPECT_EQ(homeStackSize(), 1u);
  EXPECT_EQ(server_.requestCount("idcard/check/info"), 0u);
  EXPECT_EQ(db().queryText("select message_user_id from app_messages where msg_id=63"), "");
  std::optional<std::vector<PXPushMessage>> box = PXMessageHandler::sharedInstance().queryMessageCategoryFromDB();
  ASSERT_TRUE(box);
  EXPECT_TRUE(box->empty());
}

// An identity check is the person's who applied for it. Its result names
// nobody (a check takes days) and is the signed-in person's when it comes:
// the next person never sees the first one's record, however the result
// reaches them, but asks the server as themselves; the first person sees it
// again once signed in again.
TEST_F(AccountRoadTest, AnIdentityCheckRecordShowsOnlyToThePersonWhoApplied) {
  seedSignedInUser();
  server_.reply("user/status/idcard", Reply::envelope(0, "", kit::Value{{"status", 1}, {"times", 3}}));
  server_.reply("idcard/check/apply", Reply::envelope(0, "", kit::Value{{"sid", "S-A"}}));
  server_.reply("idcard/check/info", Reply::envelope(1, "无权查看"));
  launch();
  // A record an earlier version kept names nobody: it goes at the next sign-in.
  ASSERT_GT(db().executeInsert({{"sid", "S-OLD"}, {"name", "韩梅"}, {"id_number", "440**************4"}, {"status", 1}},
                               "app_identity_result"),
            0);
  ASSERT_TRUE(tapAndSettle(homeButton("身份验证")));
  auto* check = topOfHomeAs<PXIdentityRecogViewController>();
  ASSERT_NE(check, nullptr);
  check->idNumberTextField()->setText("440301199001010004");
  check->nameTextField()->setText("韩梅");
  ASSERT_TRUE(tapAndSettle(check->verifyButton()));
  ASSERT_TRUE(env_.runUntil([&] { return !alerts().empty(); }));
  ASSERT_TRUE(tapAlertButton(0));
  homeNavigation()->popToRootViewController(false);
  pass();
  ASSERT_NO_FATAL_FAILURE(handOverToTheNextPerson());
  EXPECT_EQ(db().count("select count(1) from app_identity_result where sid = 'S-OLD'"), 0);

  const auto resultPayload = [](int id) {
    return kit::Value{{"id", id}, {"type", 2015}, {"cate", 3}, {"sid", "S-A"}, {"status", 1},
                      {"aps", kit::Value{{"alert", "核验结果"}}}};
  };
  // Each way a result reaches the next person, from home unless said otherwise.
  const std::vector<std::pair<std::string, std::function<void()>>> arrivals = {
      {"opened from the notification centre", [&] { openFromNotificationCentre(resultPayload(71)); }},
      {"while its screen is on top", [&] { openFromNotificationCentre(resultPayload(72)); }},
      {"in the foreground, then 查看",
       [&] {
         push_->deliverPayload(resultPayload(73));
         pass();
         ASSERT_EQ(alertMessage(), std::string("核验结果") + PXMessageHandler::kOpenQuestion);
         ASSERT_TRUE(tapAlertButton(1));
         pass();
       }},
      {"from the message box",
       [&] {
         ASSERT_TRUE(kit::testing::tap(homeScreen()->navigationItem().rightBarButtonItem()->customView()));
         pass();
         auto* box = topOfHomeAs<PXMessageBoxViewController>();
         ASSERT_NE(box, nullptr);
         ASSERT_TRUE(env_.runUntil([&] { return box->isEverLoaded() && box->messageList().size() == 1u; }));
         box->didSelectRow(*box->tableView(), {0, 0});
         pass();
         auto* list = topOfHomeAs<PXMessageCategoryViewController>();
         ASSERT_NE(list, nullptr);
         ASSERT_TRUE(env_.runUntil([&] { return !list->messageList().empty(); }));
         list->didSelectRow(*list->tableView(), {0, 0});
         pass();
       }},
  };
  size_t lookups = 0;
  for (const auto& [how, arrive] : arrivals) {
    SCOPED_TRACE(how);
    if (how != "while its screen is on top") {
      homeNavigation()->popToRootViewController(false);
      pass();
    }
    ASSERT_NO_FATAL_FAILURE(arrive());
    auto* result = topOfHomeAs<PXIdentityResultViewController>();
    ASSERT_NE(result, nullptr);
    // The server is asked as the person signed in, and its refusal shows nothing.
    ASSERT_TRUE(env_.runUntil([&] { return server_.requestCount("idcard/check/info") == lookups + 1; }));
    ++lookups;
    EXPECT_EQ(server_.lastRequest("idcard/check/info").header("uid"), kNextUser);
    ASSERT_TRUE(waitForReplies());
    settle();
    EXPECT_EQ(result->nameLabel()->text(), "");
    EXPECT_EQ(result->idNumberLabel()->text(), "");
  }

  homeNavigation()->popToRootViewController(false);
  pass();
  ASSERT_NO_FATAL_FAILURE(handOverTo(kUserId, kToken, "13800000001"));
  openFromNotificationCentre(resultPayload(74));
  auto* result = topOfHomeAs<PXIdentityResultViewController>();
  ASSERT_NE(result, nullptr);
  EXPECT_EQ(result->nameLabel()->text(), "韩梅");
  EXPECT_EQ(result->idNumberLabel()->text(), "440**************4");
  EXPECT_EQ(result->resultStampName(), "idReco_result_correct");
  EXPECT_EQ(server_.requestCount("idcard/check/info"), lookups);
}

TEST_F(AccountRoadTest, MissedMessagesPulledForOnePersonNeverReachTheNext) {
  seedSignedInUser();
  launch();
  // The first person's identity-check result, its record naming nobody.
  server_.reply("messages", Reply::envelope(0, "", kit::Value(kit::Value::Array{
                                                       kit::Value{{"msg_id", 61}, {"msg_type", 2015}, {"category", 3},
                                                                  {"content", "甲的核验结果"}}})));
  server_.stall("messages");
  PXMessageHandler::sharedInstance().pullMessageRequest();
  ASSERT_TRUE(env_.runUntil([&] { return server_.heldRequests() == 1; }));
  ASSERT_NO_FATAL_FAILURE(handOverToTheNextPerson());
  server_.release("messages");
  ASSERT_TRUE(waitForReplies());
  pass();
  EXPECT_TRUE(alerts().empty()) << alertMessage();
  EXPECT_EQ(storedMessages(), 0);

  // A notification of the first person's, opened now, is kept for them and opens nothing.
  openFromNotificationCentre(kit::Value{{"id", 62}, {"type", 2015}, {"uid", kUserId}, {"cate", 3},
                                        {"aps", kit::Value{{"alert", "甲的另一条结果"}}}});
  EXPECT_EQ(homeStackSize(), 1u);
  EXPECT_EQ(db().queryText("select message_user_id from app_messages where msg_id=62"), kUserId);
  std::optional<std::vector<PXPushMessage>> box = PXMessageHandler::sharedInstance().queryMessageCategoryFromDB();
  ASSERT_TRUE(box);
  EXPECT_TRUE(box->empty());
}

// The server may give two people the same message id: the next person's
// message is stored, listed in their box and acknowledged as them, and the
// first person's row stays theirs, unread and unacknowledged by anyone else.
TEST_F(AccountRoadTest, AMessageIdTheOnePersonBeforeHoldsStillReachesTheNextPersonsBox) {
  seedSignedInUser();
  launch();
  server_.reply("common/ack", Reply::envelope(0));
  server_.reply("messages", Reply::envelope(0, "", kit::Value(kit::Value::Array{kit::Value{
                                                       {"msg_id", 71}, {"msg_type", 7}, {"category", 2},
                                                       {"content", "甲的消息"}, {"user_id", kUserId}}})));
  PXMessageHandler::sharedInstance().pullMessageRequest();
  ASSERT_TRUE(env_.runUntil([&] { return server_.requestCount("common/ack") == 1; }));
  ASSERT_TRUE(waitForReplies());
  settle();
  ASSERT_EQ(storedMessages(), 1);
  db().executeUpdate("update app_messages set is_feedback=0 where msg_id=71", {});
  ASSERT_NO_FATAL_FAILURE(handOverToTheNextPerson());

  server_.reply("messages", Reply::envelope(0, "", kit::Value(kit::Value::Array{kit::Value{
                                                       {"msg_id", 71}, {"msg_type", 7}, {"category", 2},
                                                       {"content", "乙的消息"}, {"user_id", kNextUser}}})));
  const size_t acks = server_.requestCount("common/ack");
  ASSERT_TRUE(kit::testing::tap(homeScreen()->navigationItem().rightBarButtonItem()->customView()));
  pass();
  auto* box = topOfHomeAs<PXMessageBoxViewController>();
  ASSERT_NE(box, nullptr);
  ASSERT_TRUE(env_.runUntil([&] { return box->isEverLoaded() && box->messageList().size() == 1u; }));
  EXPECT_EQ(box->messageList()[0].content, "乙的消息");
  ASSERT_TRUE(env_.runUntil([&] { return server_.requestCount("common/ack") > acks; }));
  ASSERT_TRUE(waitForReplies());
  settle();
  for (const PXFakeAppServer::Request& ack : server_.requests()) {
    if (ack.path != "common/ack") continue;
    SCOPED_TRACE(ack.header("uid") + " " + ack.value("msg_ids"));
    EXPECT_TRUE(ack.header("uid") == kUserId || ack.header("uid") == kNextUser);
  }
  EXPECT_EQ(server_.lastRequest("common/ack").header("uid"), kNextUser);
  EXPECT_EQ(db().count("select count(1) from app_messages where msg_id=71 and is_feedback=1"), 1);
  EXPECT_EQ(db().queryText("select content from app_messages where msg_id=71 and message_user_id=?", {kUserId}),
            "甲的消息");
  EXPECT_EQ(db().count("select count(1) from app_messages where msg_id=71 and is_feedback=0 and "
                       "message_user_id='L1001'"),
            1);
}

// The two forms whose binding the server checks for a while after the press:
// "绑定车辆" on home, and the violation query's form reached from its list.
enum class BindingForm { kCar, kViolations };

struct BindingCheckPaths {
  const char* apply;
  const char* check;
};

BindingCheckPaths pathsOf(BindingForm form) {
  return form == BindingForm::kCar ? BindingCheckPaths{"v2/car/attest/apply", "v2/car/myattest"}
                                   : BindingCheckPaths{"violation/user/bind", "violation/user/bindstatus"};
}

class BindingCheckRoadTest : public AccountRoadTest {
 protected:
  struct Person {
    const char* uid;
    const char* token;
    const char* phone;
  };
  static constexpr Person kFirst{kUserId, kToken, "13800138000"};
  static constexpr Person kSecond{kNextUser, "tk-B", kNextPhone};

  BindingCheckRoadTest() {
    const kit::Value noCars{{"desc", ""}, {"vios", kit::Value::Array{}}};
    server_.reply("violation/user/status", Reply::envelope(0, "", noCars));
    refreshes_ = kit::NotificationCenter::defaultCenter().addObserver(
        PXNotification::kVehicleListRefresh, [this](const kit::Notification&) { ++listRefreshes_; });
  }
  // The form filled and sent as a person does; the check then asks `check`
  // until `ready`, the binding accepted then.
  void bindFrom(BindingForm form) {
    const BindingCheckPaths paths = pathsOf(form);
    server_.reply(paths.apply, Reply::envelope(0, "", kit::Value{{"sid", "s-1"}}));
    server_.replyBy(paths.check, [this, form](const PXFakeAppServer::Request&) {
      if (!ready_) return Reply::envelope(60401, "审核中");
      return form == BindingForm::kCar ? Reply::envelope(0, "", kit::Value{{"status", 0}})
                                       : Reply::envelope(0, "", kit::Value{{"vio_id", 7}});
    });
    if (form == BindingForm::kCar) {
      homeScreen()->carBindButtonClicked();
      settle();
      auto* binding = topOfHomeAs<PXCarBindingViewController>();
      ASSERT_NE(binding, nullptr);
      ASSERT_TRUE(kit::testing::typeText(binding->carNumberTextField(), "a12345"));
      ASSERT_TRUE(kit::testing::typeText(binding->engineNumberTextField(), "e0931"));
      ASSERT_TRUE(kit::testing::tap(binding->bindButton()));
    } else {
      homeScreen()->menuListButtonClicked(103);
      pass();
      auto* list = topOfHomeAs<PXVehicleListViewController>();
      ASSERT_NE(list, nullptr);
      ASSERT_TRUE(env_.runUntil([&] { return list->noVehicleView() && !list->noVehicleView()->isHidden(); }));
      ASSERT_TRUE(kit::testing::tap(list->noVehicleAddButton()));
      pass();
      auto* query = topOfHomeAs<PXVehicleQueryViewController>();
      ASSERT_NE(query, nullptr);
      ASSERT_TRUE(kit::testing::typeText(query->carNumberField(), "A12345"));
      ASSERT_TRUE(kit::testing::typeText(query->idField(), "123X"));
      ASSERT_TRUE(kit::testing::tap(query->queryButton()));
    }
    settle();
  }
  // Every toast shown while `time` passes, sampled faster than one lasts.
  std::set<std::string> toastsDuring(kit::TimeDelta time) {
    std::set<std::string> seen;
    for (kit::TimeDelta passed{0}; passed < time; passed += 500ms) {
      pass(500ms);
      const std::string text = trim(PXFastServiceAlertView::sharedInstance().visibleText());
      if (!text.empty()) seen.insert(text);
    }
    return seen;
  }

  std::atomic<bool> ready_ = false;  // read by the server's thread
  int listRefreshes_ = 0;
  kit::ObserverToken refreshes_;
};

// A binding's check asks as the person who pressed, and ends when another
// person is at the phone: after the settings' sign-out and after "signed in
// elsewhere", with the next person signed in, nothing is asked as anybody
// else and nobody else hears of the outcome.
TEST_F(BindingCheckRoadTest, ACheckAsksOnlyAsItsMakerAndIsToldToNobodyElse) {
  enum class Road { kSignOut, kSignedInElsewhere };
  struct Case {
    const char* name;
    BindingForm form;
    Road road;
    Person maker;
    Person next;
  };
  const Case kCases[] = {
      {"car, sign-out", BindingForm::kCar, Road::kSignOut, kFirst, kSecond},
      {"violations, signed in elsewhere", BindingForm::kViolations, Road::kSignedInElsewhere, kSecond, kFirst},
      {"violations, sign-out", BindingForm::kViolations, Road::kSignOut, kFirst, kSecond},
      {"car, signed in elsewhere", BindingForm::kCar, Road::kSignedInElsewhere, kSecond, kFirst},
  };
  seedSignedInUser();
  launch();
  int64_t pushId = 700;
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    ASSERT_EQ(PXLiteStorage::sharedInstance().user_id(), c.maker.uid);
    const std::string check = pathsOf(c.form).check;
    ready_ = false;
    server_.clearRequests();
    ASSERT_NO_FATAL_FAILURE(bindFrom(c.form));
    ASSERT_TRUE(runUntilWithTime([&] { return server_.requestCount(check) >= 3; }));
    // The maker goes home while the server still checks.
    homeNavigation()->popToRootViewController(false);
    pass();
    const int refreshesBefore = listRefreshes_;
    if (c.road == Road::kSignOut) {
      ASSERT_NO_FATAL_FAILURE(handOverTo(c.next.uid, c.next.token, c.next.phone));
    } else {
      const std::string token = c.maker.token;
      ASSERT_NO_FATAL_FAILURE(signedInElsewhere(++pushId, token.substr(token.size() - 4)));
      server_.reply("common/smscode", Reply::envelope(0));
      server_.reply("v2/user/login", userReply(c.next.uid, c.next.token, c.next.phone));
      ASSERT_NO_FATAL_FAILURE(signInOnThePage(c.next.phone, "1234"));
      ASSERT_TRUE(reachesFirstPage(kHomeRoot));
    }
    ready_ = true;
    const std::set<std::string> toasts = toastsDuring(90s);
    for (const char* told : {"绑定成功", "车辆信息与车主身份不符", PXBindResultCheck::kStillCheckingText}) {
      EXPECT_EQ(toasts.count(told), 0u) << told;
    }
    EXPECT_EQ(listRefreshes_, refreshesBefore);
    EXPECT_EQ(PXBindResultCheck::runningCount(), 0u);
    const std::vector<PXFakeAppServer::Request> asked = server_.requestsTo(check);
    ASSERT_GE(asked.size(), 3u);
    for (const PXFakeAppServer::Request& request : asked) {
      EXPECT_EQ(request.header("uid"), c.maker.uid);
      EXPECT_EQ(request.header("token"), c.maker.token);
    }
  }
}

// A check the server never answers ends after its bound and tells the person
// where the binding's outcome will show.
TEST_F(BindingCheckRoadTest, ACheckThatNeverGetsItsAnswerStopsAndSaysWhereToLook) {
  seedSignedInUser();
  launch();
  for (BindingForm form : {BindingForm::kCar, BindingForm::kViolations}) {
    SCOPED_TRACE(pathsOf(form).check);
    server_.clearRequests();
    ASSERT_NO_FATAL_FAILURE(bindFrom(form));
    ASSERT_TRUE(runUntilWithTime([&] {
      return trim(PXFastServiceAlertView::sharedInstance().visibleText()) == PXBindResultCheck::kStillCheckingText;
    }));
    const size_t asked = server_.requestCount(pathsOf(form).check);
    EXPECT_GE(asked, 30u);
    const double most = PXBindResultCheck::kLongestWaitSeconds / PXBindResultCheck::kRetrySeconds;
    EXPECT_LE(asked, static_cast<size_t>(most) + 2);
    pass(30s);
    EXPECT_EQ(server_.requestCount(pathsOf(form).check), asked);
    EXPECT_EQ(PXBindResultCheck::runningCount(), 0u);
    homeNavigation()->popToRootViewController(false);
    pass();
  }
}

// A voice note held on the ride while the walker's sign-in ends (another
// request refused for it, or "signed in elsewhere") is the walker's: it goes
// as them at their next sign-in, never as the person who signs in between,
// and 清理缓存 leaves its file while it is owed.
TEST_F(AccountRoadTest, ANoteHeldAcrossTheLossOfTheWalkersSignInGoesAsThemAtTheirNextSignIn) {
  constexpr char kNote[] = "move/77/upload";
  constexpr char kRenewedToken[] = "tk-A2";
  for (const bool elsewhere : {false, true}) {
    SCOPED_TRACE(elsewhere ? "signed in elsewhere" : "another request refused for the sign-in");
    if (elsewhere) restart();
    kit::testing::FakeAudioService::install().setHasInputDevice(true);
    seedSignedInUser();
    PXLiteStorage::sharedInstance().setMap_tip_longpress(true);
    px_testing::saveRunningTrip(2, 1800);
    launch();
    server_.clearRequests();
    server_.replyBy(kNote, [kRenewedToken](const PXFakeAppServer::Request& request) {
      return request.header("token") == kRenewedToken ? Reply::envelope(0) : Reply::envelope(6002, "登录已失效");
    });
    server_.reply("move/77/end", Reply::envelope(0));
    server_.reply("common/smscode", Reply::envelope(0));

    ASSERT_TRUE(kit::testing::tap(homeButton(106)));
    pass();
    auto* travelHome = topOfHomeAs<PXMoveHomeViewController>();
    ASSERT_NE(travelHome, nullptr);
    ASSERT_TRUE(kit::testing::tap(travelHome->nightCarButton()));
    pass();
    auto* ride = topOfHomeAs<PXCarViewController>();
    ASSERT_NE(ride, nullptr);
    kit::Button* press = ride->press4RecordBtn();
    press->sendActionsForControlEvents(kit::ControlEvent::kTouchDown);
    ASSERT_TRUE(ride->recordingView()->recording());
    env_.fastForwardBy(2s);

    // 2 s in, the sign-in ends; then the walker lets go.
    std::unique_ptr<PXGenericRequest> other;
    if (elsewhere) {
      pushSignedInElsewhere(93, "abcTOKEN");
    } else {
      server_.reply("user/info", Reply::envelope(6002, "登录已失效"));
      other = PXGenericRequest::create("user/info");
      other->doGet();
    }
    ASSERT_TRUE(runUntilWithTime([] { return !PXLiteStorage::sharedInstance().user_id(); }));
    // The ride may have gone with the trip the sign-in ended: that acts as a release.
    if (topOfHomeAs<PXCarViewController>() == ride) {
      press->sendActionsForControlEvents(kit::ControlEvent::kTouchUpInside);
    }
    ASSERT_TRUE(runUntilWithTime([&] { return !alerts().empty(); }));
    ASSERT_TRUE(tapAlertButton(0));
    ASSERT_TRUE(reachesFirstPage(kSignInRoot));
    ASSERT_TRUE(env_.runUntil([&] { return PXOwedRequests::sharedInstance().keptForSignInCountForTesting() == 1; }));
    const std::vector<std::string> owed = PXOwedRequests::sharedInstance().filesOwed();
    ASSERT_EQ(owed.size(), 1u);

    // The next person signs in, stays a while and clears the cache.
    server_.reply("v2/user/login", userReply(kNextUser, "tk-B", kNextPhone));
    ASSERT_NO_FATAL_FAILURE(signInOnThePage(kNextPhone, "1234"));
    ASSERT_TRUE(reachesFirstPage(kHomeRoot));
    pass(3min);
    PXSettingViewController* settings = openSettings();
    ASSERT_NE(settings, nullptr);
    ASSERT_TRUE(kit::testing::tap(settings->tableView()->cellForRow({0, 1})));
    ASSERT_NO_FATAL_FAILURE(confirmSheet());
    EXPECT_TRUE(kit::fileExists(owed.front()));
    homeNavigation()->popToRootViewController(false);
    pass();

    // The walker signs in again: the note goes as them, with their new token.
    ASSERT_NO_FATAL_FAILURE(handOverTo(kUserId, kRenewedToken, "13800138000"));
    ASSERT_TRUE(env_.runUntil([&] { return PXOwedRequests::sharedInstance().pendingCount(kNote) == 0; }));
    const std::vector<PXFakeAppServer::Request> sent = server_.requestsTo(kNote);
    ASSERT_FALSE(sent.empty());
    EXPECT_EQ(sent.back().header("token"), kRenewedToken);
    for (const PXFakeAppServer::Request& request : sent) EXPECT_EQ(request.header("uid"), kUserId);
  }
}

}  // namespace
