#include "travel/PXInputCodeMaskView.h"

#include <gtest/gtest.h>

#include "kit/testing/EventInjector.h"
#include "kit/testing/GoldenImage.h"
#include "kit/testing/PixelCompare.h"
#include "testsupport/screen/PXScreenTest.h"

namespace {

using namespace std::chrono_literals;

class RecordingOpener : public PXInputCodeMaskViewDelegate {
 public:
  void inputMaskAlertViewClickedButtonAtIndex(PXInputCodeMaskView&, long index, const std::string& code) override {
    answers.emplace_back(index, code);
  }
  std::vector<std::pair<long, std::string>> answers;
  kit::WeakPtrFactory<PXInputCodeMaskViewDelegate> weak{this};
};

class PXInputCodeMaskViewTest : public PXScreenTest {
 protected:
  PXInputCodeMaskViewTest() {
    modal_.delegate = opener_.weak.weakPtr();
    modal_.show();
    env().runUntilIdle();
  }
  RecordingOpener opener_;
  PXInputCodeMaskView modal_;
};

TEST_F(PXInputCodeMaskViewTest, ShowsAboveAlertsWithTheFieldFocused) {
  EXPECT_TRUE(modal_.isShown());
  EXPECT_EQ(modal_.window()->windowLevel(), kit::Window::kLevelAlert + 2);
  EXPECT_TRUE(modal_.inputTextField()->isFirstResponder());
  // 320 wide at scale 2: the card is 280 wide and sits above the keyboard.
  EXPECT_EQ(modal_.backgroundView()->frame(), kit::Rect(20, 568 - 169 - 216 - 75, 280, 169));
  // The field lies inside its grey box, the same on every showing.
  for (int shown = 1; shown <= 2; ++shown) {
    SCOPED_TRACE(shown);
    EXPECT_EQ(modal_.inputTextField()->frame(), kit::Rect(30, 42, 220, 40));
    modal_.hide();
    modal_.show();
  }
}

TEST_F(PXInputCodeMaskViewTest, UpperCasesLettersAndReturnOnlyClosesTheKeyboard) {
  ASSERT_TRUE(typeText(modal_.inputTextField(), "ab12c"));
  EXPECT_EQ(modal_.inputTextField()->text(), "AB12C");
  modal_.inputTextField()->insertText("\n");
  modal_.inputTextField()->returnKey();
  EXPECT_EQ(modal_.inputTextField()->text(), "AB12C");
  EXPECT_FALSE(modal_.inputTextField()->isFirstResponder());
  EXPECT_TRUE(opener_.answers.empty());
  EXPECT_TRUE(modal_.isShown());
}

TEST_F(PXInputCodeMaskViewTest, ABlankCodeShowsANoticeForTwoSeconds) {
  ASSERT_TRUE(typeText(modal_.inputTextField(), "  "));
  EXPECT_EQ(modal_.inputTextField()->text(), "");  // blanks are no part of a code
  env().fastForwardBy(2100ms);                      // the rule's notice gone
  ASSERT_TRUE(tap(modal_.confirmButton()));
  ASSERT_NE(modal_.progressHub(), nullptr);
  EXPECT_EQ(modal_.progressHub()->labelText(), PXInputCodeMaskView::kInvalidCodeText);
  EXPECT_TRUE(modal_.progressHub()->isShowing());
  env().fastForwardBy(2100ms);
  EXPECT_FALSE(modal_.progressHub()->isShowing());
  EXPECT_TRUE(modal_.isShown());
  EXPECT_TRUE(opener_.answers.empty());
}

TEST_F(PXInputCodeMaskViewTest, NoticesLeaveTheFieldInSight) {
  for (const char* typed : {"  ", "AB1"}) {
    SCOPED_TRACE(typed);
    env().fastForwardBy(2100ms);  // the last notice gone
    modal_.inputTextField()->setText("");
    ASSERT_TRUE(typeText(modal_.inputTextField(), typed));
    ASSERT_TRUE(tap(modal_.confirmButton()));
    ASSERT_NE(modal_.progressHub(), nullptr);
    ASSERT_TRUE(modal_.progressHub()->isShowing());
    modal_.window()->layoutIfNeeded();
    const kit::View* box = modal_.progressHub()->box();
    const kit::Rect notice = box->convertRectToView(box->bounds(), modal_.backgroundView());
    EXPECT_GT(notice.height, 0);
    EXPECT_GE(notice.y, modal_.inputTextField()->frame().maxY()) << notice.y;
    EXPECT_LE(notice.maxY(), modal_.backgroundView()->bounds().height);
  }
}

// A tap on the card (its centre, title, tips line or a margin) is no tap
// outside: the card stays with the typed code; beside it, it closes with it.
TEST_F(PXInputCodeMaskViewTest, OnlyATapBesideTheCardClosesIt) {
  ASSERT_TRUE(typeText(modal_.inputTextField(), "ab12"));
  kit::View* card = modal_.backgroundView();
  const kit::Rect cardFrame = card->convertRectToView(card->bounds(), nullptr);
  const std::pair<const char*, kit::Point> kOnTheCard[] = {
      {"centre", {cardFrame.midX(), cardFrame.midY()}},
      {"title", kit::testing::screenCenterOf(*kit::testing::findViewWithText(card, "输入暗号"))},
      {"tips", kit::testing::screenCenterOf(*kit::testing::findViewWithText(card, "( 暗号有效时间24小时 )"))},
      {"margin", {cardFrame.x + 5, cardFrame.maxY() - 5}},
  };
  for (const auto& [name, point] : kOnTheCard) {
    SCOPED_TRACE(name);
    kit::testing::tapAt(point);
    env().runUntilIdle();
    EXPECT_TRUE(opener_.answers.empty());
    EXPECT_TRUE(modal_.isShown());
  }
  EXPECT_EQ(modal_.inputTextField()->text(), "AB12");
  kit::testing::tapAt({cardFrame.midX(), cardFrame.y - 20});
  env().runUntilIdle();
  ASSERT_EQ(opener_.answers.size(), 1u);
  EXPECT_EQ(opener_.answers[0], std::make_pair(0L, std::string("AB12")));
  EXPECT_FALSE(modal_.isShown());
}

TEST_F(PXInputCodeMaskViewTest, TakesSixLettersAndDigitsAndSaysWhyItRefusesMore) {
  struct Case {
    const char* name;
    const char* typed;  // key by key
    const char* pasted;
    const char* expected;
    bool notice;
  };
  const Case kCases[] = {
      {"six typed", "k7q2xd", "", "K7Q2XD", false},
      {"ten typed", "abc1234567", "", "ABC123", true},
      {"signs and blanks", "a-b c", "", "ABC", true},
      {"ten pasted", "", "abc1234567", "ABC123", true},
      {"pasted into a full field", "K7Q2XD", "1", "K7Q2XD", true},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    modal_.inputTextField()->setText("");
    modal_.hideProgressHub();
    ASSERT_TRUE(typeText(modal_.inputTextField(), c.typed));
    if (*c.pasted) kit::testing::paste(c.pasted);
    EXPECT_EQ(modal_.inputTextField()->text(), c.expected);
    EXPECT_EQ(modal_.progressHub() && modal_.progressHub()->isShowing(), c.notice);
    if (c.notice) {
      EXPECT_EQ(modal_.progressHub()->labelText(), PXInputCodeMaskView::kCodeRuleText);
    }
  }

  // A code shorter than six is refused with the rule; nothing is asked for it.
  modal_.inputTextField()->setText("K7Q2X");
  modal_.hideProgressHub();
  ASSERT_TRUE(tap(modal_.confirmButton()));
  ASSERT_NE(modal_.progressHub(), nullptr);
  EXPECT_EQ(modal_.progressHub()->labelText(), PXInputCodeMaskView::kCodeRuleText);
  EXPECT_TRUE(opener_.answers.empty());
  EXPECT_TRUE(modal_.isShown());
}

TEST_F(PXInputCodeMaskViewTest, ConfirmAndTapOutsideTellTheOpenerOnce) {
  ASSERT_TRUE(typeText(modal_.inputTextField(), "x9y8z7"));
  ASSERT_TRUE(tap(modal_.confirmButton()));
  ASSERT_EQ(opener_.answers.size(), 1u);
  EXPECT_EQ(opener_.answers[0], std::make_pair(1L, std::string("X9Y8Z7")));
  EXPECT_FALSE(modal_.isShown());

  // Hidden, it has no delegate any more: a second use needs a new one.
  modal_.delegate = opener_.weak.weakPtr();
  modal_.show();
  env().runUntilIdle();
  modal_.contentControlPressed();
  ASSERT_EQ(opener_.answers.size(), 2u);
  EXPECT_EQ(opener_.answers[1].first, 0);
  modal_.contentControlPressed();
  EXPECT_EQ(opener_.answers.size(), 2u);
}

// Nothing behind the card shows through its title, field or button.
TEST_F(PXInputCodeMaskViewTest, TheCardIsOpaque) {
  const kit::Rect card = modal_.backgroundView()->convertRectToView(modal_.backgroundView()->bounds(), nullptr);
  const auto [overBlack, overWhite] = screenshotsOverBlackAndWhite();
  EXPECT_EQ(kit::testing::differingPixels(overBlack, overWhite, card), 0)
      << "pixels of the card that change with what lies behind it";
  const kit::testing::GoldenResult golden = kit::testing::matchesGolden(overWhite, "travel/input_code_sheet");
  EXPECT_TRUE(golden) << golden.message;
}

}  // namespace
