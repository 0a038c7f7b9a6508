#include "ui/extras/NCBarButton.h"

#include <gtest/gtest.h>

#include "kit/gui/ImageLibrary.h"
#include "kit/gui/Label.h"
#include "kit/gui/Window.h"
#include "kit/testing/EventInjector.h"
#include "kit/testing/TestEnvironment.h"
#include "ui/extras/NCBarButtonPluginView.h"

namespace {

using kit::ControlState;

class NCBarButtonTest : public ::testing::Test {
 protected:
  NCBarButtonTest() { window_.makeKeyAndVisible(); }
  template <typename T>
  T* place(std::unique_ptr<T> button, kit::Rect frame = {10, 10, 80, 44}) {
    button->setFrame(frame);
    return window_.addSubview(std::move(button));
  }
  static kit::Image image(const char* name) { return kit::ImageLibrary::shared().named(name); }

  kit::testing::TestEnvironment env_;
  kit::Window window_{kit::Rect{0, 0, 320, 568}};
};

TEST_F(NCBarButtonTest, DefaultButtonHasBoldTitleAndWhiteAndBlueTitleColours) {
  NCBarButton button;
  EXPECT_EQ(button.titleLabel()->font().pointSize(), 14);
  EXPECT_TRUE(button.isExclusiveTouch());
  EXPECT_EQ(button.titleColorForState(ControlState::kNormal), kit::Color::white());
  EXPECT_EQ(button.titleColorForState(ControlState::kHighlighted), kit::Color::fromARGB(0xFF2D5A8F));

  auto titled = NCBarButton::create(std::string("开"), std::nullopt);
  EXPECT_EQ(titled->titleForState(ControlState::kNormal), "开");
  EXPECT_FALSE(titled->titleForState(ControlState::kHighlighted));
  EXPECT_EQ(titled->normalStateColor(), kit::Color::white());
  EXPECT_FALSE(titled->titleColorForState(ControlState::kNormal));  // stored only
}

TEST_F(NCBarButtonTest, StatusButtonCyclesThroughPairsOnTaps) {
  // Three texts are two statuses; the second has no highlighted title of its own.
  auto* button = place(NCBarButton::create(std::vector<std::string>{"a", "A", "b"}));
  auto titles = [&] {
    return std::make_pair(button->titleForState(ControlState::kNormal).value_or("-"),
                          button->titleForState(ControlState::kHighlighted).value_or("-"));
  };
  EXPECT_EQ(titles(), std::make_pair(std::string("a"), std::string("A")));
  ASSERT_TRUE(kit::testing::tap(button));
  EXPECT_EQ(titles(), std::make_pair(std::string("b"), std::string("A")));
  ASSERT_TRUE(kit::testing::tap(button));
  EXPECT_EQ(titles(), std::make_pair(std::string("a"), std::string("A")));

  // One status never shows its title; no array is a plain button.
  auto single = NCBarButton::create(std::vector<std::string>{"only"});
  EXPECT_FALSE(single->titleForState(ControlState::kNormal));
  auto plain = NCBarButton::create(std::optional<std::vector<std::string>>());
  EXPECT_FALSE(plain->hasActions(kit::ControlEvent::kTouchUpInside));
}

TEST_F(NCBarButtonTest, KeepPressedHoldsTheHighlightedLookUntilReset) {
  auto* button = place(std::make_unique<NCBarButton>());
  button->setNormalStateString("关注", "已关注");
  button->setNormalStateImage(image("guide_dot_normal"), image("guide_dot_indicator"));
  button->setNormalBackgroundImage(image("green_btn_bg"), image("guide_bg"));
  button->setKeepPressedBackgroundImage(image("white_btn_bg_selected"));
  button->setNormalTextColor(kit::Color::black(), kit::Color::red());
  button->setFrame({10, 10, 80, 44});
  button->setCounterLabelText("3");
  button->setSupportKeepPressed(true);
  button->setSupportKeepPressed(true);  // still one action

  ASSERT_TRUE(kit::testing::tap(button));
  EXPECT_TRUE(button->isKeepPressed());
  EXPECT_EQ(button->titleForState(ControlState::kNormal), "已关注");
  EXPECT_TRUE(button->imageForState(ControlState::kNormal).isSameObject(image("guide_dot_indicator")));
  EXPECT_TRUE(button->backgroundImageForState(ControlState::kNormal).isSameObject(image("white_btn_bg_selected")));
  EXPECT_EQ(button->titleColorForState(ControlState::kNormal), kit::Color::red());
  EXPECT_EQ(button->counterLabelView()->textLabel()->textColor(), kit::Color::red());

  button->setNormalStateString("x", std::nullopt);  // a held button ignores a second tap
  ASSERT_TRUE(kit::testing::tap(button));
  EXPECT_EQ(button->titleForState(ControlState::kNormal), "x");

  button->resetPressedState();
  EXPECT_FALSE(button->isKeepPressed());
  EXPECT_TRUE(button->imageForState(ControlState::kNormal).isSameObject(image("guide_dot_normal")));
  EXPECT_TRUE(button->backgroundImageForState(ControlState::kNormal).isSameObject(image("green_btn_bg")));
  EXPECT_EQ(button->titleColorForState(ControlState::kNormal), kit::Color::black());
  EXPECT_EQ(button->counterLabelView()->textLabel()->textColor(), kit::Color::fromARGB(0xFF4694C8));

  button->setNormalStateString("y", std::nullopt);  // reset of a free button changes nothing
  button->resetPressedState();
  EXPECT_EQ(button->titleForState(ControlState::kNormal), "y");
}

TEST_F(NCBarButtonTest, BackgroundsAndSizing) {
  NCBarButton button;
  button.setNormalBackgroundImage(image("green_btn_bg"), kit::Image());
  EXPECT_TRUE(button.backgroundImageForState(ControlState::kHighlighted).isSameObject(image("green_btn_bg")));
  EXPECT_EQ(button.frame().size(), image("green_btn_bg").size());

  NCBarButton fromFiles;
  fromFiles.setNormalBackgroundImageFile("green_btn_bg.png", "a");
  EXPECT_TRUE(fromFiles.backgroundImageForState(ControlState::kHighlighted).isNull());
  EXPECT_EQ(fromFiles.frame().size(), image("green_btn_bg").size());
  fromFiles.setFrame({0, 0, 10, 10});
  fromFiles.setNormalBackgroundImageFile("guide_bg.png", "green_btn_bg.png");
  EXPECT_EQ(fromFiles.frame().size(), (kit::Size{10, 10}));  // has a size: keeps it
  EXPECT_TRUE(fromFiles.backgroundImageForState(ControlState::kHighlighted).isSameObject(image("green_btn_bg")));
}

TEST_F(NCBarButtonTest, TextColoursShadowsAndDisable) {
  NCBarButton button;
  button.setNormalTextColor(kit::Color::black(), std::nullopt);
  EXPECT_EQ(button.highlightedStateColor(), kit::Color::black());
  EXPECT_FALSE(button.titleColorForState(ControlState::kHighlighted));
  button.setNormalShadowTextColor(kit::Color::black(), kit::Color::red());
  EXPECT_EQ(button.titleShadowColorForState(ControlState::kSelected), kit::Color::red());
  button.setNormalShadowTextColor(kit::Color::white(), std::nullopt);
  EXPECT_FALSE(button.titleShadowColorForState(ControlState::kHighlighted));

  button.setDisable(true);
  EXPECT_EQ(button.titleColorForState(ControlState::kNormal), kit::Color::fromARGB(0xFFAEAEAE));
  EXPECT_FALSE(button.isUserInteractionEnabled());
  button.setDisable(false);
  EXPECT_EQ(button.titleColorForState(ControlState::kNormal), kit::Color::black());
  EXPECT_TRUE(button.isUserInteractionEnabled());
}

TEST_F(NCBarButtonTest, BadgesComeWithTextAndGoWithout) {
  struct Case {
    double height;
    double badgeHeight;
  };
  for (const Case c : {Case{44, 22}, Case{45, 22}}) {
    NCBarButton button;
    button.setFrame({0, 0, 60, c.height});
    button.counterViewOffsetX = 3;
    button.setCounterLabelText("9");
    EXPECT_EQ(button.counterLabelView()->frame(), kit::Rect(3, 0, 60, c.badgeHeight));
    EXPECT_EQ(button.counterLabelView()->textLabel()->frame(), kit::Rect(0, 0, 60, c.badgeHeight));
  }

  NCBarButton button;
  button.setFrame({0, 0, 80, 44});
  button.setCounterLabelText("1");
  button.setCounterLabelText("2");
  EXPECT_EQ(button.counterLabelView()->textLabel()->text(), "2");
  EXPECT_EQ(button.counterLabelView()->textLabel()->font().pointSize(), 15);
  button.setCounterLabelText(std::nullopt);
  EXPECT_EQ(button.counterLabelView(), nullptr);

  button.setPopUpLabelText("5");
  ASSERT_NE(button.popupLabelView(), nullptr);
  EXPECT_EQ(button.popupLabelView()->center(), (kit::Point{73, 9}));
  EXPECT_EQ(button.popupLabelView()->frame().size(), image("image_newsinfor").size());
  button.setPopUpLabelText("");  // kept, showing nothing
  ASSERT_NE(button.popupLabelView(), nullptr);
  EXPECT_EQ(button.popupLabelView()->textLabel()->text(), "");
  button.setPopUpLabelText(std::nullopt);
  EXPECT_EQ(button.popupLabelView(), nullptr);

  button.setNoticeLabelText("新");
  ASSERT_NE(button.noticeLabelView(), nullptr);
  EXPECT_EQ(button.noticeLabelView()->frame(), kit::Rect(45, 0, 20, 20));
  EXPECT_EQ(button.noticeLabelView()->textLabel()->textColor(), kit::Color::white());
  button.setNoticeLabelText("");
  EXPECT_EQ(button.noticeLabelView(), nullptr);
  EXPECT_EQ(button.subviews().size(), 2u);  // only the title label and image view remain
}

TEST_F(NCBarButtonTest, TitleCentreMovesByTheOffsets) {
  NCBarButton plain;
  plain.setFrame({0, 0, 80, 44});
  plain.setNormalStateString("标题", std::nullopt);
  const kit::Point base = plain.titleLabel()->center();
  NCBarButton moved;
  moved.setFrame({0, 0, 80, 44});
  moved.setNormalStateString("标题", std::nullopt);
  moved.offsetX = 5;
  moved.offsetY = -2;
  moved.setNeedsLayout();
  EXPECT_EQ(moved.titleLabel()->center(), (kit::Point{base.x + 5, base.y - 2}));
}

}  // namespace
