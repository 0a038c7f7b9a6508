#include "kit/gui/PickerView.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "kit/gui/Label.h"
#include "kit/gui/Window.h"
#include "kit/testing/EventInjector.h"
#include "kit/testing/TestEnvironment.h"

namespace kit {
namespace {

using namespace std::chrono_literals;

// A wheel 166 high with rows of 40 at the bottom of a 320 x 568 window.
class PickerViewTest : public ::testing::Test, public PickerViewDataSource {
 protected:
  PickerViewTest() {
    window_.makeKeyAndVisible();
    picker_ = window_.addSubview(std::make_unique<PickerView>(Rect{0, 402, 320, 166}));
    picker_->setDataSource(this);
    picker_->reloadAllComponents();
  }

  int numberOfRowsInPickerView(PickerView&) override { return static_cast<int>(titles_.size()); }
  std::unique_ptr<View> viewForRow(PickerView&, int row) override {
    auto label = std::make_unique<Label>();
    label->setText(titles_[static_cast<size_t>(row)]);
    return label;
  }
  void didSelectRow(PickerView&, int row) override { told_.push_back(row); }

  // Where the row is on screen now.
  Rect screenRectOf(int row) const {
    View* view = picker_->viewForRow(row);
    return view->convertRectToView(view->bounds(), nullptr);
  }
  Rect middleBand() const { return {0, 402 + 63, 320, 40}; }

  testing::TestEnvironment env_;
  Window window_;
  PickerView* picker_ = nullptr;
  std::vector<std::string> titles_{"黄色车牌", "蓝色车牌", "其他车牌", "挂车", "大型车"};
  std::vector<int> told_;
};

TEST_F(PickerViewTest, TheSelectedRowRestsInTheMiddleAndOthersAreFainter) {
  ASSERT_EQ(picker_->numberOfRows(), 5);
  EXPECT_EQ(picker_->selectedRow(), 0);
  EXPECT_EQ(screenRectOf(0), middleBand());
  EXPECT_EQ(screenRectOf(1), (Rect{0, 402 + 103, 320, 40}));

  picker_->selectRow(2, /*animated=*/false);
  EXPECT_EQ(picker_->selectedRow(), 2);
  EXPECT_EQ(screenRectOf(2), middleBand());
  EXPECT_EQ(picker_->viewForRow(2)->alpha(), 1.0f);
  for (int far : {0, 1, 3, 4}) EXPECT_FLOAT_EQ(picker_->viewForRow(far)->alpha(), PickerView::kFarRowAlpha) << far;

  // Out of range clamps; code tells the data source nothing.
  picker_->selectRow(9, false);
  EXPECT_EQ(picker_->selectedRow(), 4);
  picker_->selectRow(-3, false);
  EXPECT_EQ(picker_->selectedRow(), 0);
  EXPECT_TRUE(told_.empty());
}

TEST_F(PickerViewTest, ReloadKeepsTheSelectionWithinTheRows) {
  picker_->selectRow(4, false);
  titles_ = {"个人", "企业"};
  picker_->reloadAllComponents();
  EXPECT_EQ(picker_->numberOfRows(), 2);
  EXPECT_EQ(picker_->selectedRow(), 1);
  EXPECT_EQ(screenRectOf(1), middleBand());
  EXPECT_EQ(picker_->viewForRow(2), nullptr);

  titles_.clear();
  picker_->reloadAllComponents();
  EXPECT_EQ(picker_->selectedRow(), -1);
  picker_->selectRow(0, false);  // nothing to select
  EXPECT_EQ(picker_->selectedRow(), -1);
}

TEST_F(PickerViewTest, ADragComesToRestOnTheNearestRow) {
  struct Case {
    const char* name;
    double dy;
    int expected;
  };
  const Case kCases[] = {
      {"a bit more than one row up", -52, 1},
      {"less than half a row", -15, 0},
      {"two rows and a half up, rounded", -95, 2},
      {"past the end", -600, 4},
      {"past the start", 300, 0},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    picker_->selectRow(0, false);
    told_.clear();
    testing::drag(picker_, {0, c.dy});
    env_.fastForwardBy(1s);
    EXPECT_EQ(picker_->selectedRow(), c.expected);
    EXPECT_EQ(screenRectOf(c.expected), middleBand());
    EXPECT_EQ(told_, std::vector<int>{c.expected});
  }
}

TEST_F(PickerViewTest, ATapOnARowTurnsTheWheelThere) {
  picker_->selectRow(1, false);
  // Row 2 lies just below the middle band.
  ASSERT_TRUE(testing::tap(picker_->viewForRow(2)));
  env_.fastForwardBy(1s);
  EXPECT_EQ(picker_->selectedRow(), 2);
  EXPECT_EQ(screenRectOf(2), middleBand());
  EXPECT_EQ(told_, std::vector<int>{2});

  // The row already in the middle: nothing to tell.
  ASSERT_TRUE(testing::tap(picker_->viewForRow(2)));
  env_.fastForwardBy(1s);
  EXPECT_EQ(told_, std::vector<int>{2});
}

}  // namespace
}  // namespace kit
