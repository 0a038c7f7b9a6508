#include "ui/home/PXHomeViewController.h"

#include <gtest/gtest.h>

#include "core/launch/PXScreenRegistry.h"
#include "kit/base/UserDefaults.h"
#include "kit/gui/Screen.h"
#include "testsupport/screen/PXScreenTest.h"
#include "ui/base/PXPlaceholderViewController.h"
#include "ui/base/PXViewControllerScreen.h"

namespace {

std::string orderReply(const std::vector<std::string>& small, const std::string& hot = "便捷挪车") {
  std::string list;
  for (const std::string& name : small) list += (list.empty() ? "" : ",") + ("{\"name\":\"" + name + "\"}");
  return R"({"error":0,"message":"","data":[{"func_list":[{"name":")" + hot +
         R"(","desc":" 新版 "}]},{"func_list":[)" + list + "]}]}";
}

class PXHomeViewControllerTest : public PXScreenTest {
 protected:
  // The tips overlay has its own test; here it is confirmed already.
  PXHomeViewControllerTest() { kit::UserDefaults::standard().setBool(PXHomeViewController::kTipsKey, true); }

  PXHomeViewController* showHome(const std::string& reply) {
    server().reply("common/module/info", reply);
    PXHomeViewController* home = push(kit::ViewController::create<PXHomeViewController>());
    EXPECT_TRUE(env().runUntil([&] { return home->buttonOrderRequest()->isFinished(); }));
    return home;
  }
  std::vector<int> tags(PXHomeViewController* home) {
    std::vector<int> result{home->hotButton()->tag()};
    for (int i = 1; i <= 6; ++i) result.push_back(home->button(i)->tag());
    return result;
  }
  std::vector<std::string> names(PXHomeViewController* home) {
    std::vector<std::string> result{home->hotTitleLabel()->text()};
    for (int i = 1; i <= 6; ++i) result.push_back(home->buttonLabel(i)->text());
    return result;
  }
  const std::vector<int> kDefaultTags{101, 102, 103, 104, 105, 106, 107};
};

TEST_F(PXHomeViewControllerTest, AppliesAnOrderOfSevenNamesMovingTagsWithNames) {
  PXHomeViewController* home =
      showHome(orderReply({"快速报警", "违章查询", "身份验证", "驾照查分", "电话防诈骗", "安全出行"}, "安全出行"));
  EXPECT_EQ(tags(home), (std::vector<int>{106, 107, 103, 102, 104, 105, 106}));
  EXPECT_EQ(names(home)[1], "快速报警");
  EXPECT_EQ(home->hotDescriptionLabel()->text(), "新版");

  // Position 3 now shows 身份验证 and opens its screen (a placeholder until its subsystem exists).
  ASSERT_TRUE(tap(home->button(3)));
  env().fastForwardBy(std::chrono::seconds(1));
  auto* opened = topScreenAs<PXPlaceholderViewController>();
  ASSERT_NE(opened, nullptr);
  EXPECT_EQ(opened->screenName(), "PXIdentityRecogViewController");
}

TEST_F(PXHomeViewControllerTest, OrdersThatDoNotNameSevenKeepTheArrangement) {
  struct Case {
    const char* name;
    std::string reply;
    std::string description;
  };
  const Case kCases[] = {
      {"six names", orderReply({"快速报警", "违章查询", "身份验证", "驾照查分", "电话防诈骗"}), "新版"},
      {"eight names", orderReply({"快速报警", "违章查询", "身份验证", "驾照查分", "电话防诈骗", "安全出行", "便捷挪车"}),
       "新版"},
      {"a dictionary", R"({"error":0,"message":"","data":{"func_list":[]}})", ""},
      {"one group", R"({"error":0,"message":"","data":[{"func_list":[{"name":"x","desc":"d"}]}]})", ""},
      {"an error", R"({"error":60401,"message":"not ready"})", ""},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    PXHomeViewController* home = showHome(c.reply);
    EXPECT_EQ(tags(home), kDefaultTags);
    EXPECT_EQ(names(home)[0], "便捷挪车");
    EXPECT_EQ(home->hotDescriptionLabel()->text(), c.description);
    navigation().popToRootViewController(false);
    server().clearRequests();
  }
}

TEST_F(PXHomeViewControllerTest, NameOutsideTheTableRelabelsOnly) {
  PXHomeViewController* home =
      showHome(orderReply({"新功能", "违章查询", "驾照查分", "电话防诈骗", "安全出行", "快速报警"}));
  EXPECT_EQ(home->buttonLabel(1)->text(), "新功能");
  EXPECT_EQ(home->button(1)->tag(), 102);  // keeps its former tag
}

TEST_F(PXHomeViewControllerTest, EachButtonOpensItsRegisteredScreen) {
  std::vector<std::pair<std::string, kit::Value>> made;
  for (const PXHomeModule& module : PXHomeModule::defaultOrder()) {
    std::string name = module.screen;
    PXScreenRegistry::sharedInstance().registerScreen(name, [&made, name](const kit::Value& options) {
      made.emplace_back(name, options);
      return std::make_unique<PXViewControllerScreen>(kit::ViewController::create<PXPlaceholderViewController>(name));
    });
  }
  PXHomeViewController* home = showHome(R"({"error":1,"message":"x"})");
  std::vector<kit::Button*> buttons{home->hotButton()};
  for (int i = 1; i <= 6; ++i) buttons.push_back(home->button(i));
  for (size_t i = 0; i < buttons.size(); ++i) {
    ASSERT_TRUE(tap(buttons[i])) << i;
    env().fastForwardBy(std::chrono::seconds(1));
    ASSERT_EQ(made.size(), i + 1);
    EXPECT_EQ(made.back().first, PXHomeModule::defaultOrder()[i].screen);
    EXPECT_EQ(topScreenAs<PXPlaceholderViewController>()->screenName(), made.back().first);
    navigation().popViewController(false);
    env().runUntilIdle();
  }
  EXPECT_EQ(made.back().second, (kit::Value{{"isFromHomePage", true}}));
}

TEST_F(PXHomeViewControllerTest, UnreadDotSitsOverTheMessageButtonAndLeavesWithTheScreen) {
  PXHomeViewController* home = showHome(R"({"error":1,"message":"x"})");
  ASSERT_NE(home->menuDotView(), nullptr);
  EXPECT_EQ(home->menuDotView()->frame(), kit::Rect(305, 32, 6, 6));
  EXPECT_TRUE(home->menuDotView()->isHidden());  // no unread message stored
  home->menuListButtonClicked(104);
  env().fastForwardBy(std::chrono::seconds(1));
  EXPECT_EQ(home->menuDotView()->frame().y, -32);
}

}  // namespace
