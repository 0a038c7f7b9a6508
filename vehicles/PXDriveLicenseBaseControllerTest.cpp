#include "vehicles/PXDriveLicenseBaseController.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>

#include "testsupport/screen/PXScreenTest.h"
#include "ui/alerts/PXProgressOverlay.h"
#include "ui/base/PXBaseViewController.h"
#include "vehicles/PXDriveLicenseHistoryViewController.h"
#include "vehicles/PXDriveLicenseSearchViewController.h"

namespace {

constexpr char kTwo[] = R"({"error":0,"message":"","data":{"lics":[
  {"qid":"1","name":"张三","left_score":"9","update_time":"2015-06-01"},
  {"qid":2,"name":"李四","left_score":"12","update_time":"2015-06-02"}]}})";

class PXDriveLicenseBaseControllerTest : public PXScreenTest {
 protected:
  PXDriveLicenseBaseControllerTest() { push(kit::ViewController::create<PXBaseViewController>()); }
  PXDriveLicenseBaseController* open() {
    PXDriveLicenseBaseController* screen = push(kit::ViewController::create<PXDriveLicenseBaseController>());
    EXPECT_TRUE(env().runUntil([&] { return screen->hostedController() != nullptr; }));
    return screen;
  }
};

TEST_F(PXDriveLicenseBaseControllerTest, SavedQueriesShowWithAddWhichPushesAForm) {
  server().reply("user/driver/licenses", kTwo);
  PXDriveLicenseBaseController* screen = open();
  auto* history = dynamic_cast<PXDriveLicenseHistoryViewController*>(screen->hostedController());
  ASSERT_TRUE(history);
  EXPECT_EQ(history->historyList(), screen->historyList()) << "one shared list, not a copy";
  EXPECT_EQ(screen->historyList()->size(), 2u);
  EXPECT_EQ(PXDriveLicenseQueryID((*screen->historyList())[1]), "2");
  ASSERT_TRUE(screen->addButton());
  EXPECT_FALSE(screen->addButton()->isHidden());
  EXPECT_EQ(screen->rightButtonFlag(), 0);
  ASSERT_TRUE(tap(screen->navigationItem().rightBarButtonItem()->customView()));
  env().fastForwardBy(std::chrono::seconds(1));
  ASSERT_TRUE(topScreenAs<PXDriveLicenseSearchViewController>());

  // Coming back does not load the list again.
  navigation().popViewController(false);
  env().fastForwardBy(std::chrono::seconds(1));
  EXPECT_EQ(topScreenAs<PXDriveLicenseBaseController>(), screen);
  EXPECT_EQ(server().requestCount("user/driver/licenses"), 1u);
}

TEST_F(PXDriveLicenseBaseControllerTest, NoSavedQueryOrAFailedLoadEmbedsTheForm) {
  struct Case {
    const char* name;
    std::string reply;
    bool share;
  };
  const Case kCases[] = {
      {"none saved", R"({"error":0,"message":"","data":{"lics":[]}})", true},
      {"no list", R"({"error":0,"message":"","data":{}})", true},
      {"failed", R"({"error":50001,"message":"失败"})", false},
      {"data is no dictionary", R"({"error":0,"message":"","data":[1]})", false},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    server().reply("user/driver/licenses", c.reply);
    PXDriveLicenseBaseController* screen = open();
    EXPECT_TRUE(dynamic_cast<PXDriveLicenseSearchViewController*>(screen->hostedController()));
    EXPECT_EQ(screen->rightButtonFlag(), c.share ? 1 : 0);
    if (c.share) {
      EXPECT_EQ(screen->addButton(), nullptr);
      ASSERT_TRUE(screen->navigationItem().rightBarButtonItem());
    } else {
      ASSERT_TRUE(screen->addButton());
      EXPECT_TRUE(screen->addButton()->isHidden());
    }
    EXPECT_FALSE(screen->progressHuds() && screen->progressHuds()->isShowing());
    navigation().popViewController(false);
    env().runUntilIdle();
  }
}

}  // namespace
