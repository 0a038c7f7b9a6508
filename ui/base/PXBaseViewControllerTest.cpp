#include "ui/base/PXBaseViewController.h"

#include <gtest/gtest.h>

#include "kit/base/Log.h"
#include "kit/gui/NavigationBar.h"
#include "kit/services/StatisticsClient.h"
#include "kit/testing/EventInjector.h"
#include "kit/testing/GoldenImage.h"
#include "kit/testing/ViewTreeDump.h"
#include "ui/base/PXNavigationBarButton.h"
#include "testsupport/screen/PXScreenTest.h"

// Outside the anonymous namespace: a screen's class name is its page name.
constexpr char kSampleNotification[] = "SAMPLE_NOTIFICATION";

class PXSampleBaseScreen : public PXBaseViewController {
 public:
  void viewDidLoad() override {
    PXBaseViewController::viewDidLoad();
    setUpNavigationBar("示例");
    auto action = std::make_unique<kit::Button>(kit::Rect{20, 20, 120, 40});
    action->setTitle("操作", kit::ControlState::kNormal);
    action->setName("actionButton");
    // Safe: the button belongs to this screen's view tree.
    action->addAction(kit::ControlEvent::kTouchUpInside, [this](kit::Control&) { ++taps; });
    button = baseView()->addSubview(std::move(action));
  }
  void registerNotifications() override {
    observe(kSampleNotification, [this](const kit::Notification&) { ++notified; });
  }
  void retryBtnClicked(void* sender) override {
    ++retries;
    retrySender = sender;
  }
  void handleMemoryWarning() override { ++memoryWarnings; }

  kit::Button* button = nullptr;
  int taps = 0;
  int notified = 0;
  int retries = 0;
  void* retrySender = this;
  int memoryWarnings = 0;
};

class PXOtherBaseScreen : public PXBaseViewController {};

class PXBarSetUpScreen : public PXBaseViewController {
 public:
  // The left presses are counted outside: a back tap destroys the screen.
  PXBarSetUpScreen(BarLeft left, int* leftPresses) : left_(left), leftPresses_(leftPresses) {}
  void viewDidLoad() override {
    PXBaseViewController::viewDidLoad();
    setUpNavigationBar("设置", left_);
  }
  void leftBarButtonItemPressed(kit::Control&) override { ++*leftPresses_; }
  void rightBarButtonItemPressed(kit::Control&) override { ++rightPresses; }

  int rightPresses = 0;

 private:
  BarLeft left_;
  int* leftPresses_;
};

namespace {

using namespace std::chrono_literals;

class PXBaseViewControllerTest : public PXScreenTest {
 protected:
  PXSampleBaseScreen* pushSample() { return push(std::make_unique<PXSampleBaseScreen>()); }
};

TEST_F(PXBaseViewControllerTest, BuildsBarImageAndBaseViewUnderTheBar) {
  PXSampleBaseScreen* screen = pushSample();
  EXPECT_EQ(screen->naviImageView()->frame(), kit::Rect(0, 0, 320, 64));
  EXPECT_EQ(screen->baseView()->frame(), kit::Rect(0, 64, 320, 504));
  const kit::testing::GoldenResult tree =
      kit::testing::matchesGoldenText(kit::testing::dumpViewTree(*screen->view()), "ui/base_screen");
  EXPECT_TRUE(tree) << tree.message;
}

TEST_F(PXBaseViewControllerTest, ScreenWithItsBarLooksLikeTheGolden) {
  pushSample();
  const kit::testing::GoldenResult result = kit::testing::matchesGolden(screenshot(), "ui/base_screen");
  EXPECT_TRUE(result) << result.message;
}

TEST_F(PXBaseViewControllerTest, ProgressOverlayBlocksTheContentWhileShown) {
  PXSampleBaseScreen* screen = pushSample();
  EXPECT_TRUE(tap(screen->button));
  EXPECT_EQ(screen->taps, 1);

  screen->showProgressHud();
  EXPECT_EQ(screen->progressHuds()->labelText(), "  加载中  ");
  EXPECT_FALSE(tap(screen->button));
  EXPECT_EQ(screen->taps, 1);

  screen->hideProgressHud(0);
  env().fastForwardBy(kit::seconds(PXProgressOverlay::kFadeDuration));
  EXPECT_TRUE(tap(screen->button));
  EXPECT_EQ(screen->taps, 2);
}

TEST_F(PXBaseViewControllerTest, HideProgressHudWaitsForItsDelay) {
  struct Case {
    const char* name;
    double delay;
    kit::TimeDelta hidesAfter;
  };
  const Case kCases[] = {{"negative", -1, 200ms}, {"zero", 0, 0ms}, {"positive", 1.5, 1500ms}};
  PXSampleBaseScreen* screen = pushSample();
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    screen->showProgressHud("请稍候");
    screen->hideProgressHud(c.delay);
    if (c.hidesAfter > 0ms) {
      env().fastForwardBy(c.hidesAfter - 1ms);
      EXPECT_TRUE(screen->progressHuds()->isShowing());
      env().fastForwardBy(1ms);
    }
    EXPECT_FALSE(screen->progressHuds()->isShowing());
    env().fastForwardBy(1s);
  }
}

TEST_F(PXBaseViewControllerTest, OneOverlayIsReusedUntilCleared) {
  PXSampleBaseScreen* screen = pushSample();
  screen->hideProgressHud(0);  // none yet: nothing
  screen->showProgressHud("一");
  PXProgressOverlay* first = screen->progressHuds();
  screen->showProgressHud("二");
  EXPECT_EQ(screen->progressHuds(), first);
  EXPECT_EQ(first->labelText(), "  二  ");
  EXPECT_EQ(screen->baseView()->subviews().back().get(), first);

  screen->clearProgressHud();
  EXPECT_EQ(screen->progressHuds(), nullptr);
  screen->hideProgressHud(0);
  screen->clearProgressHud();
  env().runUntilIdle();
  screen->showProgressHud();
  EXPECT_NE(screen->progressHuds(), nullptr);
  EXPECT_TRUE(screen->progressHuds()->isShowing());
}

TEST_F(PXBaseViewControllerTest, LeavingWithADelayedHidePendingIsSafe) {
  pushSample();
  PXSampleBaseScreen* screen = pushSample();
  screen->showProgressHud();
  screen->hideProgressHud(1.5);
  screen->showDataErrorView();
  navigation().popViewController(true);
  env().fastForwardBy(3s);
  EXPECT_EQ(navigation().viewControllers().size(), 1u);
}

TEST_F(PXBaseViewControllerTest, ErrorPageReloadEndsInRetryHook) {
  auto unloaded = kit::ViewController::create<PXSampleBaseScreen>();
  unloaded->showDataErrorView();  // view not loaded: nothing
  EXPECT_EQ(unloaded->dataErrorView(), nullptr);

  PXSampleBaseScreen* screen = push(std::move(unloaded));
  screen->hideDataErrorView();  // no page yet: nothing
  screen->showDataErrorView();
  PXErrorImageView* page = screen->dataErrorView();
  ASSERT_NE(page, nullptr);
  EXPECT_EQ(page->superview(), screen->baseView());
  EXPECT_EQ(page->frame(), kit::Rect(0, 0, 320, 568));
  EXPECT_EQ(page->titleString(), "网络请求失败");
  EXPECT_EQ(page->contentString(), "请检查您的手机网络设置");
  EXPECT_FALSE(tap(screen->button));  // covered by the page

  ASSERT_TRUE(tap(page->button()));
  EXPECT_EQ(screen->retries, 1);
  EXPECT_EQ(screen->retrySender, nullptr);

  screen->hideDataErrorView();
  EXPECT_TRUE(page->isHidden());
  screen->showDataErrorView();
  EXPECT_EQ(screen->dataErrorView(), page);
  EXPECT_FALSE(page->isHidden());
}

TEST_F(PXBaseViewControllerTest, MemoryWarningDropsOnlyACoveredScreensViewAndKeepsItsContent) {
  PXSampleBaseScreen* screen = pushSample();
  screen->didReceiveMemoryWarning();  // visible: nothing
  EXPECT_TRUE(screen->isViewLoaded());
  EXPECT_EQ(screen->memoryWarnings, 0);

  screen->showDataErrorView();
  kit::View* base = screen->baseView();
  push(std::make_unique<PXOtherBaseScreen>());
  screen->didReceiveMemoryWarning();
  EXPECT_FALSE(screen->isViewLoaded());
  EXPECT_EQ(screen->naviImageView(), nullptr);
  EXPECT_EQ(screen->memoryWarnings, 1);

  navigation().popViewController(false);
  env().runUntilIdle();
  ASSERT_TRUE(screen->isViewLoaded());
  EXPECT_EQ(screen->baseView(), base);
  EXPECT_EQ(base->superview(), screen->view());
  EXPECT_EQ(base->frame(), kit::Rect(0, 64, 320, 504));
  ASSERT_NE(screen->naviImageView(), nullptr);
  EXPECT_EQ(screen->dataErrorView()->superview(), base);
}

TEST_F(PXBaseViewControllerTest, ReportsPageViewsByClassNameAndObservesFromCreation) {
  std::vector<std::string> lines;
  const int sink = kit::Log::addSink([&](kit::LogLevel, const std::string& line) {
    if (line.find("statistics: page") != std::string::npos) lines.push_back(line);
  });
  kit::StatisticsClient::sharedInstance().startWithAppId("test");

  auto created = kit::ViewController::create<PXSampleBaseScreen>();
  kit::NotificationCenter::defaultCenter().post(kSampleNotification);
  EXPECT_EQ(created->notified, 1);

  push(std::move(created));
  push(std::make_unique<PXOtherBaseScreen>());
  kit::Log::removeSink(sink);
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_NE(lines[0].find("page start PXSampleBaseScreen"), std::string::npos);
  EXPECT_NE(lines[1].find("page end PXSampleBaseScreen"), std::string::npos);
  EXPECT_NE(lines[2].find("page start PXOtherBaseScreen"), std::string::npos);
}

TEST_F(PXBaseViewControllerTest, TitleLabelFollowsTheTitleAndBackButtonPops) {
  pushSample();
  PXSampleBaseScreen* screen = pushSample();
  auto* label = dynamic_cast<kit::Label*>(screen->navigationItem().titleView());
  ASSERT_NE(label, nullptr);
  EXPECT_EQ(label->text(), "示例");
  screen->setTitle("一个更长的标题");
  EXPECT_EQ(label->text(), "一个更长的标题");
  EXPECT_EQ(label->frame().size(), label->sizeThatFits({0, 0}));

  ASSERT_TRUE(tap(screen->navigationItem().leftBarButtonItem()->customView()));
  env().fastForwardBy(1s);
  EXPECT_EQ(navigation().viewControllers().size(), 1u);
}

TEST_F(PXBaseViewControllerTest, BarSetUpPutsTheTitleAndTheChosenLeftButton) {
  using BarLeft = PXBaseViewController::BarLeft;
  struct Case {
    BarLeft left;
    const char* image;
    bool pops;
  };
  const Case kCases[] = {
      {BarLeft::kBack, "base_navi_back", true},
      {BarLeft::kClose, "menu_cancel_back", false},
      {BarLeft::kMenu, "menu_list", false},
  };
  pushSample();
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.image);
    int leftPresses = 0;
    PXBarSetUpScreen* screen = push(std::make_unique<PXBarSetUpScreen>(c.left, &leftPresses));
    auto* label = dynamic_cast<kit::Label*>(screen->navigationItem().titleView());
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->text(), "设置");
    EXPECT_EQ(screen->title(), "设置");
    auto* left = dynamic_cast<kit::Button*>(screen->navigationItem().leftBarButtonItem()->customView());
    ASSERT_NE(left, nullptr);
    EXPECT_TRUE(left->imageForState(kit::ControlState::kNormal).isSameObject(kit::Image::named(c.image)));

    ASSERT_TRUE(tap(left));
    env().fastForwardBy(1s);
    EXPECT_EQ(leftPresses, c.pops ? 0 : 1);
    EXPECT_EQ(navigation().viewControllers().size(), c.pops ? 1u : 2u);
    navigation().popToRootViewController(false);
    env().fastForwardBy(1s);
  }
}

TEST_F(PXBaseViewControllerTest, RightBarButtonReplacesTheOneBeforeAndReportsTaps) {
  int leftPresses = 0;
  PXBarSetUpScreen* screen =
      push(std::make_unique<PXBarSetUpScreen>(PXBaseViewController::BarLeft::kBack, &leftPresses));
  screen->setRightBarShareButton();
  auto* share = dynamic_cast<PXNavigationBarButton*>(screen->navigationItem().rightBarButtonItem()->customView());
  ASSERT_NE(share, nullptr);
  const kit::Image picture = kit::Image::named(PXBaseViewController::kShareImage);
  EXPECT_TRUE(share->button()->imageForState(kit::ControlState::kNormal).isSameObject(picture));
  EXPECT_TRUE(share->button()->imageForState(kit::ControlState::kHighlighted).isSameObject(picture));
  ASSERT_TRUE(tap(share));
  EXPECT_EQ(screen->rightPresses, 1);

  // The text button: white system 14 in 60 x 28 (the bar wrapper makes it 40
  // high to be easy to hit), dimmer when pressed or disabled.
  kit::Button* text = screen->setRightBarTextButton("完成");
  auto* wrapper = dynamic_cast<PXNavigationBarButton*>(screen->navigationItem().rightBarButtonItem()->customView());
  ASSERT_NE(wrapper, nullptr);
  EXPECT_EQ(text->superview(), wrapper);
  EXPECT_EQ(text->frame().size(), (kit::Size{60, 40}));
  EXPECT_EQ(text->titleForState(kit::ControlState::kNormal), "完成");
  EXPECT_EQ(text->titleLabel()->font().pointSize(), 14);
  EXPECT_EQ(text->titleColorForState(kit::ControlState::kNormal), kit::Color::white());
  EXPECT_EQ(text->titleColorForState(kit::ControlState::kHighlighted), kit::Color::fromARGB(0x7FFFFFFF));
  EXPECT_EQ(text->titleColorForState(kit::ControlState::kDisabled), kit::Color::fromARGB(0x88FFFFFF));
  EXPECT_TRUE(text->isExclusiveTouch());
  // The title stays inside the wrapper, so it is not cut at the screen's edge.
  EXPECT_LE(text->frame().maxX(), wrapper->frame().width);

  ASSERT_TRUE(tap(wrapper));
  EXPECT_EQ(screen->rightPresses, 2);
  wrapper->setEnabled(false);
  tap(wrapper);
  EXPECT_EQ(screen->rightPresses, 2);
  EXPECT_EQ(text->currentTitleColor(), kit::Color::fromARGB(0x88FFFFFF));
}

TEST_F(PXBaseViewControllerTest, SwipeBackNeedsAScreenToGoBackTo) {
  pushSample();
  EXPECT_FALSE(navigation().swipeBack());
  push(std::make_unique<PXOtherBaseScreen>());
  EXPECT_TRUE(navigation().swipeBack());
  env().fastForwardBy(1s);
  EXPECT_EQ(navigation().viewControllers().size(), 1u);
}

TEST_F(PXBaseViewControllerTest, BorderAddsOnlyTheStripsWithAWidth) {
  kit::View view(kit::Rect{0, 0, 100, 50});
  PXBaseViewController::addBorder(view, kit::Color::red(), 0, 1, 0, 0);
  ASSERT_EQ(view.layer()->sublayers().size(), 1u);
  EXPECT_EQ(view.layer()->sublayers()[0]->frame(), kit::Rect(99, 0, 1, 50));
  PXBaseViewController::addBorder(view, kit::Color::red(), 2, 0, 3, 4);
  ASSERT_EQ(view.layer()->sublayers().size(), 4u);  // top, bottom, left added after the first
  EXPECT_EQ(view.layer()->sublayers()[1]->frame(), kit::Rect(0, 0, 100, 2));
  EXPECT_EQ(view.layer()->sublayers()[2]->frame(), kit::Rect(0, 47, 100, 3));
  EXPECT_EQ(view.layer()->sublayers()[3]->frame(), kit::Rect(0, 0, 4, 50));
}

}  // namespace
