#include "account/PXAboutUSViewController.h"

#include <gtest/gtest.h>

#include "account/PXAboutViewController.h"
#include "core/PXBuildConstants.h"
#include "kit/gui/MenuController.h"
#include "kit/gui/Pasteboard.h"
#include "kit/gui/Screen.h"
#include "kit/testing/EventInjector.h"
#include "testsupport/screen/PXScreenTest.h"

namespace {

using namespace std::chrono_literals;

class PXAboutUSViewControllerTest : public PXScreenTest {
 protected:
  PXAboutUSViewControllerTest() {
    PXAboutViewController::setAgreementURLForTesting(server().baseUrl() + "static/agreement.html");
  }
  PXAboutUSViewController* open() { return push(kit::ViewController::create<PXAboutUSViewController>()); }
  PXAboutViewController* agreement() { return topScreenAs<PXAboutViewController>(); }
};

TEST_F(PXAboutUSViewControllerTest, ShowsTheVersionAndCopiesTheEmailAddress) {
  PXAboutUSViewController* about = open();
  EXPECT_EQ(about->title(), "关于Tollan");
  EXPECT_EQ(about->versionLabel()->text(), "当前版本2.1.4");
  EXPECT_EQ(about->emailLabel()->text(), kPXSupportEmail);

  ASSERT_TRUE(kit::testing::longPress(about->emailLabel(), env()));
  ASSERT_TRUE(kit::MenuController::shared().isMenuVisible());
  ASSERT_TRUE(tap(kit::MenuController::shared().itemButtons().front()));
  EXPECT_EQ(kit::Pasteboard::general().string(), kPXSupportEmail);
}

TEST_F(PXAboutUSViewControllerTest, TheFooterStaysAtTheBottomOnScreensOfAnyHeight) {
  for (double height : {480.0, 568.0, 667.0}) {
    SCOPED_TRACE(height);
    kit::Screen::main().configure({320, height}, 2);
    window().setFrame({0, 0, 320, height});
    PXAboutUSViewController* about = open();
    const kit::Rect footer = about->tableFootView()->convertRectToView(about->tableFootView()->bounds(), nullptr);
    EXPECT_EQ(footer.maxY(), height);
    EXPECT_EQ(footer.height, 48);
    // The caption and the address sit side by side, centred together.
    const kit::Rect email = about->emailLabel()->frame();
    const kit::Rect caption = about->tableFootView()->subviews().front()->frame();
    EXPECT_EQ(caption.maxX(), email.x);
    EXPECT_NEAR(caption.x, 320 - email.maxX(), 0.001);
    navigation().popViewController(false);
    env().runUntilIdle();
  }
}

TEST_F(PXAboutUSViewControllerTest, TheAgreementLoadsFromTheNetworkEachTimeAndItsOverlayGoes) {
  struct Case {
    const char* name;
    PXFakeAppServer::Reply reply;
    std::string text;
  };
  const Case kCases[] = {
      {"loaded", PXFakeAppServer::Reply::raw("<html><body>许可协议</body></html>", "text/html"), "许可协议"},
      {"failed", PXFakeAppServer::Reply::reset(), ""},
  };
  PXAboutUSViewController* about = open();
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    server().reply("static/agreement.html", c.reply);
    const size_t requests = server().requestCount("static/agreement.html");
    ASSERT_TRUE(tap(about->protocolButton()));
    ASSERT_NE(agreement(), nullptr);
    EXPECT_EQ(agreement()->title(), "服务协议");
    EXPECT_TRUE(agreement()->progressHuds()->isShowing());
    ASSERT_TRUE(env().runUntil([&] { return !agreement()->webView()->isLoading(); }));
    EXPECT_GT(server().requestCount("static/agreement.html"), requests);
    EXPECT_EQ(agreement()->webView()->pageText(), c.text);
    env().fastForwardBy(200ms);
    EXPECT_FALSE(agreement()->progressHuds()->isShowing());
    navigation().popViewController(false);
    env().runUntilIdle();
  }
}

}  // namespace
