#include "reports/PXReportMyPhotosViewController.h"

#include <gtest/gtest.h>

#include "kit/gui/Application.h"
#include "kit/gui/Screen.h"
#include "kit/services/testing/FakeCamera.h"
#include "kit/services/testing/FakeImagePickerService.h"
#include "kit/services/testing/FakePhotoLibrary.h"
#include "kit/testing/EventInjector.h"
#include "kit/testing/GoldenImage.h"
#include "reports/PXReportMyPhotoGridViewCell.h"
#include "testsupport/screen/PXScreenTest.h"
#include "ui/base/PXNavigationController.h"

namespace {

using kit::testing::FakeImagePickerService;
using kit::testing::FakePhotoLibrary;
using Items = std::vector<std::shared_ptr<PXPhotoItem>>;

// Stands in for the clue form: opens the album in a stack of its own and
// keeps what it reports.
class ClueFormStandIn final : public PXBaseViewController, public PXReportMyPhotoViewDelegate {
 public:
  PXReportMyPhotosViewController* openAlbum(Items items) {
    auto album = kit::ViewController::create<PXReportMyPhotosViewController>(std::move(items));
    album->delegate = weakFactory_.weakPtr();
    PXReportMyPhotosViewController* raw = album.get();
    navigationController()->presentViewController(std::make_unique<PXNavigationController>(std::move(album)), true);
    return raw;
  }
  void didSelectAssets(const Items& items) override { reports.push_back(items); }

  std::vector<Items> reports;

 private:
  kit::WeakPtrFactory<ClueFormStandIn> weakFactory_{this};
};

std::shared_ptr<PXPhotoItem> itemFor(const std::string& url) {
  auto item = std::make_shared<PXPhotoItem>();
  item->photoUrl = url;
  return item;
}

class PXReportMyPhotosViewControllerTest : public PXScreenTest {
 protected:
  PXReportMyPhotosViewControllerTest()
      : library_(FakePhotoLibrary::install()),
        pickers_(FakeImagePickerService::install()),
        camera_(kit::testing::FakeCamera::install()) {}

  // The system delivers the camera roll, A, B and an empty group.
  void fillLibrary(int rollCount = 9) {
    library_.addGroup("相机胶卷", FakePhotoLibrary::assets("roll", rollCount));
    library_.addGroup("A", FakePhotoLibrary::assets("a", 2));
    library_.addGroup("B", FakePhotoLibrary::assets("b", 3));
    library_.addGroup("Empty", {});
  }
  PXReportMyPhotosViewController* open(Items items = {}) {
    form_ = push(kit::ViewController::create<ClueFormStandIn>());
    album_ = form_->openAlbum(std::move(items));
    env().fastForwardBy(kit::seconds(0.5));
    return album_;
  }
  std::vector<std::string> sectionNames() const {
    std::vector<std::string> names;
    for (const auto& group : album_->groups()) names.push_back(group->name());
    return names;
  }
  kit::Label* headerLabel(int section) const {
    kit::View* header = album_->tableView()->viewWithTag(PXReportMyPhotosViewController::kHeaderTagBase + section);
    if (!header) return nullptr;
    // The header's own label, not the button's title.
    kit::Label* found = nullptr;
    for (const auto& child : header->subviews()) {
      if (auto* label = dynamic_cast<kit::Label*>(child.get()); label && !label->text().empty()) found = label;
    }
    return found;
  }
  PXReportMyPhotoGridViewCell* thumbnail(int section, int index) const {
    auto* row = dynamic_cast<PXReportMyPhotoTableViewCell*>(album_->tableView()->cellForRow({section, index / 4}));
    if (!row) return nullptr;
    return dynamic_cast<PXReportMyPhotoGridViewCell*>(row->gridView()->cellForItem({0, index % 4}));
  }
  bool nothingPresented() { return navigation().presentedViewController() == nullptr; }

  FakePhotoLibrary& library_;
  FakeImagePickerService& pickers_;
  kit::testing::FakeCamera& camera_;
  ClueFormStandIn* form_ = nullptr;
  PXReportMyPhotosViewController* album_ = nullptr;
};

TEST_F(PXReportMyPhotosViewControllerTest, GroupsShowLastDeliveredFirstWithTheCameraRollOpenAtTheEnd) {
  fillLibrary();
  open();
  EXPECT_EQ(sectionNames(), (std::vector<std::string>{"B", "A", "相机胶卷"}));
  EXPECT_EQ(album_->selectIndex(), 2);
  ASSERT_NE(headerLabel(2), nullptr);
  EXPECT_EQ(headerLabel(2)->text(), "相机胶卷(9)");
  EXPECT_EQ(headerLabel(0)->text(), "B(3)");
  kit::TableView* table = album_->tableView();
  EXPECT_EQ(table->numberOfRows(0), 0);
  EXPECT_EQ(table->numberOfRows(1), 0);
  ASSERT_EQ(table->numberOfRows(2), 3);
  std::vector<int> perRow;
  for (int r = 0; r < 3; ++r) {
    perRow.push_back(dynamic_cast<PXReportMyPhotoTableViewCell*>(table->cellForRow({2, r}))->gridView()->numberOfItems(0));
  }
  EXPECT_EQ(perRow, (std::vector<int>{4, 4, 1}));
  // Newest first.
  EXPECT_EQ(thumbnail(2, 0)->asset()->url(), "roll9");
  EXPECT_EQ(album_->countLabel()->text(), "0");
}

TEST_F(PXReportMyPhotosViewControllerTest, TheFirstScrollBringsTheLastGroupToTheTop) {
  fillLibrary(60);
  open();
  kit::TableView* table = album_->tableView();
  EXPECT_GT(table->contentOffset().y, 0);
  EXPECT_DOUBLE_EQ(table->contentOffset().y, table->rectForRow({2, 0}).y);
}

TEST_F(PXReportMyPhotosViewControllerTest, ThumbnailSizesFollowTheScreenWidth) {
  struct Case {
    double width;
    double side;
    double gap;
    double row;
  };
  const Case kCases[] = {{320, 74, 4.8, 78.8}, {375, 84, 7.8, 91.8}, {414, 94, 7.6, 101.6}};
  fillLibrary();
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.width);
    kit::Screen::main().configure({c.width, 667}, 2);
    EXPECT_DOUBLE_EQ(PXReportMyPhotoTableViewCell::thumbnailSide(c.width), c.side);
    EXPECT_NEAR(PXReportMyPhotoTableViewCell::gap(c.width), c.gap, 1e-9);
    open();
    EXPECT_NEAR(album_->tableView()->rectForRow({2, 0}).height, c.row, 1e-9);
    PXReportMyPhotoGridViewCell* cell = thumbnail(2, 1);
    ASSERT_NE(cell, nullptr);
    EXPECT_NEAR(cell->photoImageView()->frame().width, c.side, 1e-9);
    EXPECT_NEAR(cell->photoImageView()->frame().x, c.gap, 1e-9);
    EXPECT_NEAR(cell->frame().x, c.row, 1e-9);
    navigation().dismissViewController(false);
    navigation().popViewController(false);
    env().runUntilIdle();
  }
}

TEST_F(PXReportMyPhotosViewControllerTest, NoMoreThanFourPictures) {
  fillLibrary();
  auto camera = std::make_shared<PXPhotoItem>();  // a camera picture chosen earlier: no address
  open({itemFor("roll9"), itemFor("roll8"), itemFor("roll7"), camera});
  EXPECT_EQ(album_->countLabel()->text(), "4");
  EXPECT_TRUE(thumbnail(2, 0)->isSelected());
  EXPECT_FALSE(thumbnail(2, 3)->isSelected());  // the camera item marks nothing

  ASSERT_TRUE(tap(thumbnail(2, 3)));
  ASSERT_EQ(alerts().size(), 1u);
  EXPECT_EQ(alerts().back()->message(), "最多只能选择4张照片");
  EXPECT_EQ(alerts().back()->cancelTitle(), "好的");
  EXPECT_FALSE(thumbnail(2, 3)->isSelected());
  ASSERT_TRUE(tapAlertButton(0));

  // Unmarking is always possible; then another can be marked.
  ASSERT_TRUE(tap(thumbnail(2, 0)));
  EXPECT_EQ(album_->countLabel()->text(), "3");
  ASSERT_TRUE(tap(thumbnail(2, 3)));
  EXPECT_TRUE(thumbnail(2, 3)->isSelected());
  EXPECT_EQ(album_->selectedAssetArray().back()->photoUrl, "roll6");
  EXPECT_EQ(album_->countLabel()->text(), "4");

  // The camera button too.
  ASSERT_TRUE(tap(album_->navigationItem().rightBarButtonItem()->customView()));
  ASSERT_EQ(alerts().size(), 1u);
  EXPECT_EQ(alerts().back()->message(), "最多只能选择4张照片");
  EXPECT_TRUE(pickers_.presentations().empty());
}

TEST_F(PXReportMyPhotosViewControllerTest, SwitchingSectionsClosesNowAndOpensLater) {
  fillLibrary();
  open();
  ASSERT_TRUE(tap(album_->tableView()->viewWithTag(101)));  // A
  EXPECT_EQ(album_->selectIndex(), -1);
  EXPECT_EQ(album_->tableView()->numberOfRows(2), 0);
  env().fastForwardBy(kit::seconds(0.29));
  EXPECT_EQ(album_->selectIndex(), -1);
  env().fastForwardBy(kit::seconds(0.02));
  EXPECT_EQ(album_->selectIndex(), 1);
  EXPECT_EQ(album_->tableView()->numberOfRows(1), 1);

  // A second tap within 0.3 s replaces the pending opening.
  ASSERT_TRUE(tap(album_->tableView()->viewWithTag(102)));  // 相机胶卷: A closes, opening pending
  env().fastForwardBy(kit::seconds(0.1));
  ASSERT_TRUE(tap(album_->tableView()->viewWithTag(100)));  // B opens now
  EXPECT_EQ(album_->selectIndex(), 0);
  env().fastForwardBy(kit::seconds(1));
  EXPECT_EQ(album_->selectIndex(), 0);
  // The open section tapped closes.
  ASSERT_TRUE(tap(album_->tableView()->viewWithTag(100)));
  EXPECT_EQ(album_->selectIndex(), -1);
}

TEST_F(PXReportMyPhotosViewControllerTest, AChangeOfTheLibraryRereadsItUnderTheScanNotice) {
  fillLibrary();
  open();
  ASSERT_TRUE(tap(album_->tableView()->viewWithTag(100)));
  env().fastForwardBy(kit::seconds(1));
  library_.addGroup("C", FakePhotoLibrary::assets("c", 1));
  library_.postChanged();
  ASSERT_TRUE(env().runUntil([&] { return album_->reloadAlert() != nullptr; }));
  EXPECT_EQ(album_->reloadAlert()->title(), "图库变更");
  EXPECT_EQ(album_->reloadAlert()->message(), "正在扫描照片...");
  env().runUntilIdle();
  EXPECT_EQ(sectionNames(), (std::vector<std::string>{"C", "B", "A", "相机胶卷"}));
  EXPECT_EQ(album_->selectIndex(), 3);
  env().fastForwardBy(kit::seconds(0.9));
  EXPECT_NE(album_->reloadAlert(), nullptr);
  env().fastForwardBy(kit::seconds(0.2));
  EXPECT_EQ(album_->reloadAlert(), nullptr);
}

TEST_F(PXReportMyPhotosViewControllerTest, RefusedAccessShowsTheWayToTheSettings) {
  library_.setAccessRefused(true);
  open();
  EXPECT_FALSE(album_->noAccessView()->isHidden());
  // The text hangs from its top, right under the picture.
  const kit::testing::GoldenResult look = kit::testing::matchesGolden(screenshot(), "reports/my_photos_no_access");
  EXPECT_TRUE(look) << look.message;
  ASSERT_NE(album_->settingsButton(), nullptr);
  ASSERT_TRUE(tap(album_->settingsButton()));
  EXPECT_EQ(kit::Application::shared().openedURLs().back(), kit::Application::kOpenSettingsURLString);
}

TEST_F(PXReportMyPhotosViewControllerTest, ConfirmReportsTheListAndBackReportsNothing) {
  fillLibrary();
  open({itemFor("roll9")});
  ASSERT_TRUE(tap(thumbnail(2, 1)));
  ASSERT_TRUE(tap(album_->confirmButton()));
  env().fastForwardBy(kit::seconds(0.5));
  ASSERT_EQ(form_->reports.size(), 1u);
  ASSERT_EQ(form_->reports[0].size(), 2u);
  EXPECT_EQ(form_->reports[0][1]->photoUrl, "roll8");
  EXPECT_EQ(form_->reports[0][1]->defaultImage.size(), (kit::Size{40, 30}));
  EXPECT_TRUE(nothingPresented());

  Items mine = {itemFor("roll9")};
  album_ = form_->openAlbum(mine);
  env().fastForwardBy(kit::seconds(0.5));
  ASSERT_TRUE(tap(thumbnail(2, 1)));
  ASSERT_TRUE(tap(album_->navigationItem().leftBarButtonItem()->customView()));
  env().fastForwardBy(kit::seconds(0.5));
  EXPECT_EQ(form_->reports.size(), 1u);
  EXPECT_EQ(mine.size(), 1u);
  EXPECT_TRUE(nothingPresented());
}

// The library reads a chosen picture away from the main loop: it comes a turn later.
TEST_F(PXReportMyPhotosViewControllerTest, ConfirmWaitsForAPictureStillBeingReadAndBackLeavesItBehind) {
  fillLibrary();
  open();
  ASSERT_TRUE(kit::testing::tap(thumbnail(2, 0)));
  ASSERT_TRUE(kit::testing::tap(album_->confirmButton()));
  EXPECT_TRUE(form_->reports.empty());
  EXPECT_FALSE(nothingPresented());
  env().fastForwardBy(kit::seconds(0.5));
  ASSERT_EQ(form_->reports.size(), 1u);
  ASSERT_EQ(form_->reports[0].size(), 1u);
  EXPECT_EQ(form_->reports[0][0]->defaultImage.size(), (kit::Size{40, 30}));
  EXPECT_TRUE(nothingPresented());

  // Left before the picture came: nothing is reported, nothing touches the screen.
  album_ = form_->openAlbum({});
  env().fastForwardBy(kit::seconds(0.5));
  ASSERT_TRUE(kit::testing::tap(thumbnail(2, 1)));
  ASSERT_TRUE(kit::testing::tap(album_->navigationItem().leftBarButtonItem()->customView()));
  env().fastForwardBy(kit::seconds(0.5));
  EXPECT_EQ(form_->reports.size(), 1u);
  EXPECT_TRUE(nothingPresented());
}

TEST_F(PXReportMyPhotosViewControllerTest, ACameraPictureIsTheFourthAndEndsTheScreen) {
  fillLibrary();
  open({itemFor("roll9"), itemFor("roll8"), itemFor("roll7")});
  ASSERT_TRUE(tap(album_->navigationItem().rightBarButtonItem()->customView()));
  env().fastForwardBy(kit::seconds(0.5));
  ASSERT_EQ(pickers_.presentations().size(), 1u);
  EXPECT_EQ(pickers_.presentations()[0].sourceType, kit::ImagePickerSourceType::kCamera);
  EXPECT_TRUE(alerts().empty());  // access is granted
  ASSERT_TRUE(pickers_.pickImage(FakeImagePickerService::picture(3000, 4000)));
  ASSERT_EQ(form_->reports.size(), 1u);
  ASSERT_EQ(form_->reports[0].size(), 4u);
  const PXPhotoItem& taken = *form_->reports[0][3];
  EXPECT_TRUE(taken.photoUrl.empty());
  EXPECT_EQ(taken.defaultImage.size(), (kit::Size{720, 960}));
  EXPECT_TRUE(taken.thumbnail.isSameObject(taken.defaultImage));
  env().fastForwardBy(kit::seconds(1));
  EXPECT_TRUE(nothingPresented());
}

TEST_F(PXReportMyPhotosViewControllerTest, RefusedCameraAccessExplainsTheWayToTheSettings) {
  fillLibrary();
  camera_.setAuthorizationStatus(kit::CameraAuthorizationStatus::kDenied);
  open();
  ASSERT_TRUE(tap(album_->navigationItem().rightBarButtonItem()->customView()));
  ASSERT_EQ(alerts().size(), 1u);
  EXPECT_EQ(alerts().back()->message(), PXReportMyPhotosViewController::kCameraPermissionText);
  EXPECT_EQ(alerts().back()->cancelTitle(), "设置");
  EXPECT_EQ(alerts().back()->otherTitles(), (std::vector<std::string>{"确定"}));
  ASSERT_TRUE(tapAlertButton(0));
  EXPECT_EQ(kit::Application::shared().openedURLs().back(), kit::Application::kOpenSettingsURLString);
}

TEST_F(PXReportMyPhotosViewControllerTest, GroupsOfOneNameKeepTheirOwnPictures) {
  library_.addGroup("相机胶卷", FakePhotoLibrary::assets("first", 2));
  library_.addGroup("相机胶卷", FakePhotoLibrary::assets("second", 5));
  open();
  ASSERT_EQ(album_->groups().size(), 2u);
  EXPECT_EQ(headerLabel(0)->text(), "相机胶卷(2)");
  EXPECT_EQ(headerLabel(1)->text(), "相机胶卷(5)");
  EXPECT_EQ(thumbnail(1, 0)->asset()->url(), "second5");
  ASSERT_TRUE(tap(album_->tableView()->viewWithTag(100)));
  env().fastForwardBy(kit::seconds(0.5));
  EXPECT_EQ(thumbnail(0, 0)->asset()->url(), "first2");
}

TEST_F(PXReportMyPhotosViewControllerTest, LooksAsDesignedWithTwoGroups) {
  library_.addGroup("相机胶卷", {FakePhotoLibrary::asset("r1", {40, 30}, kit::ImageOrientation::kUp, kit::Color::fromRGB(0xD9534F)),
                                FakePhotoLibrary::asset("r2", {40, 30}, kit::ImageOrientation::kUp, kit::Color::fromRGB(0x5BC0DE)),
                                FakePhotoLibrary::asset("r3", {40, 30}, kit::ImageOrientation::kUp, kit::Color::fromRGB(0xF0AD4E)),
                                FakePhotoLibrary::asset("r4", {40, 30}, kit::ImageOrientation::kUp, kit::Color::fromRGB(0x5CB85C)),
                                FakePhotoLibrary::asset("r5", {40, 30}, kit::ImageOrientation::kUp, kit::Color::fromRGB(0x337AB7))});
  library_.addGroup("旅行", FakePhotoLibrary::assets("t", 3));
  open({itemFor("r5")});
  const kit::testing::GoldenResult result = kit::testing::matchesGolden(screenshot(), "reports/my_photos_two_groups");
  EXPECT_TRUE(result) << result.message;
}

TEST(PXPhotoItemTest, UploadSizesAreNotRounded) {
  struct Case {
    kit::Size size;
    kit::Size expected;
  };
  const Case kCases[] = {{{3000, 4000}, {720, 960}},
                         {{961, 100}, {960, 100 * 960.0 / 961}},
                         {{640, 960}, {640, 960}},
                         {{1000, 1000}, {960, 960}}};
  for (const Case& c : kCases) {
    const kit::Size size = PXPhotoItem::uploadSize(c.size);
    EXPECT_DOUBLE_EQ(size.width, c.expected.width);
    EXPECT_DOUBLE_EQ(size.height, c.expected.height);
  }
  EXPECT_NEAR(PXPhotoItem::uploadSize({961, 100}).height, 99.8959, 1e-4);
}

}  // namespace
