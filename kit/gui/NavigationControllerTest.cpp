#include "kit/gui/NavigationController.h"

#include <gtest/gtest.h>

#include <future>

#include "kit/base/MainQueue.h"
#include "kit/base/Timer.h"
#include "kit/base/WeakPtr.h"
#include "kit/base/WorkerQueue.h"
#include "kit/net/HttpClient.h"
#include "kit/gui/Application.h"
#include "kit/gui/Button.h"
#include "kit/gui/Window.h"
#include "kit/testing/EventInjector.h"
#include "kit/testing/TestEnvironment.h"
#include "testsupport/PXFakeAppServer.h"

namespace kit {
namespace {

using Log = std::vector<std::string>;

class Screen : public ViewController {
 public:
  Screen(std::string name, Log* log) : name_(std::move(name)), log_(log) {}
  ~Screen() override { log_->push_back(name_ + ":destroyed"); }

  void viewDidLoad() override { log_->push_back(name_ + ":load"); }
  void viewWillAppear(bool) override { log_->push_back(name_ + ":willAppear"); }
  void viewDidAppear(bool) override { log_->push_back(name_ + ":didAppear"); }
  void viewWillDisappear(bool) override { log_->push_back(name_ + ":willDisappear"); }
  void viewDidDisappear(bool) override { log_->push_back(name_ + ":didDisappear"); }

 protected:
  void didCreate() override { log_->push_back(name_ + ":created " + className()); }

  std::string name_;
  Log* log_;
};

class NavigationControllerTest : public ::testing::Test {
 protected:
  NavigationController* showStack() {
    auto nav = ViewController::create<NavigationController>(ViewController::create<Screen>("A", &log_));
    NavigationController* raw = window_.setRootViewController(std::move(nav));
    window_.makeKeyAndVisible();
    return raw;
  }

  testing::TestEnvironment env_;
  Log log_;
  Window window_;
};

TEST_F(NavigationControllerTest, TwoPhaseCreationRunsTheHookOnTheCompleteObject) {
  auto screen = ViewController::create<Screen>("A", &log_);
  EXPECT_EQ(log_, (Log{"A:created kit::(anonymous namespace)::Screen"}));
}

TEST_F(NavigationControllerTest, PushAndPopCallTheLifeCycleInOrder) {
  NavigationController* nav = showStack();
  EXPECT_EQ(log_, (Log{"A:created kit::(anonymous namespace)::Screen", "A:load", "A:willAppear", "A:didAppear"}));
  log_.clear();

  nav->pushViewController(ViewController::create<Screen>("B", &log_), true);
  EXPECT_EQ(nav->topViewController()->view()->superview()->name(), "navigationContent");
  // The transition takes its time on the virtual clock.
  EXPECT_EQ(log_, (Log{"B:created kit::(anonymous namespace)::Screen", "B:load", "A:willDisappear", "B:willAppear"}));
  env_.fastForwardBy(kit::seconds(0.35));
  EXPECT_EQ(log_.back(), "B:didAppear");
  EXPECT_EQ(log_[log_.size() - 2], "A:didDisappear");
  log_.clear();

  ViewController* popped = nav->popViewController(false);
  ASSERT_NE(popped, nullptr);
  EXPECT_EQ(log_, (Log{"B:willDisappear", "A:willAppear", "B:didDisappear", "A:didAppear"}));
  EXPECT_EQ(nav->viewControllers().size(), 1u);
  // Destroyed after the current task, not inside pop.
  env_.runUntilIdle();
  EXPECT_EQ(log_.back(), "B:destroyed");
  EXPECT_EQ(nav->popViewController(true), nullptr);  // the root stays
}

TEST_F(NavigationControllerTest, AButtonThatPopsItsOwnScreenReturnsSafely) {
  NavigationController* nav = showStack();
  auto* b = nav->pushViewController(ViewController::create<Screen>("B", &log_), false);
  auto* back = b->view()->addSubview(std::make_unique<Button>(Rect{0, 100, 100, 40}));
  int afterPop = 0;
  back->addAction(ControlEvent::kTouchUpInside, [nav, &afterPop](Control& sender) {
    nav->popViewController(false);
    // Still alive here: the screen goes after this handler.
    afterPop = sender.tag() + 1;
  });
  EXPECT_TRUE(testing::tap(back));
  EXPECT_EQ(afterPop, 1);
  env_.runUntilIdle();
  EXPECT_EQ(log_.back(), "B:destroyed");
}

// A quick second tap on "back" lands while the bar slides: it must not press
// the button the screen below has at the same place.
TEST_F(NavigationControllerTest, TheBarTakesNoTouchWhileItSlides) {
  NavigationController* nav = showStack();
  int menuPresses = 0;
  auto menu = std::make_unique<Button>(Rect{0, 0, 44, 44});
  menu->addAction(ControlEvent::kTouchUpInside, [&menuPresses](Control&) { ++menuPresses; });
  nav->topViewController()->navigationItem().setLeftBarButtonItem(std::make_unique<BarButtonItem>(std::move(menu)));
  auto* b = nav->pushViewController(ViewController::create<Screen>("B", &log_), false);
  auto back = std::make_unique<Button>(Rect{0, 0, 44, 44});
  Button* backButton = back.get();
  back->addAction(ControlEvent::kTouchUpInside, [nav](Control&) { nav->popViewController(true); });
  b->navigationItem().setLeftBarButtonItem(std::make_unique<BarButtonItem>(std::move(back)));
  window_.layoutIfNeeded();

  const Point at = testing::screenCenterOf(*backButton);
  ASSERT_TRUE(testing::tap(backButton));
  ASSERT_TRUE(nav->isTransitioning());
  for (int i = 0; i < 2; ++i) {  // the second tap of a double tap, and one just before the bar stops
    Application::shared().sendTouch(TouchPhase::kBegan, at);
    Application::shared().sendTouch(TouchPhase::kEnded, at);
    env_.fastForwardBy(std::chrono::milliseconds(300));
  }
  EXPECT_FALSE(nav->isTransitioning());
  EXPECT_EQ(nav->viewControllers().size(), 1u);
  EXPECT_EQ(menuPresses, 0);

  // Once still, the bar's button works.
  Application::shared().sendTouch(TouchPhase::kBegan, at);
  Application::shared().sendTouch(TouchPhase::kEnded, at);
  EXPECT_EQ(menuPresses, 1);
}

TEST_F(NavigationControllerTest, SwipeBackOnlyWhenTheGestureAgrees) {
  NavigationController* nav = showStack();
  testing::swipeFromLeftEdge();
  EXPECT_EQ(nav->viewControllers().size(), 1u);
  nav->pushViewController(ViewController::create<Screen>("B", &log_), false);
  nav->interactivePopGestureRecognizer()->shouldBegin = [](GestureRecognizer&) { return false; };
  testing::swipeFromLeftEdge();
  EXPECT_EQ(nav->viewControllers().size(), 2u);
  nav->interactivePopGestureRecognizer()->shouldBegin = [nav](GestureRecognizer&) {
    return nav->viewControllers().size() > 1;
  };
  testing::swipeFromLeftEdge();
  env_.fastForwardBy(kit::seconds(1));
  EXPECT_EQ(nav->viewControllers().size(), 1u);
}

// The edge pan is a sideways gesture: only a mostly rightward drag from the
// edge that ends going right pops; any other drag there stays with the screen.
TEST_F(NavigationControllerTest, OnlyARightwardDragFromTheEdgeGoesBack) {
  struct Case {
    const char* name;
    std::vector<Point> moves;  // from (10, 300)
    bool pops;
  };
  const Case kCases[] = {
      {"rightward", {{40, 0}, {120, 4}}, true},
      {"down", {{0, 40}, {0, 120}}, false},
      {"up", {{0, -40}, {0, -120}}, false},
      {"diagonal", {{40, 40}, {100, 100}}, false},
      {"right, then back to the edge", {{60, 0}, {120, 0}, {5, 0}}, false},
      {"right, then turning back", {{60, 0}, {120, 0}, {90, 0}}, false},
  };
  NavigationController* nav = showStack();
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    nav->pushViewController(ViewController::create<Screen>("B", &log_), false);
    const Point start{10, 300};
    Application::shared().sendTouch(TouchPhase::kBegan, start);
    for (Point move : c.moves) Application::shared().sendTouch(TouchPhase::kMoved, start + move);
    Application::shared().sendTouch(TouchPhase::kEnded, start + c.moves.back());
    env_.fastForwardBy(kit::seconds(1));
    EXPECT_EQ(nav->viewControllers().size(), c.pops ? 1u : 2u);
    nav->popToRootViewController(false);
    env_.runUntilIdle();
  }
}

TEST_F(NavigationControllerTest, PopToAScreenAndReplaceTheRoot) {
  NavigationController* nav = showStack();
  auto* a = nav->topViewController();
  nav->pushViewController(ViewController::create<Screen>("B", &log_), false);
  nav->pushViewController(ViewController::create<Screen>("C", &log_), false);
  const std::vector<ViewController*> popped = nav->popToViewController(a, false);
  EXPECT_EQ(popped.size(), 2u);
  EXPECT_EQ(nav->topViewController(), a);
  log_.clear();
  window_.setRootViewController(ViewController::create<Screen>("D", &log_));
  env_.runUntilIdle();
  EXPECT_EQ(log_.front(), "D:created kit::(anonymous namespace)::Screen");
  EXPECT_NE(std::find(log_.begin(), log_.end(), "A:willDisappear"), log_.end());
  EXPECT_NE(std::find(log_.begin(), log_.end(), "D:didAppear"), log_.end());
  EXPECT_NE(std::find(log_.begin(), log_.end(), "A:destroyed"), log_.end());
}

TEST_F(NavigationControllerTest, PresentAndDismissWithCompletion) {
  NavigationController* nav = showStack();
  log_.clear();
  bool presented = false;
  nav->presentViewController(ViewController::create<Screen>("M", &log_), true, [&] { presented = true; });
  EXPECT_FALSE(presented);
  env_.fastForwardBy(kit::seconds(0.3));
  EXPECT_TRUE(presented);
  EXPECT_NE(std::find(log_.begin(), log_.end(), "M:didAppear"), log_.end());
  EXPECT_NE(std::find(log_.begin(), log_.end(), "A:didDisappear"), log_.end());
  log_.clear();
  bool dismissed = false;
  nav->presentedViewController()->dismissViewController(false, [&] { dismissed = true; });
  EXPECT_TRUE(dismissed);
  EXPECT_EQ(nav->presentedViewController(), nullptr);
  env_.runUntilIdle();
  EXPECT_NE(std::find(log_.begin(), log_.end(), "A:didAppear"), log_.end());
  EXPECT_EQ(log_.back(), "M:destroyed");
}

// A screen of the stack presents a sheet; a screen is pushed over it while
// the sheet is up. The sheet's dismissal shows the pushed screen, so the
// presenter, which the stack no longer shows, hears nothing; it appears
// again only when the pushed screen is popped.
TEST_F(NavigationControllerTest, APresenterCoveredByAPushedScreenDoesNotAppearWhenItsSheetGoes) {
  NavigationController* nav = showStack();
  auto* presenter = nav->topViewController();
  presenter->presentViewController(ViewController::create<Screen>("M", &log_), false);
  nav->pushViewController(ViewController::create<Screen>("B", &log_), false);
  log_.clear();

  presenter->dismissViewController(false);
  env_.runUntilIdle();
  EXPECT_EQ(log_, (Log{"M:willDisappear", "M:didDisappear", "M:destroyed"}));
  EXPECT_FALSE(presenter->isVisible());
  log_.clear();

  nav->popViewController(false);
  EXPECT_EQ(log_, (Log{"B:willDisappear", "A:willAppear", "B:didDisappear", "A:didAppear"}));
  EXPECT_TRUE(presenter->isVisible());
  env_.runUntilIdle();
}

TEST_F(NavigationControllerTest, TheRootOfAPresentedStackDismissesTheWholeStack) {
  NavigationController* nav = showStack();
  auto* modal = nav->presentViewController(
      ViewController::create<NavigationController>(ViewController::create<Screen>("R", &log_)), false);
  auto* root = modal->topViewController();
  root->navigationController()->pushViewController(ViewController::create<Screen>("S", &log_), false);
  // Every screen of the presented stack answers the stack's presenter.
  EXPECT_EQ(modal->presentingViewController(), nav);
  EXPECT_EQ(modal->topViewController()->presentingViewController(), nav);
  EXPECT_EQ(nav->presentingViewController(), nullptr);
  log_.clear();
  bool dismissed = false;
  modal->topViewController()->dismissViewController(false, [&] { dismissed = true; });
  EXPECT_TRUE(dismissed);
  EXPECT_EQ(nav->presentedViewController(), nullptr);
  env_.runUntilIdle();
  EXPECT_NE(std::find(log_.begin(), log_.end(), "R:destroyed"), log_.end());
  EXPECT_NE(std::find(log_.begin(), log_.end(), "S:destroyed"), log_.end());
  EXPECT_NE(std::find(log_.begin(), log_.end(), "A:didAppear"), log_.end());
}

// Logs which screen the stack says it is about to show.
class ShowLoggingStack : public NavigationController {
 public:
  ShowLoggingStack(std::unique_ptr<ViewController> root, Log* log) : NavigationController(std::move(root)), log_(log) {}

 protected:
  void willShowViewController(ViewController& controller, bool animated) override {
    log_->push_back("willShow " + std::string(controller.title()) + (animated ? " animated" : ""));
  }

 private:
  Log* log_;
};

TEST_F(NavigationControllerTest, TellsWhichScreenItIsAboutToShow) {
  auto root = ViewController::create<Screen>("A", &log_);
  root->setTitle("A");
  auto* nav = window_.setRootViewController(ViewController::create<ShowLoggingStack>(std::move(root), &log_));
  window_.makeKeyAndVisible();
  env_.runUntilIdle();
  auto pushed = ViewController::create<Screen>("B", &log_);
  pushed->setTitle("B");
  nav->pushViewController(std::move(pushed), true);
  env_.fastForwardBy(kit::seconds(1));
  nav->popViewController(false);
  env_.runUntilIdle();
  Log shows;
  for (const std::string& line : log_) {
    if (line.starts_with("willShow")) shows.push_back(line);
  }
  EXPECT_EQ(shows, (Log{"willShow A", "willShow B animated", "willShow A"}));
}

// A screen that starts a timer, a delayed post, background work whose result
// comes back to the main loop, and a request to `url`.
class BusyScreen : public Screen {
 public:
  BusyScreen(Log* log, int* callbacks, std::string url, std::shared_future<void> workMayFinish)
      : Screen("busy", log), callbacks_(callbacks), url_(std::move(url)), workMayFinish_(std::move(workMayFinish)) {}
  void viewDidLoad() override {
    // Safe: the timer is a member of this screen.
    timer_.start(kit::seconds(1), [this] { ++*callbacks_; });
    MainQueue::postDelayed(kit::seconds(2), weakFactory_.bind(&BusyScreen::count));
    auto reply = bindToMainQueue(weakFactory_.weakPtr(), &BusyScreen::count);
    WorkerQueue::post([reply, gate = workMayFinish_] {
      gate.wait();
      reply();
    });
    // Safe: the transfer is a member; destroying it cancels it.
    request_ = HttpClient::current().start({.url = url_}, {.onFinish = [this](HttpResponse) { count(); }});
  }
  void count() { ++*callbacks_; }

 private:
  int* callbacks_;
  std::string url_;
  std::shared_future<void> workMayFinish_;
  RepeatingTimer timer_;
  std::unique_ptr<HttpTransfer> request_;
  WeakPtrFactory<BusyScreen> weakFactory_{this};  // Last member.
};

TEST_F(NavigationControllerTest, AScreenPoppedWithWorkPendingHearsNothing) {
  PXFakeAppServer server;
  server.stall("slow");
  NavigationController* nav = showStack();
  int callbacks = 0;
  std::promise<void> finishWork;
  nav->pushViewController(
      std::make_unique<BusyScreen>(&log_, &callbacks, server.baseUrl() + "slow", finishWork.get_future().share()),
      false);
  ASSERT_TRUE(env_.runUntil([&] { return server.requestCount("slow") == 1; }));
  nav->popViewController(false);
  env_.runUntilIdle();
  EXPECT_EQ(log_.back(), "busy:destroyed");
  // Let the server answer, the background work land and time pass: nothing
  // reaches the dead screen.
  server.release("slow");
  finishWork.set_value();
  env_.runUntil([] { return false; }, std::chrono::milliseconds(100));
  env_.fastForwardBy(kit::seconds(5));
  EXPECT_EQ(callbacks, 0);
}

TEST_F(NavigationControllerTest, AlertLevelWindowsCoverTheApplication) {
  showStack();
  auto* button = window_.rootViewController()->view()->addSubview(std::make_unique<Button>(Rect{10, 200, 100, 40}));
  int taps = 0;
  button->addAction(ControlEvent::kTouchUpInside, [&](Control&) { ++taps; });

  Window alert;
  alert.setWindowLevel(Window::kLevelAlert + 1);
  auto* ok = alert.addSubview(std::make_unique<Button>(Rect{100, 300, 100, 40}));
  int okTaps = 0;
  ok->addAction(ControlEvent::kTouchUpInside, [&](Control&) { ++okTaps; });
  Window tips;
  tips.setWindowLevel(Window::kLevelAlert + 2);
  tips.setHidden(false);
  alert.setHidden(false);  // shown later, but lower in level

  const std::vector<Window*> order = Application::shared().windows();
  ASSERT_EQ(order.size(), 3u);
  EXPECT_EQ(order[0], &window_);
  EXPECT_EQ(order[1], &alert);
  EXPECT_EQ(order[2], &tips);

  EXPECT_FALSE(testing::tap(ok));  // the tips window is on top
  tips.setHidden(true);
  EXPECT_TRUE(testing::tap(ok));
  EXPECT_FALSE(testing::tap(button));  // a tap beside the box stays in the alert window
  EXPECT_EQ(okTaps, 1);
  EXPECT_EQ(taps, 0);
}

}  // namespace
}  // namespace kit
