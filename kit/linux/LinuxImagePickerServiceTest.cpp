#include "kit/linux/LinuxImagePickerService.h"

#include <gtest/gtest.h>

#include "kit/base/Files.h"
#include "kit/base/MainQueue.h"
#include "kit/base/WorkerQueue.h"
#include "kit/gui/Button.h"
#include "kit/gui/CollectionView.h"
#include "kit/gui/ImageView.h"
#include "kit/gui/TableView.h"
#include "kit/gui/Window.h"
#include "kit/linux/LinuxCamera.h"
#include "kit/linux/LinuxPhotoLibrary.h"
#include "kit/testing/EventInjector.h"
#include "kit/testing/JpegOfRows.h"
#include "kit/testing/TestEnvironment.h"
#include "kit/testing/WorkerQueueHold.h"

namespace kit {
namespace {

class Recorder final : public ImagePickerControllerDelegate {
 public:
  void imagePickerDidFinishPicking(ImagePickerController&, const ImagePickerInfo& info) override { picked.push_back(info); }
  void imagePickerDidCancel(ImagePickerController&) override { ++cancels; }
  std::vector<ImagePickerInfo> picked;
  int cancels = 0;
  WeakPtrFactory<Recorder> weakFactory{this};
};

Button* buttonTitled(View* root, const std::string& title) {
  if (auto* button = dynamic_cast<Button*>(root); button && button->currentTitle() == title) return button;
  for (const auto& child : root->subviews()) {
    if (Button* found = buttonTitled(child.get(), title)) return found;
  }
  return nullptr;
}

class LinuxImagePickerServiceTest : public ::testing::Test {
 protected:
  LinuxImagePickerServiceTest() {
    Camera::install(std::make_unique<LinuxCamera>());
    PhotoLibrary::install(std::make_unique<LinuxPhotoLibrary>(joinPath(env_.homePath(), "Album")));
    ImagePickerService::install(std::make_unique<LinuxImagePickerService>());
    root_ = window_.setRootViewController(ViewController::create<ViewController>());
    window_.makeKeyAndVisible();
  }
  ImagePickerController* present(ImagePickerSourceType source, int pictureSide = 0) {
    auto picker = ViewController::create<ImagePickerController>();
    picker->setSourceType(source);
    picker->setPictureSide(pictureSide);
    picker->delegate = recorder_.weakFactory.weakPtr();
    ImagePickerController* raw = root_->presentViewController(std::move(picker), false);
    env_.runUntilIdle();
    return raw;
  }

  // The picker opened on the camera's group, its grid laid out.
  CollectionView* openRoll(ImagePickerController* picker) {
    TableView* table = nullptr;
    for (const auto& child : picker->topViewController()->view()->subviews()) {
      if (auto* t = dynamic_cast<TableView*>(child.get())) table = t;
    }
    if (table == nullptr || table->numberOfRows(0) == 0) return nullptr;
    table->tableDelegate()->didSelectRow(*table, {0, 0});
    env_.fastForwardBy(kit::seconds(1));
    CollectionView* grid = nullptr;
    for (const auto& child : picker->topViewController()->view()->subviews()) {
      if (auto* g = dynamic_cast<CollectionView*>(child.get())) grid = g;
    }
    if (grid != nullptr) grid->layoutIfNeeded();
    return grid;
  }
  // `count` JPEGs of 400 x 300 in the album folder.
  void writePhotos(int count) {
    const std::string folder = joinPath(env_.homePath(), "Album");
    ASSERT_TRUE(makeDirectories(folder));
    const std::vector<uint8_t> jpeg = Image::filled({400, 300}, Color::red(), 1).jpegData(0.9);
    for (int i = 0; i < count; ++i) {
      ASSERT_TRUE(writeFileAtomically(joinPath(folder, "p" + std::to_string(i) + ".jpg"),
                                      std::string_view(reinterpret_cast<const char*>(jpeg.data()), jpeg.size())));
    }
  }
  static std::vector<ImageView*> pictureViews(CollectionView* grid, int count) {
    std::vector<ImageView*> views;
    for (int i = 0; i < count; ++i) {
      CollectionViewCell* cell = grid->cellForItem({0, i});
      views.push_back(cell ? dynamic_cast<ImageView*>(cell->contentView()->subviews().front().get()) : nullptr);
    }
    return views;
  }

  testing::TestEnvironment env_;
  Window window_;
  ViewController* root_ = nullptr;
  Recorder recorder_;
};

TEST_F(LinuxImagePickerServiceTest, TheCameraSheetTakesTheFrameItShows) {
  EXPECT_TRUE(ImagePickerController::isSourceTypeAvailable(ImagePickerSourceType::kCamera));
  ImagePickerController* picker = present(ImagePickerSourceType::kCamera);
  Button* take = buttonTitled(picker->view(), "拍照");
  ASSERT_NE(take, nullptr);
  ASSERT_TRUE(testing::tap(take));
  env_.runUntilIdle();
  ASSERT_EQ(recorder_.picked.size(), 1u);
  EXPECT_TRUE(recorder_.picked[0].originalImage.isSameObject(LinuxCamera::testPattern()));
  ASSERT_TRUE(testing::tap(buttonTitled(picker->view(), "取消")));
  EXPECT_EQ(recorder_.cancels, 1);
}

TEST_F(LinuxImagePickerServiceTest, TheLibrarySheetListsTheGroupsAndChoosesAPicture) {
  const std::string folder = joinPath(env_.homePath(), "Album");
  ASSERT_TRUE(makeDirectories(folder));
  const std::vector<uint8_t> png = Image::filled({30, 20}, Color::green()).pngData();
  ASSERT_TRUE(writeFileAtomically(joinPath(folder, "a.png"), std::string_view(reinterpret_cast<const char*>(png.data()),
                                                                              png.size())));
  ImagePickerController* picker = present(ImagePickerSourceType::kPhotoLibrary);
  env_.runUntilIdle();
  TableView* table = nullptr;
  for (const auto& child : picker->topViewController()->view()->subviews()) {
    if (auto* t = dynamic_cast<TableView*>(child.get())) table = t;
  }
  ASSERT_NE(table, nullptr);
  ASSERT_EQ(table->numberOfRows(0), 1);
  EXPECT_EQ(table->cellForRow({0, 0})->textLabel()->text(), "相机胶卷 (1)");
  table->tableDelegate()->didSelectRow(*table, {0, 0});
  env_.fastForwardBy(kit::seconds(1));
  auto* pictures = dynamic_cast<CollectionViewDelegate*>(picker->topViewController());
  ASSERT_NE(pictures, nullptr);
  CollectionView* grid = nullptr;
  for (const auto& child : picker->topViewController()->view()->subviews()) {
    if (auto* g = dynamic_cast<CollectionView*>(child.get())) grid = g;
  }
  ASSERT_NE(grid, nullptr);
  // The album list is a tap away, and the grid comes back from it.
  ViewController* gridPage = picker->topViewController();
  BarButtonItem* back = gridPage->navigationItem().leftBarButtonItem();
  ASSERT_NE(back, nullptr);
  ASSERT_TRUE(testing::tap(back->customView()));
  env_.fastForwardBy(kit::seconds(1));
  EXPECT_EQ(picker->viewControllers().size(), 1u);
  table->tableDelegate()->didSelectRow(*table, {0, 0});
  env_.fastForwardBy(kit::seconds(1));
  pictures = dynamic_cast<CollectionViewDelegate*>(picker->topViewController());
  ASSERT_NE(pictures, nullptr);
  grid = nullptr;
  for (const auto& child : picker->topViewController()->view()->subviews()) {
    if (auto* g = dynamic_cast<CollectionView*>(child.get())) grid = g;
  }
  ASSERT_NE(grid, nullptr);
  pictures->didSelectItem(*grid, {0, 0});
  ASSERT_TRUE(env_.runUntil([&] { return !recorder_.picked.empty(); }));
  EXPECT_EQ(recorder_.picked[0].originalImage.size(), (Size{30, 20}));
  EXPECT_EQ(recorder_.picked[0].referenceURL, LinuxPhotoLibrary::fileUrl(joinPath(folder, "a.png")));
}

TEST_F(LinuxImagePickerServiceTest, TheGridShowsPlaceholdersThenEachThumbnailAsItIsMade) {
  writePhotos(8);
  ImagePickerController* picker = present(ImagePickerSourceType::kPhotoLibrary);
  testing::WorkerQueueHold hold;
  CollectionView* grid = openRoll(picker);
  ASSERT_NE(grid, nullptr);
  // The main loop went on while no thumbnail could be made: grey cells.
  const std::vector<ImageView*> pictures = pictureViews(grid, 8);
  for (ImageView* view : pictures) {
    ASSERT_NE(view, nullptr);
    EXPECT_TRUE(view->image().isNull());
    EXPECT_FALSE(view->backgroundColor().isClear());
  }
  hold.release();
  EXPECT_TRUE(env_.runUntil([&] {
    return std::all_of(pictures.begin(), pictures.end(), [](ImageView* v) { return !v->image().isNull(); });
  }));
  EXPECT_EQ(pictures[0]->image().pixelWidth(), LinuxPhotoLibrary::kThumbnailPixels);

  // Opened again, the kept thumbnails show at once.
  root_->dismissViewController(false);
  env_.runUntilIdle();
  ImagePickerController* again = present(ImagePickerSourceType::kPhotoLibrary);
  testing::WorkerQueueHold holdAgain;
  CollectionView* shown = openRoll(again);
  ASSERT_NE(shown, nullptr);
  for (ImageView* view : pictureViews(shown, 8)) EXPECT_FALSE(view->image().isNull());
}

TEST_F(LinuxImagePickerServiceTest, AGridLeftWhileItsThumbnailsAreMadeIsNotTouchedByThem) {
  writePhotos(12);
  ImagePickerController* picker = present(ImagePickerSourceType::kPhotoLibrary);
  testing::WorkerQueueHold hold;
  ASSERT_NE(openRoll(picker), nullptr);
  root_->dismissViewController(false);
  env_.runUntilIdle();
  hold.release();
  WorkerQueue::shared().waitUntilIdle();
  env_.runUntilIdle();  // the thumbnails arrive for cells that are gone
  EXPECT_EQ(root_->presentedViewController(), nullptr);
}

TEST_F(LinuxImagePickerServiceTest, AChosenPictureIsReadAwayFromTheMainLoopAndALeftSheetHearsNothingOfIt) {
  writePhotos(2);
  for (const bool leave : {false, true}) {
    SCOPED_TRACE(leave ? "left while read" : "waited for");
    recorder_.picked.clear();
    ImagePickerController* picker = present(ImagePickerSourceType::kPhotoLibrary);
    CollectionView* grid = openRoll(picker);
    ASSERT_NE(grid, nullptr);
    auto* pictures = dynamic_cast<CollectionViewDelegate*>(picker->topViewController());
    ASSERT_NE(pictures, nullptr);
    {
      testing::WorkerQueueHold hold;
      pictures->didSelectItem(*grid, {0, 1});
      pictures->didSelectItem(*grid, {0, 0});  // a second tap while the first is read
      bool ran = false;
      MainQueue::post([&] { ran = true; });
      env_.runUntilIdle();
      EXPECT_TRUE(ran);
      EXPECT_TRUE(recorder_.picked.empty());
      if (leave) {
        root_->dismissViewController(false);
        env_.runUntilIdle();
      }
    }
    if (leave) {
      WorkerQueue::shared().waitUntilIdle();
      env_.runUntilIdle();
      EXPECT_TRUE(recorder_.picked.empty());
      continue;
    }
    ASSERT_TRUE(env_.runUntil([&] { return !recorder_.picked.empty(); }));
    ASSERT_EQ(recorder_.picked.size(), 1u);
    EXPECT_EQ(recorder_.picked[0].originalImage.size(), (Size{400, 300}));
    EXPECT_TRUE(recorder_.picked[0].referenceURL.ends_with("p1.jpg"));
    root_->dismissViewController(false);
    env_.runUntilIdle();
  }
}

// A camera's 50-megapixel photo holds more pixels than a picture may be read
// whole with: for an owner that uses 960 pixels it is read reduced (by 1/4,
// the most that keeps its shorter side at 960 or more).
TEST_F(LinuxImagePickerServiceTest, AChosenPhotoIsReadAtTheSizeItsOwnerUses) {
  const std::string folder = joinPath(env_.homePath(), "Album");
  ASSERT_TRUE(makeDirectories(folder));
  const std::vector<uint8_t> jpeg = testing::greyJpeg(8160, 6144, 0x80);
  ASSERT_TRUE(writeFileAtomically(joinPath(folder, "camera.jpg"),
                                  std::string_view(reinterpret_cast<const char*>(jpeg.data()), jpeg.size())));
  ImagePickerController* picker = present(ImagePickerSourceType::kPhotoLibrary, 960);
  CollectionView* grid = openRoll(picker);
  ASSERT_NE(grid, nullptr);
  auto* pictures = dynamic_cast<CollectionViewDelegate*>(picker->topViewController());
  ASSERT_NE(pictures, nullptr);
  pictures->didSelectItem(*grid, {0, 0});
  ASSERT_TRUE(env_.runUntil([&] { return !recorder_.picked.empty(); }));
  EXPECT_EQ(recorder_.picked[0].originalImage.pixelWidth(), 2040);
  EXPECT_EQ(recorder_.picked[0].originalImage.pixelHeight(), 1536);
}

}  // namespace
}  // namespace kit
