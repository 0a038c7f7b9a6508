#include "identity/PXAntiFraudSearchController.h"

#include <gtest/gtest.h>

#include "identity/PXAntiFraudStatusController.h"
#include "kit/gui/Keyboard.h"
#include "kit/gui/Screen.h"
#include "kit/testing/EventInjector.h"
#include "testsupport/screen/PXScreenTest.h"

namespace {

using namespace std::chrono_literals;

std::string ok(const std::string& data) { return R"({"error":0,"message":"","data":)" + data + "}"; }

// The number entry over a screen of its own.
class PXAntiFraudSearchControllerTest : public PXScreenTest {
 protected:
  PXAntiFraudSearchControllerTest() {
    server().reply("fraud/phone/query", ok(R"({"sid":"S1"})"));
    server().stall("fraud/phone/result");
    push(kit::ViewController::create<PXBaseViewController>());
    entry_ = push(kit::ViewController::create<PXAntiFraudSearchController>());
  }
  ~PXAntiFraudSearchControllerTest() override { server().release("fraud/phone/result"); }

  PXAntiFraudSearchController* entry_ = nullptr;
};

TEST_F(PXAntiFraudSearchControllerTest, PushesTheLookupWithTheCleanedNumberAndIsEmptyOnReturn) {
  EXPECT_EQ(entry_->title(), "电话防诈骗");
  EXPECT_FALSE(entry_->searchButton()->isEnabled());
  ASSERT_TRUE(typeText(entry_->phoneNumberBox(), "138-0013 8000#a"));
  EXPECT_EQ(entry_->phoneNumberBox()->text(), "13800138000#");
  ASSERT_TRUE(tap(entry_->searchButton()));
  env().fastForwardBy(1s);
  auto* status = topScreenAs<PXAntiFraudStatusController>();
  ASSERT_NE(status, nullptr);
  EXPECT_EQ(status->phoneNumber(), "13800138000#");
  EXPECT_EQ(status->title(), "电话防诈骗");
  ASSERT_TRUE(env().runUntil([&] { return server().requestCount("fraud/phone/query") == 1; }));
  EXPECT_EQ(server().lastRequest("fraud/phone/query").formValue("phone_number"), "13800138000#");

  navigation().popViewController(false);
  env().runUntilIdle();
  EXPECT_EQ(entry_->phoneNumberBox()->text(), "");
  EXPECT_FALSE(entry_->searchButton()->isEnabled());
}

TEST_F(PXAntiFraudSearchControllerTest, ASearchWithAnEmptyBoxAsksForANumberAndOpensTheBox) {
  entry_->phoneNumberBox()->resignFirstResponder();
  ASSERT_FALSE(entry_->searchButton()->isEnabled());
  EXPECT_EQ(entry_->searchButton()->currentTitleColor(), kit::Color::fromARGB(0x88FFFFFF));
  tap(entry_->searchButton());
  EXPECT_NE(toast().find("请输入要查询的电话号码"), std::string::npos) << toast();
  EXPECT_TRUE(entry_->phoneNumberBox()->isFirstResponder());
  EXPECT_EQ(topScreenAs<PXAntiFraudSearchController>(), entry_);

  // With a number the same tap looks it up and asks for nothing.
  env().fastForwardBy(10s);
  ASSERT_TRUE(typeText(entry_->phoneNumberBox(), "110"));
  EXPECT_EQ(entry_->searchButton()->currentTitleColor(), kit::Color::white());
  ASSERT_TRUE(tap(entry_->searchButton()));
  EXPECT_EQ(toast(), "");
  env().fastForwardBy(1s);
  EXPECT_NE(topScreenAs<PXAntiFraudStatusController>(), nullptr);
}

TEST_F(PXAntiFraudSearchControllerTest, TheKeyboardLiftsTheEntryAndHidingOrLeavingPutsItBack) {
  struct Case {
    double screenHeight;
    double keyboard;
    double margin;
  };
  const Case kCases[] = {{480, 216, -17}, {568, 216, 71}, {667, 216, 140}};
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.screenHeight);
    kit::Screen::main().configure({320, c.screenHeight}, 2);
    kit::Keyboard::shared().setHeight(c.keyboard);
    ASSERT_TRUE(typeText(entry_->phoneNumberBox(), "1"));
    env().fastForwardBy(500ms);
    EXPECT_EQ(entry_->topMargin(), c.margin);
    EXPECT_EQ(entry_->entryIcon()->frame().origin().y, c.margin);
    kit::testing::tapAt({160, 80});
    env().fastForwardBy(500ms);
    EXPECT_FALSE(entry_->phoneNumberBox()->isFirstResponder());
    EXPECT_EQ(entry_->topMargin(), 140);
  }
  kit::Screen::main().configure({320, 568}, 2);

  // Leaving with the entry lifted puts it back once the screen is gone.
  ASSERT_TRUE(typeText(entry_->phoneNumberBox(), "1"));
  env().fastForwardBy(500ms);
  ASSERT_EQ(entry_->topMargin(), 71);
  ASSERT_TRUE(tap(entry_->searchButton()));
  env().fastForwardBy(1s);
  EXPECT_EQ(entry_->topMargin(), 140);
  EXPECT_FALSE(entry_->phoneNumberBox()->isFirstResponder());
}

}  // namespace
