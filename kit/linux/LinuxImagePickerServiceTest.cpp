#include "kit/linux/LinuxImagePickerService.h"

#include <gtest/gtest.h>

#include "kit/base/Files.h"
#include "kit/gui/Button.h"
#include "kit/gui/CollectionView.h"
#include "kit/gui/TableView.h"
#include "kit/gui/Window.h"
#include "kit/linux/LinuxCamera.h"
#include "kit/linux/LinuxPhotoLibrary.h"
#include "kit/testing/EventInjector.h"
#include "kit/testing/TestEnvironment.h"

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
  ImagePickerController* present(ImagePickerSourceType source) {
    auto picker = ViewController::create<ImagePickerController>();
    picker->setSourceType(source);
    picker->delegate = recorder_.weakFactory.weakPtr();
    ImagePickerController* raw = root_->presentViewController(std::move(picker), false);
    env_.runUntilIdle();
    return raw;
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
  ASSERT_EQ(recorder_.picked.size(), 1u);
  EXPECT_EQ(recorder_.picked[0].originalImage.size(), (Size{30, 20}));
  EXPECT_EQ(recorder_.picked[0].referenceURL, LinuxPhotoLibrary::fileUrl(joinPath(folder, "a.png")));
}

}  // namespace
}  // namespace kit
