#include "ui/views/PXPickerSheetView.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "testsupport/screen/PXScreenTest.h"
#include "ui/base/PXBaseViewController.h"

namespace {

using namespace std::chrono_literals;

// The sheet as a form puts it: in the navigation controller's view, the form
// being the wheel's data source.
class PXPickerSheetViewTest : public PXScreenTest, public kit::PickerViewDataSource {
 protected:
  PXPickerSheetViewTest() {
    auto sheet = std::make_unique<PXPickerSheetView>(navigation().view()->bounds());
    sheet->pickerView()->setDataSource(this);
    sheet->onConfirm = [this](int row) { confirmed_.push_back(row); };
    sheet_ = navigation().view()->addSubview(std::move(sheet))->weakPtr();
  }

  int numberOfRowsInPickerView(kit::PickerView&) override { return 2; }
  std::unique_ptr<kit::View> viewForRow(kit::PickerView&, int row) override {
    auto label = std::make_unique<kit::Label>();
    label->setText(row == 0 ? "个人" : "企业");
    return label;
  }

  kit::WeakPtr<PXPickerSheetView> sheet_;
  std::vector<int> confirmed_;
};

TEST_F(PXPickerSheetViewTest, SlidesUpUnderItsToolBarAndReportsOnlyTheConfirmedRow) {
  PXPickerSheetView* sheet = sheet_.get();
  EXPECT_EQ(sheet->toolBar()->frame(), (kit::Rect{0, 568, 320, 44}));
  EXPECT_EQ(sheet->pickerView()->frame(), (kit::Rect{0, 612, 320, 166}));
  EXPECT_EQ(sheet->cancelButton()->frame(), (kit::Rect{0, 4, 50, 40}));
  EXPECT_EQ(sheet->confirmButton()->frame(), (kit::Rect{270, 4, 50, 40}));

  sheet->open();
  env().fastForwardBy(300ms);
  EXPECT_FALSE(sheet->maskButton()->isHidden());
  EXPECT_EQ(sheet->toolBar()->frame(), (kit::Rect{0, 358, 320, 44}));
  EXPECT_EQ(sheet->pickerView()->frame(), (kit::Rect{0, 402, 320, 166}));
  ASSERT_EQ(sheet->pickerView()->numberOfRows(), 2);

  ASSERT_TRUE(tap(sheet->pickerView()->viewForRow(1)));
  env().fastForwardBy(300ms);
  EXPECT_TRUE(confirmed_.empty()) << "turning the wheel decides nothing";
  ASSERT_TRUE(tap(sheet->confirmButton()));
  EXPECT_EQ(confirmed_, std::vector<int>{1});
  EXPECT_TRUE(sheet->maskButton()->isHidden());
  env().fastForwardBy(300ms);
  EXPECT_EQ(sheet->toolBar()->frame(), (kit::Rect{0, 568, 320, 44}));

  // "取消" and the mask close it without a word; the wheel keeps its row.
  for (bool viaMask : {false, true}) {
    SCOPED_TRACE(viaMask ? "mask" : "取消");
    sheet->open();
    env().fastForwardBy(300ms);
    EXPECT_EQ(sheet->pickerView()->selectedRow(), 1);
    ASSERT_TRUE(tap(viaMask ? static_cast<kit::View*>(sheet->maskButton()) : sheet->cancelButton()));
    env().fastForwardBy(300ms);
    EXPECT_FALSE(sheet->isOpen());
    EXPECT_EQ(confirmed_.size(), 1u);
  }
}

TEST_F(PXPickerSheetViewTest, ClosedItLetsTouchesThrough) {
  push(kit::ViewController::create<PXBaseViewController>());
  auto* below = navigation().topViewController()->view()->addSubview(
      std::make_unique<kit::Button>(kit::Rect{0, 300, 320, 100}));
  int taps = 0;
  below->addAction(kit::ControlEvent::kTouchUpInside, [&](kit::Control&) { ++taps; });
  navigation().view()->bringSubviewToFront(sheet_.get());
  EXPECT_TRUE(tap(below));
  EXPECT_EQ(taps, 1);

  sheet_->open();
  EXPECT_FALSE(tap(below)) << "the mask covers it";
  EXPECT_EQ(taps, 1);
}

TEST_F(PXPickerSheetViewTest, AnAnswerMayRemoveTheSheet) {
  sheet_->onConfirm = [this](int) { sheet_->removeFromSuperview(); };
  sheet_->open();
  env().fastForwardBy(300ms);
  ASSERT_TRUE(tap(sheet_->confirmButton()));
  EXPECT_FALSE(sheet_);
  env().fastForwardBy(1s);
}

}  // namespace
