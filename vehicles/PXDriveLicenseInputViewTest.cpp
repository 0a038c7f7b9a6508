#include "vehicles/PXDriveLicenseInputView.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <utility>

#include "core/kit/KFExtension.h"
#include "core/storage/PXLiteStorage.h"
#include "kit/gui/Screen.h"
#include "kit/testing/EventInjector.h"
#include "kit/testing/GoldenImage.h"
#include "testsupport/screen/PXScreenTest.h"
#include "ui/alerts/PXFastServiceAlertView.h"
#include "ui/base/PXBaseViewController.h"

namespace {

struct RecordingDelegate : PXDriveLicenseInputViewDelegate {
  void showTipsShadowView(const kit::Rect& rect, bool isArchive) override { tips.emplace(rect, isArchive); }
  void addMyDriveLicenseWithLicenseID(const std::string& licenseID, const std::string& archiveNumber) override {
    submitted.emplace(licenseID, archiveNumber);
  }
  std::optional<std::pair<kit::Rect, bool>> tips;
  std::optional<std::pair<std::string, std::string>> submitted;
  kit::WeakPtrFactory<RecordingDelegate> weakFactory{this};
};

class PXDriveLicenseInputViewTest : public PXScreenTest {
 protected:
  PXDriveLicenseInputViewTest() { host_ = push(kit::ViewController::create<PXBaseViewController>()); }
  PXDriveLicenseInputView* panel(bool needPreInput = false) {
    if (panel_) panel_->removeFromSuperview();
    auto made = std::make_unique<PXDriveLicenseInputView>(host_->baseView()->bounds(), needPreInput);
    made->delegate = delegate_.weakFactory.weakPtr();
    delegate_.tips.reset();
    delegate_.submitted.reset();
    panel_ = host_->baseView()->addSubview(std::move(made));
    return panel_;
  }
  std::string toast() { return trim(PXFastServiceAlertView::sharedInstance().visibleText()); }

  PXBaseViewController* host_ = nullptr;
  PXDriveLicenseInputView* panel_ = nullptr;
  RecordingDelegate delegate_;
};

TEST_F(PXDriveLicenseInputViewTest, ChecksTheLicenceNumberFirst) {
  struct Case {
    const char* archive;
    const char* number;
    const char* toast;
  };
  const Case kCases[] = {
      {"", "", "驾驶证号不能为空"},
      {"340100", "   ", "驾驶证号不能为空"},
      {"", "320102198001011238", "档案编号不能为空"},
      {"340100", "32010219800101123", "驾驶证号不合法或暂不支持"},
      {"340100", "320102 1980 0101 1237", "驾驶证号不合法或暂不支持"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.toast);
    PXDriveLicenseInputView* view = panel();
    view->archiveTextField()->setText(c.archive);
    view->driveLicenseTextField()->setText(c.number);
    view->confirmButtonClicked();
    EXPECT_EQ(toast(), c.toast);
    EXPECT_FALSE(delegate_.submitted);
    env().fastForwardBy(std::chrono::seconds(5));
  }
}

TEST_F(PXDriveLicenseInputViewTest, TypedNumbersAreGroupedUpperCasedAndHandedOnWithoutBlanks) {
  PXDriveLicenseInputView* view = panel();
  ASSERT_TRUE(typeText(view->archiveTextField(), "340100"));
  // The return key moves on to the licence number.
  kit::testing::pressReturn();
  EXPECT_TRUE(view->driveLicenseTextField()->isFirstResponder());
  ASSERT_TRUE(typeText(view->driveLicenseTextField(), "11010519491231002x"));
  EXPECT_EQ(view->driveLicenseTextField()->text(), "110105 1949 1231 002X");
  EXPECT_FALSE(delegate_.submitted);
  // On the licence number it submits.
  kit::testing::pressReturn();
  ASSERT_TRUE(delegate_.submitted);
  EXPECT_EQ(delegate_.submitted->first, "11010519491231002X");
  EXPECT_EQ(delegate_.submitted->second, "340100");
  EXPECT_FALSE(view->driveLicenseTextField()->isFirstResponder());
}

TEST_F(PXDriveLicenseInputViewTest, StoredNumbersOnlyWhenAskedFor) {
  PXLiteStorage::sharedInstance().setLicenseNumber("320102 1980 0101 1238");
  PXLiteStorage::sharedInstance().setlicenseArchiveNumber("340100");
  EXPECT_EQ(panel(false)->driveLicenseTextField()->text(), "");
  EXPECT_EQ(panel(false)->archiveTextField()->text(), "");
  EXPECT_EQ(panel(true)->driveLicenseTextField()->text(), "320102 1980 0101 1238");
  EXPECT_EQ(panel_->archiveTextField()->text(), "340100");
}

TEST_F(PXDriveLicenseInputViewTest, LayoutAndSamplePictureRectangles) {
  PXDriveLicenseInputView* view = panel();
  const double pixel = 1 / kit::Screen::main().scale();
  const double noteHeight = view->noteLabel()->frame().height;
  EXPECT_GT(noteHeight, 15) << "the note wraps onto two lines at this width";
  const double y0 = noteHeight + 30 + pixel;
  EXPECT_EQ(view->backgroundView()->frame(), (kit::Rect{0, y0, 320, 88}));
  EXPECT_EQ(view->archiveTipsButton()->frame(), (kit::Rect{282, y0, 38, 44}));
  EXPECT_EQ(view->tipsButton()->frame(), (kit::Rect{282, y0 + 44 + pixel, 38, 44}));

  view->archiveTextField()->becomeFirstResponder();
  ASSERT_TRUE(tap(view->archiveTipsButton()));
  ASSERT_TRUE(delegate_.tips);
  EXPECT_TRUE(delegate_.tips->second);
  EXPECT_EQ(delegate_.tips->first, (kit::Rect{263, y0 + 84, 38, 19}));
  EXPECT_FALSE(view->archiveTextField()->isFirstResponder());
  ASSERT_TRUE(tap(view->tipsButton()));
  EXPECT_FALSE(delegate_.tips->second);
  EXPECT_EQ(delegate_.tips->first, (kit::Rect{263, y0 + 44 + pixel + 84, 38, 19}));
}

TEST_F(PXDriveLicenseInputViewTest, LooksLikeTheGolden) {
  PXDriveLicenseInputView* view = panel();
  view->archiveTextField()->setText("340100");
  env().fastForwardBy(std::chrono::seconds(1));
  kit::testing::GoldenResult result = kit::testing::matchesGolden(screenshot(), "vehicles/own_licence_panel");
  EXPECT_TRUE(result) << result.message;
}

}  // namespace
