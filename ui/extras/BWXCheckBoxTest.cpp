#include "ui/extras/BWXCheckBox.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "kit/gui/ImageLibrary.h"
#include "kit/gui/ImageView.h"
#include "kit/gui/Window.h"
#include "kit/testing/EventInjector.h"
#include "kit/testing/TestEnvironment.h"

namespace {

class BWXCheckBoxTest : public ::testing::Test {
 protected:
  BWXCheckBoxTest() {
    window_.makeKeyAndVisible();
    box_ = window_.addSubview(std::make_unique<BWXCheckBox>(kit::Rect{20, 20, 44, 44}));
    box_->addAction(kit::ControlEvent::kValueChanged, [this](kit::Control&) { events_.push_back("changed"); });
    box_->onWillChangeValueForKey = [this](std::string_view key) { events_.push_back("will " + std::string(key)); };
    box_->onDidChangeValueForKey = [this](std::string_view key) { events_.push_back("did " + std::string(key)); };
  }
  bool shows(const char* name) const {
    return !box_->imageView()->image().isNull() &&
           box_->imageView()->image().isSameObject(kit::ImageLibrary::shared().named(name));
  }

  kit::testing::TestEnvironment env_;
  kit::Window window_{kit::Rect{0, 0, 320, 568}};
  BWXCheckBox* box_ = nullptr;
  std::vector<std::string> events_;
};

TEST_F(BWXCheckBoxTest, StartsOffFillingTheControlWithThePictureCentred) {
  EXPECT_FALSE(box_->isOn());
  EXPECT_TRUE(shows("button-checkbox-off.png"));
  EXPECT_EQ(box_->imageView()->frame(), kit::Rect(0, 0, 44, 44));
  EXPECT_EQ(box_->imageView()->contentMode(), kit::ContentMode::kCenter);
}

TEST_F(BWXCheckBoxTest, TapTogglesAndTellsObserversThenSendsValueChanged) {
  ASSERT_TRUE(kit::testing::tap(box_));
  env_.runUntilIdle();
  EXPECT_TRUE(box_->isOn());
  EXPECT_TRUE(shows("button-checkbox-on.png"));
  EXPECT_EQ(events_, (std::vector<std::string>{"will on", "did on", "changed"}));
  ASSERT_TRUE(kit::testing::tap(box_));
  EXPECT_FALSE(box_->isOn());
  EXPECT_TRUE(shows("button-checkbox-off.png"));
}

TEST_F(BWXCheckBoxTest, TouchThatEndsOutsideTheBoxChangesNothing) {
  // 40 points out is still within the control's drag slack, yet outside the box.
  kit::testing::drag(box_, kit::Point{40, 0});
  env_.runUntilIdle();
  EXPECT_FALSE(box_->isOn());
  EXPECT_TRUE(events_.empty());
  EXPECT_TRUE(shows("button-checkbox-off.png"));
}

TEST_F(BWXCheckBoxTest, SettingTheCurrentStateDoesNothingEvenToADisabledPicture) {
  box_->setEnabled(false);
  box_->setOn(false);
  EXPECT_TRUE(events_.empty());
  EXPECT_TRUE(shows("button-checkbox-off-disable.png"));
}

TEST_F(BWXCheckBoxTest, SilentChangeMovesStateAndPictureWithoutNotice) {
  box_->setOn(true, false);
  EXPECT_TRUE(box_->isOn());
  EXPECT_TRUE(shows("button-checkbox-on.png"));
  EXPECT_TRUE(events_.empty());
}

TEST_F(BWXCheckBoxTest, LookFollowsHighlightEnabledAndState) {
  struct Case {
    const char* name;
    void (*act)(BWXCheckBox&);
    const char* picture;
  };
  const Case kCases[] = {
      {"highlighted off", [](BWXCheckBox& b) { b.setHighlighted(true); }, "button-checkbox-off-select.png"},
      {"highlighted on", [](BWXCheckBox& b) { b.setOn(true, false); b.setHighlighted(true); },
       "button-checkbox-on-select.png"},
      {"unhighlighted on", [](BWXCheckBox& b) { b.setOn(true, false); b.setHighlighted(true); b.setHighlighted(false); },
       "button-checkbox-on.png"},
      {"disabled off", [](BWXCheckBox& b) { b.setEnabled(false); }, "button-checkbox-off-disable.png"},
      {"disabled on", [](BWXCheckBox& b) { b.setOn(true, false); b.setEnabled(false); },
       "button-checkbox-on-disable.png"},
      // Switched on by code while disabled: the plain on picture until enabled is set again.
      {"disabled then on", [](BWXCheckBox& b) { b.setEnabled(false); b.setOn(true); }, "button-checkbox-on.png"},
      {"re-enabled", [](BWXCheckBox& b) { b.setEnabled(false); b.setOn(true); b.setEnabled(true); },
       "button-checkbox-on.png"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    BWXCheckBox box(kit::Rect{0, 0, 44, 44});
    c.act(box);
    EXPECT_TRUE(box.imageView()->image().isSameObject(kit::ImageLibrary::shared().named(c.picture)));
  }
}

TEST_F(BWXCheckBoxTest, DisabledBoxIgnoresTaps) {
  box_->setEnabled(false);
  kit::testing::tap(box_);
  env_.runUntilIdle();
  EXPECT_FALSE(box_->isOn());
  EXPECT_TRUE(events_.empty());
}

}  // namespace
