#include "ui/guide/PXLaunchGuideRootController.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "core/launch/PXFastLaunchService.h"
#include "core/launch/PXScreenRegistry.h"
#include "core/storage/PXLiteStorage.h"
#include "kit/gui/Screen.h"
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

  CountingGuideDelegate delegate_;
};

TEST_F(PXLaunchGuideRootControllerTest, SwipesThroughFourPagesWithoutWrapping) {
  PXLaunchGuideRootController* guide = showGuide();
  EXPECT_EQ(key(guide), "0");
  EXPECT_EQ(guide->currentPage()->titleLabel()->text(), "便捷挪车 简简单单");
  guide->swipe(100);  // back from the first page: nothing
  EXPECT_EQ(key(guide), "0");
  for (int i = 0; i < 5; ++i) guide->swipe(-100);
  EXPECT_EQ(key(guide), "3");
  EXPECT_EQ(guide->currentPage()->subTitleLabel()->text(), "为您的财产加一道安全锁");
  EXPECT_EQ(guide->pageControl()->currentPage(), 3);
  EXPECT_EQ(guide->view()->backgroundColor(), kit::Color::fromARGB(0xFF4DD67D));
  guide->swipe(100);  // reaching page 2 from page 3 keeps the last page's colour
  EXPECT_EQ(key(guide), "2");
  EXPECT_EQ(guide->view()->backgroundColor(), kit::Color::fromARGB(0xFF4DD67D));
  guide->swipe(10);  // a cancelled swipe still sets the page control
  EXPECT_EQ(guide->pageControl()->currentPage(), 2);
  guide->swipe(100);
  guide->swipe(100);
  EXPECT_EQ(guide->view()->backgroundColor(), kit::Color::fromARGB(0xFF39ACB0));
}

TEST_F(PXLaunchGuideRootControllerTest, EndButtonFadesInOnTheLastPageAndTellsTheDelegate) {
  PXLaunchGuideRootController* guide = showGuide();
  EXPECT_TRUE(guide->currentPage()->bottomButton()->isHidden());
  for (int i = 0; i < 3; ++i) guide->swipe(-100);
  PXLaunchGuidePageController* last = guide->currentPage();
  EXPECT_FALSE(last->bottomButton()->isHidden());
  EXPECT_EQ(last->bottomButtonBottomMargin(), 140 + 50);  // 568 points high: rests at 140, rises 50
  env().fastForwardBy(std::chrono::seconds(1));
  EXPECT_FLOAT_EQ(last->bottomButton()->alpha(), 1);
  ASSERT_TRUE(tap(last->bottomButton()));
  EXPECT_EQ(delegate_.completions, 1);

  // Leaving and coming back fades it in again.
  guide->swipe(100);
  guide->swipe(-100);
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
  for (int i = 0; i < 3; ++i) shown->swipe(-100);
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
  for (int i = 0; i < 3; ++i) guide->swipe(-100);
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
  for (int i = 0; i < 3; ++i) guide->swipe(-100);
  env().fastForwardBy(std::chrono::seconds(1));
  kit::Button* button = guide->currentPage()->bottomButton();
  const kit::Rect area = button->convertRectToView(button->bounds(), nullptr);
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

TEST_F(PXLaunchGuideRootControllerTest, FirstPageLooksLikeTheGolden) {
  showGuide();
  env().fastForwardBy(std::chrono::seconds(1));
  const kit::testing::GoldenResult result = kit::testing::matchesGolden(screenshot(), "ui/guide_first_page");
  EXPECT_TRUE(result) << result.message;
}

}  // namespace
