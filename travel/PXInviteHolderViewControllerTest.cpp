#include "travel/PXInviteHolderViewController.h"

#include <filesystem>

#include <gtest/gtest.h>

#include "core/kit/KFExtension.h"
#include "core/kit/QKBundle.h"
#include "core/social/PXWechatOpenHandle.h"
#include "core/storage/PXLiteStorage.h"
#include "kit/base/Files.h"
#include "testsupport/screen/PXScreenTest.h"
#include "travel/PXInputMyNameViewController.h"
#include "travel/PXQrcodeZbarViewController.h"
#include "ui/alerts/PXFastServiceAlertView.h"

namespace {

using namespace std::chrono_literals;

class PXInviteHolderViewControllerTest : public PXScreenTest {
 protected:
  PXInviteHolderViewControllerTest() {
    PXLiteStorage::sharedInstance().setUser_id(std::string("1001"));
    PXLiteStorage::sharedInstance().setGender(1);
    push(kit::ViewController::create<PXBaseViewController>());
  }
  PXInviteHolderViewController* open() { return push(kit::ViewController::create<PXInviteHolderViewController>()); }
  // Waits until the screen's QR download has been answered.
  void waitForSlot(PXInviteHolderViewController* screen, const std::string& path, size_t count = 1) {
    ASSERT_TRUE(env().runUntil([&] { return server().requestCount(path) == count; }));
    ASSERT_TRUE(env().runUntil([&] { return !screen->request() || screen->request()->isFinished(); }));
  }
  // Waits until the connection by code to `path` has been answered.
  void waitForConnect(PXInviteHolderViewController* screen, const std::string& path) {
    ASSERT_TRUE(env().runUntil([&] { return server().requestCount(path) == 1; }));
    ASSERT_TRUE(env().runUntil([&] { return screen->connectRequest() && screen->connectRequest()->isFinished(); }));
  }
};

TEST_F(PXInviteHolderViewControllerTest, PlacesTheThreeActionsWithEqualGaps) {
  PXInviteHolderViewController* screen = open();
  // 320 wide at scale 2: m = 20, g = (320 - 40 - 180) / 2 = 50.
  ASSERT_EQ(screen->headerButtons().size(), 3u);
  EXPECT_EQ(screen->headerButtons()[0]->frame(), kit::Rect(20, 40, 60, 60));
  EXPECT_EQ(screen->headerButtons()[1]->frame(), kit::Rect(130, 40, 60, 60));
  EXPECT_EQ(screen->headerButtons()[2]->frame(), kit::Rect(240, 40, 60, 60));
}

TEST_F(PXInviteHolderViewControllerTest, DownloadsTheQrPictureOncePerUserAndColour) {
  const std::string picture = replyPicture("guardian/qrcode", 126, 126);
  (void)picture;
  PXInviteHolderViewController* screen = open();
  waitForSlot(screen, "guardian/qrcode");
  EXPECT_EQ(server().lastRequest("guardian/qrcode").queryValue("rgb"), "62,130,248");
  const std::string malePath = QKBundle::qk_mainBundlePathForDocuments() + "/1001_62,130,248";
  EXPECT_TRUE(std::filesystem::exists(malePath));
  EXPECT_EQ(screen->qrcodeImageView()->image().pixelWidth(), 126);

  // Opened again: the stored picture, no request.
  navigation().popViewController(false);
  env().runUntilIdle();
  screen = open();
  env().runUntilIdle();
  EXPECT_EQ(server().requestCount("guardian/qrcode"), 1u);
  EXPECT_EQ(screen->qrcodeImageView()->image().pixelWidth(), 126);

  // The other gender has its own colour and file.
  navigation().popViewController(false);
  env().runUntilIdle();
  PXLiteStorage::sharedInstance().setGender(2);
  screen = open();
  waitForSlot(screen, "guardian/qrcode", 2);
  EXPECT_EQ(server().lastRequest("guardian/qrcode").queryValue("rgb"), "126,83,197");
}

TEST_F(PXInviteHolderViewControllerTest, AnIdThatIsNoPlainNameNamesNoFile) {
  for (const char* id : {"../../x", "a/b", ""}) {
    SCOPED_TRACE(id);
    PXLiteStorage::sharedInstance().setUser_id(std::string(id));
    EXPECT_FALSE(PXInviteHolderViewController::qrcodeFilePath());
    PXInviteHolderViewController* screen = open();
    env().runUntilIdle();
    EXPECT_EQ(screen->request(), nullptr);
    navigation().popViewController(false);
    env().runUntilIdle();
  }
  EXPECT_EQ(server().requestCount("guardian/qrcode"), 0u);
}

TEST_F(PXInviteHolderViewControllerTest, ConnectingByCodeLeavesTheDownloadAndEscapesTheCode) {
  replyPicture("guardian/qrcode", 126, 126);
  server().stall("guardian/qrcode");
  PXInviteHolderViewController* screen = open();
  ASSERT_TRUE(env().runUntil([&] { return server().requestCount("guardian/qrcode") == 1; }));
  server().reply("guardian/AB 1/connect", R"({"error":0,"message":"","data":{}})");
  screen->inputMaskAlertViewClickedButtonAtIndex(*std::make_unique<PXInputCodeMaskView>(), 1, "AB 1");
  waitForConnect(screen, "guardian/AB 1/connect");
  EXPECT_EQ(trim(PXFastServiceAlertView::sharedInstance().visibleText()), PXInviteHolderViewController::kConnectedText);
  // The QR download has its own slot: it goes on.
  server().release("guardian/qrcode");
  waitForSlot(screen, "guardian/qrcode");
  EXPECT_TRUE(std::filesystem::exists(*PXInviteHolderViewController::qrcodeFilePath()));
  EXPECT_EQ(screen->qrcodeImageView()->image().pixelWidth(), 126);

  server().reply("guardian/ZZ/connect", R"({"error":40010,"message":"暗号已失效","data":{}})");
  screen->inputMaskAlertViewClickedButtonAtIndex(*std::make_unique<PXInputCodeMaskView>(), 1, "ZZ");
  waitForConnect(screen, "guardian/ZZ/connect");
  EXPECT_EQ(trim(PXFastServiceAlertView::sharedInstance().visibleText()), "暗号已失效");
  // Index 0 sends nothing.
  screen->inputMaskAlertViewClickedButtonAtIndex(*std::make_unique<PXInputCodeMaskView>(), 0, "QQ");
  env().runUntilIdle();
  EXPECT_EQ(server().requestCount("guardian/QQ/connect"), 0u);
}

TEST_F(PXInviteHolderViewControllerTest, TheConnectionsAnswerIsToldAfterTheScreenHasGone) {
  struct Case {
    const char* code;
    const char* reply;
    const char* told;
  };
  const Case kCases[] = {
      {"OK1", R"({"error":0,"message":"","data":{}})", PXInviteHolderViewController::kConnectedText},
      {"OLD", R"({"error":40010,"message":"暗号已失效","data":{}})", "暗号已失效"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.code);
    const std::string path = std::string("guardian/") + c.code + "/connect";
    server().reply(path, c.reply);
    server().stall(path);
    PXInviteHolderViewController* screen = open();
    screen->inputMaskAlertViewClickedButtonAtIndex(*std::make_unique<PXInputCodeMaskView>(), 1, c.code);
    ASSERT_TRUE(env().runUntil([&] { return server().requestCount(path) == 1; }));
    navigation().popViewController(false);
    env().runUntilIdle();
    server().release(path);
    ASSERT_TRUE(env().runUntil([&] {
      env().runUntilIdle();
      return trim(PXFastServiceAlertView::sharedInstance().visibleText()) == c.told;
    }));
  }
}

// The connection still reaches the server after a sign-out, but its answer
// is the asker's: nobody else is told it.
TEST_F(PXInviteHolderViewControllerTest, TheConnectionsAnswerIsNotToldAfterASignOut) {
  for (const char* reply : {R"({"error":0,"message":"","data":{}})", R"({"error":40010,"message":"暗号已失效"})"}) {
    SCOPED_TRACE(reply);
    PXLiteStorage::sharedInstance().setUser_id(std::string("1001"));
    server().reply("guardian/K1/connect", reply);
    server().stall("guardian/K1/connect");
    PXInviteHolderViewController* screen = open();
    screen->inputMaskAlertViewClickedButtonAtIndex(*std::make_unique<PXInputCodeMaskView>(), 1, "K1");
    navigation().popViewController(false);
    env().runUntilIdle();
    PXLiteStorage::sharedInstance().endSignIn();
    ASSERT_TRUE(outlivesItsScreen("guardian/K1/connect"));
    EXPECT_EQ(trim(PXFastServiceAlertView::sharedInstance().visibleText()), "");
    server().clearRequests();
  }
}

TEST_F(PXInviteHolderViewControllerTest, TheCodeSheetLeadsToNameEntryWithTheChosenWay) {
  PXInviteHolderViewController* screen = open();
  screen->sendMaskAlertViewClickedButtonAtIndex(*std::make_unique<PXSendCodeMaskAlertView>(), 0, "AB12CD");
  env().runUntilIdle();
  EXPECT_EQ(navigation().topViewController(), screen);
  for (long index : {1L, 2L, 3L}) {
    SCOPED_TRACE(index);
    screen->sendMaskAlertViewClickedButtonAtIndex(*std::make_unique<PXSendCodeMaskAlertView>(), index, "AB12CD");
    env().fastForwardBy(1s);
    auto* name = topScreenAs<PXInputMyNameViewController>();
    ASSERT_NE(name, nullptr);
    EXPECT_EQ(name->inviteType, static_cast<unsigned>(index));
    EXPECT_EQ(name->secretCode(), "AB12CD");
    EXPECT_EQ(name->delegate.get(), static_cast<PXSNSShareDelegate*>(screen));
    navigation().popViewController(false);
    env().runUntilIdle();
  }
  screen->shareFail(PXWechatOpenHandle::sharedInstance(), kit::Value());
  ASSERT_EQ(alerts().size(), 1u);
  EXPECT_EQ(alerts()[0]->message(), PXInviteHolderViewController::kShareFailedText);
}

TEST_F(PXInviteHolderViewControllerTest, ScanOpensTheScanner) {
  PXInviteHolderViewController* screen = open();
  ASSERT_TRUE(tap(screen->headerButtons()[0]));
  env().fastForwardBy(1s);
  EXPECT_NE(topScreenAs<PXQrcodeZbarViewController>(), nullptr);
}

}  // namespace
