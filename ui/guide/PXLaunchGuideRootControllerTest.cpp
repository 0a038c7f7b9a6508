#include "ui/guide/PXLaunchGuideRootController.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "core/launch/PXFastLaunchService.h"
#include "core/launch/PXScreenRegistry.h"
#include "core/storage/PXLiteStorage.h"
#include "kit/gui/Application.h"
#include "kit/gui/Screen.h"
#include "kit/gui/Touch.h"
#include "kit/testing/EventInjector.h"
#include "kit/testing/GoldenImage.h"
#include "testsupport/screen/PXScreenTest.h"
#include "ui/PXInterfaceKit.h"
#include "ui/base/PXViewControllerScreen.h"
#include "ui/guide/PXLaunchGuidePageController.h"

namespace {

class CountingGuideDelegate : public PXLaunchGuideViewDelegate {
 public:
  void loadingGuideViewComplete() override { ++completions; }
  int completions = 0;
  kit::WeakPtrFactory<CountingGuideDelegate> weakFactory{this};
};

class PXLaunchGuideRootControllerTest : public PXScreenTest {
 protected:
  PXLaunchGuideRootController* showGuide() {
    auto guide = kit::ViewController::create<PXLaunchGuideRootController>();
    guide->delegate = delegate_.weakFactory.weakPtr();
    return push(std::move(guide));
  }
  static std::string key(PXLaunchGuideRootController* guide) { return guide->currentPage()->dataObject; }
  // A finger drawn across the book through the window's touch dispatch; a
  // long drag without time is the same as a slow one (no measured speed).
  // With `seconds`, the five moves are spread over that much virtual time,
  // so that the finger has a speed when it lets go.
  void drag(PXLaunchGuideRootController* guide, double dx, double seconds = 0, double holdSeconds = 0) {
    if (seconds > 0) {
      const kit::Point start = kit::testing::screenCenterOf(*guide->view());
      kit::Application::shared().sendTouch(kit::TouchPhase::kBegan, start);
      kit::Point at = start;
      for (int i = 1; i <= 5; ++i) {
        env().fastForwardBy(kit::seconds(seconds / 5));
        at = {start.x + dx * i / 5, start.y};
        kit::Application::shared().sendTouch(kit::TouchPhase::kMoved, at);
      }
      if (holdSeconds > 0) env().fastForwardBy(kit::seconds(holdSeconds));
      kit::Application::shared().sendTouch(kit::TouchPhase::kEnded, at);
    } else {
      kit::testing::drag(guide->view(), {dx, 0});
    }
    env().fastForwardBy(std::chrono::seconds(1));  // the page slides to rest
  }
  static double windowX(kit::ViewController* page) {
    return page->view()->convertRectToView(page->view()->bounds(), nullptr).x;
  }

  CountingGuideDelegate delegate_;
};

TEST_F(PXLaunchGuideRootControllerTest, ThePagesFollowTheFingerAndSlideOnWhenLetGo) {
  PXLaunchGuideRootController* guide = showGuide();
  PXLaunchGuidePageController* first = guide->currentPage();
  kit::testing::drag(guide->view(), {-100, 0}, /*release=*/false);
  // Mid-drag the first page has moved with the finger and the second shows beside it.
  EXPECT_EQ(windowX(first), -100);
  auto* second = dynamic_cast<PXLaunchGuidePageController*>(
      kit::testing::findViewWithText(guide->view(), "驾照查分 明明白白")->superview()->viewController());
  ASSERT_NE(second, nullptr);
  EXPECT_EQ(windowX(second), 220);
  EXPECT_EQ(guide->pageControl()->currentPage(), 0);

  kit::testing::releaseTouch();
  env().fastForwardBy(std::chrono::seconds(1));
  EXPECT_EQ(key(guide), "1");
  EXPECT_EQ(windowX(guide->currentPage()), 0);
  EXPECT_EQ(guide->pageControl()->currentPage(), 1);
}

TEST_F(PXLaunchGuideRootControllerTest, AQuickFlickOrALongDragTurnsThePage) {
  struct Case {
    const char* name;
    double dx, seconds, hold;
    const char* page;
  };
  const Case kCases[] = {
      {"a short slow drag slides back", -40, 1, 0, "0"},
      {"a short quick flick turns", -40, 0.05, 0, "1"},
      {"a long slow drag turns", -120, 2, 0, "1"},
      {"a quick drag held still before letting go slides back", -40, 0.05, 0.3, "0"},
      {"a quick flick back from the first page does nothing", 40, 0.05, 0, "0"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    PXLaunchGuideRootController* guide = showGuide();
    drag(guide, c.dx, c.seconds, c.hold);
    EXPECT_EQ(key(guide), c.page);
    EXPECT_EQ(windowX(guide->currentPage()), 0);
    navigation().popViewController(false);
    env().runUntilIdle();
  }
}

TEST_F(PXLaunchGuideRootControllerTest, DragsThroughFourPagesWithoutWrapping) {
  PXLaunchGuideRootController* guide = showGuide();
  EXPECT_EQ(key(guide), "0");
  EXPECT_EQ(guide->currentPage()->titleLabel()->text(), "便捷挪车 简简单单");
  drag(guide, 200);  // back from the first page: nothing
  EXPECT_EQ(key(guide), "0");
  for (int i = 0; i < 2; ++i) drag(guide, -200);
  EXPECT_EQ(key(guide), "2");
  const kit::Color thirdPageBand = guide->view()->backgroundColor();
  EXPECT_EQ(thirdPageBand, kit::Color::fromARGB(0xFF39ACB0));
  for (int i = 0; i < 3; ++i) drag(guide, -200);
  EXPECT_EQ(key(guide), "3");
  EXPECT_EQ(guide->currentPage()->subTitleLabel()->text(), "为您的财产加一道安全锁");
  EXPECT_EQ(guide->pageControl()->currentPage(), 3);
  EXPECT_EQ(guide->view()->backgroundColor(), kit::Color::fromARGB(0xFF4DD67D));
  drag(guide, 200);  // back from the last page: the page has the band it had going forward
  EXPECT_EQ(key(guide), "2");
  EXPECT_EQ(guide->view()->backgroundColor(), thirdPageBand);
  guide->pageControl()->setCurrentPage(0);
  drag(guide, 30);  // a drag that slides back still sets the page control
  EXPECT_EQ(key(guide), "2");
  EXPECT_EQ(guide->pageControl()->currentPage(), 2);
  drag(guide, 200);
  drag(guide, 200);
  EXPECT_EQ(guide->view()->backgroundColor(), kit::Color::fromARGB(0xFF39ACB0));
  // Only the page on show is kept.
  EXPECT_EQ(guide->childViewControllers().size(), 2u);  // the book and its page
}

// A quick reader drags again while the last page still slides to rest: each
// drag turns its page all the same.
TEST_F(PXLaunchGuideRootControllerTest, DragsThatComeBeforeThePageRestsEachTurnIt) {
  PXLaunchGuideRootController* guide = showGuide();
  for (int i = 0; i < 3; ++i) {
    kit::testing::drag(guide->view(), {-200, 0});
    env().fastForwardBy(std::chrono::milliseconds(50));
  }
  env().fastForwardBy(std::chrono::seconds(1));
  EXPECT_EQ(key(guide), "3");
  EXPECT_EQ(guide->pageControl()->currentPage(), 3);
}

TEST_F(PXLaunchGuideRootControllerTest, EndButtonFadesInOnTheLastPageAndTellsTheDelegate) {
  PXLaunchGuideRootController* guide = showGuide();
  EXPECT_TRUE(guide->currentPage()->bottomButton()->isHidden());
  for (int i = 0; i < 3; ++i) drag(guide, -200);
  PXLaunchGuidePageController* last = guide->currentPage();
  EXPECT_FALSE(last->bottomButton()->isHidden());
  EXPECT_EQ(last->bottomButtonBottomMargin(), 140 + 50);  // 568 points high: rests at 140, rises 50
  EXPECT_FLOAT_EQ(last->bottomButton()->alpha(), 1);
  ASSERT_TRUE(tap(last->bottomButton()));
  EXPECT_EQ(delegate_.completions, 1);

  // Covered, the same page hides its button; shown again, it fades in again.
  push(std::make_unique<kit::ViewController>());
  EXPECT_FLOAT_EQ(last->bottomButton()->alpha(), 0);
  EXPECT_EQ(last->bottomButtonBottomMargin(), 140);
  navigation().popViewController(false);
  env().fastForwardBy(std::chrono::seconds(1));
  EXPECT_EQ(guide->currentPage(), last);
  EXPECT_EQ(last->bottomButtonBottomMargin(), 190);
  EXPECT_FLOAT_EQ(last->bottomButton()->alpha(), 1);

  // Leaving the last page by dragging hides it on the page that slides away.
  drag(guide, 200);
  EXPECT_EQ(key(guide), "2");
  drag(guide, -200);
  EXPECT_EQ(guide->currentPage()->bottomButtonBottomMargin(), 190);
}

TEST_F(PXLaunchGuideRootControllerTest, RestingMarginByScreenHeight) {
  struct Case {
    double width, height, resting;
  };
  for (const Case& c : {Case{320, 480, 70}, Case{320, 568, 140}, Case{375, 667, 180}, Case{414, 736, 180},
                        Case{768, 1024, 0}}) {
    kit::Screen::main().configure({c.width, c.height}, 2);
    PXLaunchGuidePageController page;
    page.initUI();
    EXPECT_EQ(page.restingBottomMargin(), c.resting) << c.height;
  }
  kit::Screen::main().configure({320, 568}, 2);
}

TEST_F(PXLaunchGuideRootControllerTest, WithoutDelegateTheEndButtonDoesNothing) {
  auto guide = kit::ViewController::create<PXLaunchGuideRootController>();
  PXLaunchGuideRootController* shown = push(std::move(guide));
  for (int i = 0; i < 3; ++i) {
    kit::testing::drag(shown->view(), {-200, 0});
    env().fastForwardBy(std::chrono::seconds(1));
  }
  EXPECT_TRUE(tap(shown->currentPage()->bottomButton()));  // reaches the button, tells no one
}

TEST_F(PXLaunchGuideRootControllerTest, FirstLaunchShowsTheGuideThenSignIn) {
  PXInterfaceKit::registerScreens();
  PXWindow window;
  PXFastLaunchService& launch = PXFastLaunchService::sharedInstance();
  launch.setWindow(&window);
  launch.launchStartPageVC();
  ASSERT_EQ(window.rootViewController()->describe(), "PXLaunchGuideRootController");
  auto* screen = dynamic_cast<PXViewControllerScreen*>(window.rootViewController());
  ASSERT_NE(screen, nullptr);
  auto* guide = dynamic_cast<PXLaunchGuideRootController*>(screen->controller());
  guide->view();
  for (int i = 0; i < 3; ++i) {
    kit::testing::drag(guide->view(), {-200, 0});
    env().fastForwardBy(std::chrono::seconds(1));
  }
  guide->currentPage()->bottomButton()->sendActionsForControlEvents(kit::ControlEvent::kTouchUpInside);
  env().runUntilIdle();
  EXPECT_EQ(window.rootViewController()->describe(), "PXNavigationController > PXLoginViewController");
}

}  // namespace

namespace {

// Relative luminance of an sRGB colour (0xRRGGBB), as contrast is measured.
double luminance(uint32_t rgb) {
  const auto linear = [](uint32_t channel) {
    const double c = channel / 255.0;
    return c <= 0.03928 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
  };
  return 0.2126 * linear((rgb >> 16) & 0xFF) + 0.7152 * linear((rgb >> 8) & 0xFF) + 0.0722 * linear(rgb & 0xFF);
}

// The white end button reads over whatever part of the last page's picture
// lies behind it: a contrast of 3:1 at the least, as for large text.
TEST_F(PXLaunchGuideRootControllerTest, TheEndButtonStandsOutFromThePictureBehindIt) {
  PXLaunchGuideRootController* guide = showGuide();
  for (int i = 0; i < 3; ++i) drag(guide, -200);
  kit::Button* button = guide->currentPage()->bottomButton();
  // With a margin around it, so that it does not sit on the picture's circle.
  const kit::Rect area = button->convertRectToView(button->bounds(), nullptr).insetBy(-8, -8);
  button->setHidden(true);
  const kit::Image behind = screenshot();
  double lightest = 0;
  // Nothing of the picture's drawing lies under the button: only its plain ground.
  const uint32_t ground = behind.bitmap()->straightPixel(static_cast<int>(area.x), static_cast<int>(area.y));
  int drawnUnder = 0;
  for (int y = static_cast<int>(area.y); y < static_cast<int>(area.y + area.height); ++y) {
    for (int x = static_cast<int>(area.x); x < static_cast<int>(area.x + area.width); ++x) {
      const uint32_t pixel = behind.bitmap()->straightPixel(x, y);
      lightest = std::max(lightest, luminance(pixel & 0xFFFFFF));
      if (pixel != ground) ++drawnUnder;
    }
  }
  EXPECT_GE((1.0 + 0.05) / (lightest + 0.05), 3.0);
  EXPECT_EQ(drawnUnder, 0);
}

// The dots read on every page's card: the current dot against the card
// beside the dots at 3:1 at the least.
TEST_F(PXLaunchGuideRootControllerTest, ThePageDotsStandOutFromEveryCard) {
  PXLaunchGuideRootController* guide = showGuide();
  for (int page = 0; page < 4; ++page) {
    SCOPED_TRACE(page);
    if (page > 0) drag(guide, -200);
    kit::PageControl* dots = guide->pageControl();
    const kit::Rect area = dots->convertRectToView(dots->bounds(), nullptr);
    const kit::Size needed = dots->sizeForNumberOfPages(4);
    // The current dot is the page's own, counted from the left.
    const double dotX = area.midX() - needed.width / 2 + 16 * page + 3.5;
    const kit::Image shot = screenshot();
    const uint32_t dot = shot.bitmap()->straightPixel(static_cast<int>(dotX), static_cast<int>(area.midY()));
    const uint32_t card = shot.bitmap()->straightPixel(static_cast<int>(area.x + 10), static_cast<int>(area.midY()));
    const double a = luminance(dot & 0xFFFFFF), b = luminance(card & 0xFFFFFF);
    EXPECT_GE((std::max(a, b) + 0.05) / (std::min(a, b) + 0.05), 3.0) << std::hex << dot << " on " << card;
  }
}

TEST_F(PXLaunchGuideRootControllerTest, FirstPageLooksLikeTheGolden) {
  showGuide();
  env().fastForwardBy(std::chrono::seconds(1));
  const kit::testing::GoldenResult result = kit::testing::matchesGolden(screenshot(), "ui/guide_first_page");
  EXPECT_TRUE(result) << result.message;
}

}  // namespace
