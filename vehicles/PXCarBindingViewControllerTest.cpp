#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "core/net/PXRequestKeeper.h"
#include "core/storage/PXLiteStorage.h"
#include "kit/base/Json.h"
#include "kit/testing/EventInjector.h"
#include "kit/testing/GoldenImage.h"
#include "testsupport/screen/PXScreenTest.h"
#include "ui/base/PXBaseViewController.h"
#include "vehicles/PXBindResultCheck.h"
#include "vehicles/PXCarBindingBaseViewController.h"
#include "vehicles/PXCarBindingListViewController.h"
#include "vehicles/PXCarBindingViewController.h"

namespace {

using ::testing::Contains;
using ::testing::HasSubstr;
using ::testing::Pair;
using namespace std::chrono_literals;

constexpr char kNotReady[] = R"({"error":60401,"message":"审核中"})";
constexpr char kApplied[] = R"({"error":0,"message":"","data":{"sid":"s-9"}})";
constexpr char kOneCar[] =
    R"({"error":0,"message":"","data":[{"car_id":7,"car_no":"沪B12345","engine_no":"E0931","is_owner":1,"vio_id":501}]})";
constexpr char kNoCars[] = R"({"error":0,"message":"","data":[]})";

class PXCarBindingTest : public PXScreenTest {
 protected:
  PXCarBindingTest() {
    // A binding and its check are the signed-in person's.
    PXLiteStorage::sharedInstance().setUser_id("u-1");
    PXLiteStorage::sharedInstance().setToken("tk-1");
    push(kit::ViewController::create<PXBaseViewController>());  // the screen it is opened from
    server().reply("v2/car/attest/apply", kApplied);
    server().reply("v2/car/mycars", kOneCar);
  }
  PXCarBindingViewController* open(bool embedded = false) {
    auto form = kit::ViewController::create<PXCarBindingViewController>();
    form->setIfAddListView(embedded);
    return push(std::move(form));
  }
  void fill(PXCarBindingViewController* form) {
    ASSERT_TRUE(typeText(form->carNumberTextField(), "a12345"));
    ASSERT_TRUE(typeText(form->engineNumberTextField(), "e0931"));
  }
  // Showing, and seen: the overlay and every view around it are shown in the window.
  bool overlayShowing(PXBaseViewController* screen) {
    return screen->progressHuds() && screen->progressHuds()->isShowing() &&
           kit::testing::isShownInWindow(*screen->progressHuds());
  }
  void waitForAsks(const std::string& path, size_t n) {
    ASSERT_TRUE(env().runUntil([&] { return server().requestCount(path) >= n; }))
        << path << " " << n;
  }
  // Waits until the state was asked `n` times (a second apart) and the check has ended.
  void waitForChecks(size_t n) {
    for (size_t k = 1; k <= n; ++k) {
      waitForAsks("v2/car/myattest", k);
      ASSERT_TRUE(env().runUntil([] { return PXBindResultCheck::askingCount() == 0; }));
      if (PXBindResultCheck::runningCount() == 0) break;
      if (server().requestCount("v2/car/myattest") <= k) env().fastForwardBy(1s);
    }
    ASSERT_TRUE(env().runUntil([] { return PXBindResultCheck::runningCount() == 0; }));
  }
};

TEST_F(PXCarBindingTest, InputRules) {
  enum class Edit { kType, kPaste, kDelete };
  struct Case {
    const char* name;
    bool plate;
    std::string before;
    Edit edit;
    std::string text;
    std::string after;
  };
  const Case kCases[] = {
      {"lower case is upper-cased", true, "A1", Edit::kPaste, "bc9", "A1BC9"},
      {"lower case in the engine number", false, "", Edit::kType, "x7", "X7"},
      {"a blank is never taken", true, "A1", Edit::kType, " ", "A1"},
      {"a full plate takes nothing more", true, "A1234567", Edit::kType, "8", "A1234567"},
      {"a paste into a shorter plate goes in whole", true, "A123456", Edit::kPaste, "789",
       "A123456789"},
      {"a full plate still deletes", true, "A1234567", Edit::kDelete, "", "A123456"},
      {"a full engine number takes nothing more", false, std::string(20, '1'), Edit::kType, "2",
       std::string(20, '1')},
      {"an engine number of 19 takes a paste", false, std::string(19, '1'), Edit::kPaste, "23",
       std::string(19, '1') + "23"},
  };
  PXCarBindingViewController* form = open();
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    kit::TextField* field = c.plate ? form->carNumberTextField() : form->engineNumberTextField();
    field->setText(c.before);
    ASSERT_TRUE(field->becomeFirstResponder());
    switch (c.edit) {
      case Edit::kType:
        field->insertText(c.text);
        break;
      case Edit::kPaste:
        field->replaceRange({kit::utf16Length(c.before), 0}, c.text);
        break;
      case Edit::kDelete:
        field->deleteBackward();
        break;
    }
    EXPECT_EQ(field->text(), c.after);
  }
}

TEST_F(PXCarBindingTest, ThePressedBindButtonKeepsItsGreenAndDimsItsTitle) {
  kit::Button* bind = open()->bindButton();
  const kit::Bitmap* green = kit::Image::named("invite_btn_green").bitmap();
  ASSERT_NE(green, nullptr);
  EXPECT_EQ(bind->backgroundImageForState(kit::ControlState::kNormal).bitmap(), green);
  EXPECT_EQ(bind->backgroundImageForState(kit::ControlState::kHighlighted).bitmap(), green);
  EXPECT_EQ(bind->titleColorForState(kit::ControlState::kHighlighted), kit::Color::fromARGB(0x66FFFFFF));
}

TEST_F(PXCarBindingTest, AnEmptyFieldSendsNothing) {
  PXCarBindingViewController* form = open();
  for (bool plateEmpty : {true, false}) {
    form->carNumberTextField()->setText(plateEmpty ? "" : "A12345");
    form->engineNumberTextField()->setText(plateEmpty ? "E0931" : "");
    ASSERT_TRUE(tap(form->bindButton()));
    EXPECT_THAT(toast(), HasSubstr(PXCarBindingViewController::kIncompleteText));
    env().fastForwardBy(5s);
  }
  EXPECT_EQ(server().requestCount("v2/car/attest/apply"), 0u);
}

TEST_F(PXCarBindingTest, AcceptedBindingLeavesAfterASecond) {
  for (bool embedded : {false, true}) {
    SCOPED_TRACE(embedded ? "embedded" : "plain");
    server().clearRequests();
    for (int status : {0, 1}) {
      SCOPED_TRACE(status);
      server().clearRequests();
      for (int i = 0; i < 2; ++i)
        server().replyOnce("v2/car/myattest", PXFakeAppServer::Reply::json(kNotReady));
      server().reply("v2/car/myattest", R"({"error":0,"message":"","data":{"status":)" +
                                            std::to_string(status) + "}}");
      PXCarBindingViewController* form = open(embedded);
      fill(form);
      ASSERT_TRUE(tap(form->bindButton()));
      EXPECT_TRUE(overlayShowing(form));
      EXPECT_FALSE(form->bindButton()->isEnabled());
      waitForAsks("v2/car/attest/apply", 1);
      PXFakeAppServer::Request apply = server().lastRequest("v2/car/attest/apply");
      EXPECT_EQ(apply.method, "POST");
      EXPECT_THAT(apply.form, Contains(Pair("pos", "{}")));
      EXPECT_THAT(apply.form, Contains(Pair("carno", "京A12345")));
      EXPECT_THAT(apply.form, Contains(Pair("engine_no", "E0931")));
      EXPECT_THAT(apply.form, Contains(Pair("is_owner", "0")));
      waitForChecks(3);
      EXPECT_EQ(server().requestCount("v2/car/myattest"), 3u);
      EXPECT_EQ(server().lastRequest("v2/car/myattest").queryValue("sid"), "s-9");
      EXPECT_THAT(toast(), HasSubstr(PXCarBindingViewController::kBoundText));
      EXPECT_FALSE(overlayShowing(form));
      EXPECT_EQ(navigation().topViewController(), form) << "not before a second";
      env().fastForwardBy(1100ms);
      if (embedded) {
        ASSERT_NE(form->addedList(), nullptr);
        EXPECT_EQ(navigation().topViewController(), form);
        waitForAsks("v2/car/mycars", 1);
        navigation().popViewController(false);
      } else {
        EXPECT_EQ(navigation().viewControllers().size(), 1u);
      }
      env().fastForwardBy(1s);
    }
  }
}

TEST_F(PXCarBindingTest, RefusedOrFailedBindingGivesTheButtonBack) {
  struct Case {
    const char* name;
    std::string apply;
    std::string state;
    const char* toast;
  };
  const Case kCases[] = {
      {"refused with the remark", kApplied,
       R"({"error":0,"message":"","data":{"status":2,"remark":"发动机号有误"}})", "发动机号有误"},
      {"a state error", kApplied, R"({"error":500,"message":"服务异常"})", "服务异常"},
      {"a state answer that is no dictionary", kApplied, R"({"error":0,"message":"","data":"ok"})",
       ""},
      {"no sid", R"({"error":0,"message":"","data":{}})", "", ""},
      {"an apply error", R"({"error":601,"message":"该车已绑定"})", "", "该车已绑定"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    server().clearRequests();
    server().reply("v2/car/attest/apply", c.apply);
    if (!c.state.empty()) server().reply("v2/car/myattest", c.state);
    PXCarBindingViewController* form = open();
    fill(form);
    ASSERT_TRUE(tap(form->bindButton()));
    ASSERT_TRUE(env().runUntil([&] { return form->bindButton()->isEnabled(); }));
    EXPECT_FALSE(overlayShowing(form));
    if (*c.toast) {
      EXPECT_THAT(toast(), HasSubstr(c.toast));
    }
    env().fastForwardBy(3s);
    EXPECT_EQ(navigation().topViewController(), form) << "the form stays";
    navigation().popViewController(false);
    env().fastForwardBy(5s);
  }
}

TEST_F(PXCarBindingTest, BackDuringTheCheckPopsNothing) {
  server().reply("v2/car/myattest", R"({"error":0,"message":"","data":{"status":0}})");
  for (int i = 0; i < 2; ++i)
    server().replyOnce("v2/car/myattest", PXFakeAppServer::Reply::json(kNotReady));
  PXCarBindingViewController* form = open();
  fill(form);
  ASSERT_TRUE(tap(form->bindButton()));
  waitForAsks("v2/car/myattest", 1);
  ASSERT_TRUE(tap(form->navigationItem().leftBarButtonItem()->customView()));
  env().fastForwardBy(1s);
  ASSERT_EQ(navigation().viewControllers().size(), 1u);
  waitForChecks(3);
  EXPECT_THAT(toast(), HasSubstr(PXCarBindingViewController::kBoundText));
  env().fastForwardBy(2s);
  EXPECT_EQ(navigation().viewControllers().size(), 1u) << "the screen below stays";
}

TEST_F(PXCarBindingTest, ModifyModeShowsTheCarAndSendsTheOwnerFlag) {
  server().reply("car/mycars/7/0", R"({"error":0,"message":""})");
  auto car = std::make_shared<kit::Value>(
      *kit::Json::parse(R"({"car_id":7,"car_no":"沪B12345","engine_no":"E0931","is_owner":1})"));
  auto modify = kit::ViewController::create<PXCarBindingViewController>();
  modify->setModifyMode(true);
  modify->setCarInfo(car);
  PXCarBindingViewController* form = push(std::move(modify));
  EXPECT_EQ(form->provinceSelectButton()->titleForState(kit::ControlState::kNormal), "沪");
  EXPECT_EQ(form->carNumberTextField()->text(), "B12345");
  EXPECT_EQ(form->engineNumberTextField()->text(), "E0931");
  EXPECT_TRUE(form->myCarSwitch()->isOn());
  EXPECT_FALSE(form->carNumberTextField()->isEnabled());
  form->myCarSwitch()->setOn(false);
  ASSERT_TRUE(tap(form->bindButton()));
  waitForAsks("car/mycars/7/0", 1);
  EXPECT_EQ(server().lastRequest("car/mycars/7/0").method, "POST");
  ASSERT_TRUE(env().runUntil([&] { return (*car)["is_owner"].intValue() == 0; }));
  EXPECT_THAT(toast(), HasSubstr(PXCarBindingViewController::kModifiedText));
  env().fastForwardBy(1100ms);
  EXPECT_EQ(navigation().viewControllers().size(), 1u);
}

// While the server works on a binding or an owner change, its overlay is seen
// over the form and nothing of the form answers a touch.
TEST_F(PXCarBindingTest, TheWaitShowsItsOverlayOverAnInertForm) {
  const std::string ownerPath = "car/mycars/7/1";
  server().reply(ownerPath, R"({"error":0,"message":""})");
  server().reply("v2/car/myattest", R"({"error":0,"message":"","data":{"status":0}})");
  auto car = std::make_shared<kit::Value>(
      *kit::Json::parse(R"({"car_id":7,"car_no":"沪B12345","engine_no":"E0931","is_owner":1})"));
  for (const bool modify : {false, true}) {
    SCOPED_TRACE(modify ? "modify" : "bind");
    const std::string path = modify ? ownerPath : "v2/car/attest/apply";
    server().stall(path);
    auto made = kit::ViewController::create<PXCarBindingViewController>();
    made->setModifyMode(modify);
    if (modify) made->setCarInfo(car);
    PXCarBindingViewController* form = push(std::move(made));
    if (!modify) fill(form);
    ASSERT_TRUE(tap(form->bindButton()));
    waitForAsks(path, 1);
    ASSERT_TRUE(overlayShowing(form));
    EXPECT_EQ(form->progressHuds()->labelText(),
              std::string("  ") + (modify ? PXCarBindingViewController::kModifyingText
                                          : PXCarBindingViewController::kBindingText) + "  ");
    for (kit::View* part : std::initializer_list<kit::View*>{
             form->carNumberTextField(), form->engineNumberTextField(), form->provinceSelectButton(),
             form->engineTipButton(), form->ownerTipButton(), form->myCarSwitch(), form->bindButton()}) {
      EXPECT_FALSE(kit::testing::isReachable(*part)) << part->name();
    }
    const bool owner = form->myCarSwitch()->isOn();
    tap(form->myCarSwitch());
    tap(form->engineTipButton());
    env().fastForwardBy(1s);
    EXPECT_EQ(form->myCarSwitch()->isOn(), owner);
    EXPECT_TRUE(form->engineTips() == nullptr || form->engineTips()->isHidden());
    EXPECT_EQ(navigation().topViewController(), form);

    server().release(path);
    ASSERT_TRUE(env().runUntil([&] { return !overlayShowing(form); }));
    env().fastForwardBy(2s);
    ASSERT_EQ(navigation().viewControllers().size(), 1u) << "left after the success";
    EXPECT_EQ(PXRequestKeeper::sharedInstance().pendingCount(), 0u);
  }
}

TEST_F(PXCarBindingTest, TipsOpenOutOfTheirButtonsOverTheBar) {
  PXCarBindingViewController* form = open();
  ASSERT_TRUE(tap(form->engineTipButton()));
  env().fastForwardBy(1s);
  ASSERT_TRUE(tap(form->engineTips()));  // the shade covers the form until it closes
  env().fastForwardBy(1s);
  ASSERT_TRUE(tap(form->ownerTipButton()));
  env().fastForwardBy(1s);
  struct Case {
    PXTipsCardView* card;
    kit::Button* button;
    PXTipsCardView::GenieEdge edge;
    double height;
  };
  for (const Case& c : {Case{form->engineTips(), form->engineTipButton(), PXTipsCardView::GenieEdge::kLeft, 228},
                        Case{form->ownerTips(), form->ownerTipButton(), PXTipsCardView::GenieEdge::kRight, 160}}) {
    ASSERT_NE(c.card, nullptr);
    EXPECT_EQ(c.card->superview(), navigation().view());
    EXPECT_EQ(c.card->genieEdge(), c.edge);
    EXPECT_EQ(c.card->sourceRect(), c.button->convertRectToView(c.button->bounds(), c.card));
    EXPECT_EQ(c.card->cardView()->frame().height, c.height);
  }
  EXPECT_NE(form->engineTips()->pictureView(), nullptr);
  // Leaving the form takes its cards out of the navigation controller's view.
  navigation().popViewController(false);
  env().runUntilIdle();
  for (const auto& view : navigation().view()->subviews())
    EXPECT_EQ(dynamic_cast<PXTipsCardView*>(view.get()), nullptr);
}

TEST_F(PXCarBindingTest, EntryShowsTheListOrTheForm) {
  struct Case {
    const char* name;
    std::string reply;
    bool list;
  };
  const Case kCases[] = {
      {"one car", kOneCar, true},
      {"no car", kNoCars, false},
      {"a server error", R"({"error":500,"message":"服务异常"})", false},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    server().reply("v2/car/mycars", c.reply);
    PXCarBindingBaseViewController* entry =
        push(kit::ViewController::create<PXCarBindingBaseViewController>());
    ASSERT_TRUE(env().runUntil([&] { return entry->child() != nullptr; }));
    if (c.list) {
      EXPECT_NE(dynamic_cast<PXCarBindingListViewController*>(entry->child()), nullptr);
    } else {
      EXPECT_NE(dynamic_cast<PXCarBindingViewController*>(entry->child()), nullptr);
      EXPECT_EQ(toast(), "");
    }
    EXPECT_EQ(navigation().topViewController(), entry);
    EXPECT_EQ(entry->title(), PXCarBindingBaseViewController::kTitle);
    navigation().popViewController(false);
    env().fastForwardBy(5s);
  }
}

// A memory warning while covered takes the entry's view: coming back, the
// list is shown again over the new one, not a blank screen under the title.
TEST_F(PXCarBindingTest, AMemoryWarningWhileCoveredBringsTheListBack) {
  server().reply("v2/car/mycars", kOneCar);
  PXCarBindingBaseViewController* entry = push(kit::ViewController::create<PXCarBindingBaseViewController>());
  ASSERT_TRUE(env().runUntil([&] { return entry->child() != nullptr; }));
  kit::ViewController* list = entry->child();
  push(kit::ViewController::create<PXBaseViewController>());
  entry->didReceiveMemoryWarning();
  EXPECT_EQ(entry->viewIfLoaded(), nullptr);
  navigation().popViewController(false);
  env().fastForwardBy(1s);
  EXPECT_EQ(entry->child(), list);
  ASSERT_NE(list->viewIfLoaded(), nullptr);
  EXPECT_TRUE(list->view()->isDescendantOf(entry->view()));
  EXPECT_EQ(list->view()->frame(), entry->view()->bounds());
  EXPECT_TRUE(list->isVisible());
  EXPECT_TRUE(kit::testing::isShownInWindow(*list->view()));
}

// A memory warning while covered takes the form's view: coming back, the form
// is there with what was typed, it still sends, and leaving it is clean.
TEST_F(PXCarBindingTest, AMemoryWarningWhileCoveredKeepsWhatWasTyped) {
  server().reply("v2/car/myattest", R"({"error":0,"message":"","data":{"status":0}})");
  PXCarBindingViewController* form = open();
  form->didSelectSimpleProvince("皖");
  fill(form);
  ASSERT_TRUE(tap(form->myCarSwitch()));
  push(kit::ViewController::create<PXBaseViewController>());
  form->didReceiveMemoryWarning();
  EXPECT_EQ(form->viewIfLoaded(), nullptr);

  navigation().popViewController(false);
  env().fastForwardBy(1s);
  for (kit::View* view :
       std::initializer_list<kit::View*>{form->carNumberTextField(), form->engineNumberTextField(),
                                         form->myCarSwitch(), form->bindButton()}) {
    EXPECT_TRUE(kit::testing::isShownInWindow(*view)) << view->name();
  }
  EXPECT_EQ(form->carNumberTextField()->text(), "A12345");
  EXPECT_EQ(form->engineNumberTextField()->text(), "E0931");
  EXPECT_TRUE(form->myCarSwitch()->isOn());
  ASSERT_TRUE(tap(form->bindButton()));
  waitForAsks("v2/car/attest/apply", 1);
  const PXFakeAppServer::Request apply = server().lastRequest("v2/car/attest/apply");
  EXPECT_THAT(apply.form, Contains(Pair("carno", "皖A12345")));
  EXPECT_THAT(apply.form, Contains(Pair("engine_no", "E0931")));
  EXPECT_THAT(apply.form, Contains(Pair("is_owner", "1")));
  waitForChecks(1);
  env().fastForwardBy(2s);  // the form leaves after its binding
  EXPECT_EQ(navigation().viewControllers().size(), 1u);
}

// The list or form is embedded over the whole entry screen, bar included: it
// must show the green bar picture itself, also when the cars arrive while
// the entry is still sliding in.
TEST_F(PXCarBindingTest, TheBarStaysGreenOverTheEmbeddedScreen) {
  const uint32_t green = screenshot().bitmap()->straightPixel(235, 8);
  for (const bool animated : {false, true}) {
    SCOPED_TRACE(animated ? "pushed with animation" : "pushed at once");
    PXCarBindingBaseViewController* entry = navigation().pushViewController(
        kit::ViewController::create<PXCarBindingBaseViewController>(), animated);
    ASSERT_TRUE(env().runUntil([&] { return entry->child() != nullptr; }));
    env().fastForwardBy(1s);
    EXPECT_EQ(screenshot().bitmap()->straightPixel(235, 8), green);
    EXPECT_TRUE(entry->child()->isVisible());
    navigation().popViewController(false);
    env().fastForwardBy(5s);
  }
}

// The plate prefix stands apart from its caption with a chevron, and the
// plate field follows it.
TEST_F(PXCarBindingTest, FormLooksLikeTheGolden) {
  open();
  const kit::testing::GoldenResult result = kit::testing::matchesGolden(screenshot(), "vehicles/car_binding_form");
  EXPECT_TRUE(result) << result.message;
}

TEST_F(PXCarBindingTest, ListPlates) {
  EXPECT_EQ(PXCarBindingListViewController::displayPlate("沪B12345"), "沪B•12345");
  EXPECT_EQ(PXCarBindingListViewController::displayPlate("沪B"), "沪B");
  EXPECT_EQ(PXCarBindingListViewController::displayPlate("沪"), "沪");
}

}  // namespace
