#include "ui/camera/PXCameraManager.h"

#include <gtest/gtest.h>

#include "kit/gui/Application.h"
#include "kit/gui/NavigationBar.h"
#include "kit/gui/Painter.h"
#include "kit/services/testing/FakeImagePickerService.h"
#include "testsupport/screen/PXScreenTest.h"
#include "ui/base/PXNavigationController.h"

namespace {

using kit::testing::FakeImagePickerService;

// Records what the service tells it, with the bar look at each moment.
class RecordingDelegate final : public PXCameraManagerDelegate {
 public:
  void returnImage(const kit::Image& image) override {
    log.push_back("returnImage");
    images.push_back(image);
    if (onReturnImage) onReturnImage();
  }
  void returnImageWithInfo(const kit::Image& image, const kit::ImagePickerInfo& info) override {
    log.push_back("returnImageWithInfo");
    images.push_back(image);
    infos.push_back(info);
  }
  void returnError(const std::string& error) override { log.push_back("error: " + error); }
  void cancelCamera() override {
    const auto& appearance = kit::NavigationBar::appearance();
    const bool restored = appearance.backgroundImage.isSameObject(kit::Image::named("px_nav_bar_translucent")) &&
                          appearance.titleTextAttributes && appearance.titleTextAttributes->color == kit::Color::black();
    log.push_back(restored ? "cancelCamera after the look was restored" : "cancelCamera");
  }

  std::vector<std::string> log;
  std::vector<kit::Image> images;
  std::vector<kit::ImagePickerInfo> infos;
  std::function<void()> onReturnImage;
  kit::WeakPtrFactory<RecordingDelegate> weakFactory{this};
};

class PXCameraManagerTest : public PXScreenTest {
 protected:
  PXCameraManagerTest() : pickers_(FakeImagePickerService::install()) {
    push(kit::ViewController::create<kit::ViewController>());
  }

  std::unique_ptr<PXCameraManager> makeManager(kit::ViewController* parent, bool deep) {
    auto manager = std::make_unique<PXCameraManager>(parent, deep);
    manager->delegate = delegate_.weakFactory.weakPtr();
    return manager;
  }
  // Opens the camera from the window's stack and lets the presentation end.
  std::unique_ptr<PXCameraManager> openCamera(kit::ViewController* parent = nullptr) {
    auto manager = makeManager(parent ? parent : &navigation(), false);
    EXPECT_TRUE(manager->getCameraPictureFromAlbum(false));
    env().fastForwardBy(kit::seconds(0.5));
    return manager;
  }

  FakeImagePickerService& pickers_;
  RecordingDelegate delegate_;
};

TEST_F(PXCameraManagerTest, ScalesToFitWithWholeSidesAndRedrawsUpright) {
  struct Case {
    const char* name;
    int storedWidth;
    int storedHeight;
    kit::ImageOrientation orientation;
    kit::Size expected;
  };
  const Case kCases[] = {
      {"landscape", 2592, 1936, kit::ImageOrientation::kUp, {960, 717}},
      {"portrait from the camera", 2592, 1936, kit::ImageOrientation::kRight, {717, 960}},
      {"small", 640, 480, kit::ImageOrientation::kUp, {640, 480}},
      {"square", 1000, 1000, kit::ImageOrientation::kUp, {960, 960}},
      {"just too wide", 961, 100, kit::ImageOrientation::kUp, {960, 99}},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    delegate_.images.clear();
    auto manager = openCamera();
    // A red marker in the stored picture's top left corner, the rest blue.
    kit::ImageContext context({double(c.storedWidth), double(c.storedHeight)}, 1);
    context.painter().fillRect({0, 0, double(c.storedWidth), double(c.storedHeight)}, kit::Color::blue());
    context.painter().fillRect({0, 0, 200, 80}, kit::Color::red());
    const kit::Image picture = context.takeImage().withOrientation(c.orientation);
    ASSERT_TRUE(pickers_.pickImage(picture));
    ASSERT_EQ(delegate_.images.size(), 2u);
    const kit::Image& result = delegate_.images[0];
    EXPECT_EQ(result.pixelWidth(), c.expected.width);
    EXPECT_EQ(result.pixelHeight(), c.expected.height);
    EXPECT_EQ(result.orientation(), kit::ImageOrientation::kUp);
    EXPECT_FALSE(result.isSameObject(picture));  // redrawn even when small enough
    // Turned a quarter clockwise, the stored top left corner is the top right one.
    const bool turned = c.orientation == kit::ImageOrientation::kRight;
    const int markerX = turned ? result.pixelWidth() - 3 : 3;
    EXPECT_EQ(result.bitmap()->straightPixel(markerX, 3), 0xFFFF0000u);
    EXPECT_EQ(result.bitmap()->straightPixel(result.pixelWidth() - 1 - markerX, result.pixelHeight() - 3), 0xFF0000FFu);
    EXPECT_EQ(navigation().presentedViewController(), nullptr);
  }
}

TEST_F(PXCameraManagerTest, ThePictureThenItsInfoThenThePickerCloses) {
  auto manager = openCamera();
  ASSERT_EQ(pickers_.presentations().size(), 1u);
  const FakeImagePickerService::Presentation shown = pickers_.presentations()[0];
  EXPECT_EQ(shown.sourceType, kit::ImagePickerSourceType::kCamera);
  EXPECT_EQ(shown.cameraDevice, kit::ImagePickerCameraDevice::kRear);
  EXPECT_FALSE(shown.allowsEditing);
  EXPECT_TRUE(shown.showsCameraControls);
  EXPECT_NE(navigation().presentedViewController(), nullptr);

  const kit::Image picture = FakeImagePickerService::picture(40, 30);
  ASSERT_TRUE(pickers_.pickImage(picture));
  EXPECT_EQ(delegate_.log, (std::vector<std::string>{"returnImage", "returnImageWithInfo"}));
  ASSERT_EQ(delegate_.infos.size(), 1u);
  EXPECT_TRUE(delegate_.infos[0].originalImage.isSameObject(picture));
  EXPECT_TRUE(delegate_.images[0].isSameObject(delegate_.images[1]));
  EXPECT_TRUE(manager->image().isSameObject(delegate_.images[0]));
  // Closed at once, without animation; the service lets go of the picker.
  EXPECT_EQ(navigation().presentedViewController(), nullptr);
  EXPECT_EQ(manager->picker(), nullptr);

  // A delegate that answers neither: the picker still closes.
  RecordingDelegate* none = nullptr;
  manager->delegate = none ? none->weakFactory.weakPtr() : nullptr;
  manager->getCameraPictureFromAlbum(false);
  env().fastForwardBy(kit::seconds(0.5));
  ASSERT_TRUE(pickers_.pickImage(picture));
  EXPECT_EQ(navigation().presentedViewController(), nullptr);
}

TEST_F(PXCameraManagerTest, CancelRestoresTheLookBeforeTellingTheOwner) {
  auto manager = makeManager(&navigation(), false);
  manager->selectExistingPicture();
  env().fastForwardBy(kit::seconds(0.5));
  ASSERT_TRUE(pickers_.cancel());
  EXPECT_EQ(delegate_.log, (std::vector<std::string>{"cancelCamera after the look was restored"}));
  env().fastForwardBy(kit::seconds(0.5));
  EXPECT_EQ(navigation().presentedViewController(), nullptr);
}

TEST_F(PXCameraManagerTest, WhatCannotBeShownIsReportedAndNothingOpens) {
  auto orphan = makeManager(nullptr, false);
  EXPECT_FALSE(orphan->getCameraPictureFromAlbum(false));
  orphan->selectExistingPicture();
  pickers_.setSourceTypeAvailable(kit::ImagePickerSourceType::kCamera, false);
  pickers_.setSourceTypeAvailable(kit::ImagePickerSourceType::kPhotoLibrary, false);
  auto manager = makeManager(&navigation(), false);
  EXPECT_FALSE(PXCameraManager::supportGetPicFromCamera());
  EXPECT_TRUE(PXCameraManager::supportGetPicFromAlbum());
  EXPECT_FALSE(manager->getCameraPictureFromAlbum(false));
  manager->selectExistingPicture();
  EXPECT_EQ(delegate_.log, (std::vector<std::string>{"error: parent view is nil", "error: parent view is nil",
                                                     "error: Error accessing camera",
                                                     "error: Error accessing photo library"}));
  EXPECT_TRUE(pickers_.presentations().empty());
  EXPECT_EQ(navigation().presentedViewController(), nullptr);
}

TEST_F(PXCameraManagerTest, TheLibraryShowsTheGreenBarUntilAPictureIsChosen) {
  kit::Application::shared().setStatusBarStyle(kit::StatusBarStyle::kDefault);
  auto manager = makeManager(&navigation(), false);
  manager->selectExistingPicture();
  env().fastForwardBy(kit::seconds(0.5));
  kit::ImagePickerController* picker = manager->picker();
  ASSERT_NE(picker, nullptr);
  const kit::Image green = kit::Image::named("px_nav_bar_default_ios7_green");
  EXPECT_TRUE(picker->navigationBar()->backgroundImage().isSameObject(green));
  EXPECT_EQ(picker->navigationBar()->titleTextAttributes().color, kit::Color::white());
  EXPECT_EQ(picker->navigationBar()->titleTextAttributes().shadowOffset, (kit::Size{-1, 0}));
  // Every page the picker shows keeps the status bar light.
  kit::Application::shared().setStatusBarStyle(kit::StatusBarStyle::kDefault);
  picker->pushViewController(kit::ViewController::create<kit::ViewController>(), false);
  EXPECT_EQ(kit::Application::shared().statusBarStyle(), kit::StatusBarStyle::kLightContent);

  ASSERT_TRUE(pickers_.pickImage(FakeImagePickerService::picture(40, 30)));
  const auto& appearance = kit::NavigationBar::appearance();
  EXPECT_TRUE(appearance.backgroundImage.isSameObject(kit::Image::named("px_nav_bar_translucent")));
  EXPECT_EQ(appearance.titleTextAttributes->color, kit::Color::black());
  EXPECT_EQ(kit::Application::shared().statusBarStyle(), kit::StatusBarStyle::kLightContent);
}

TEST_F(PXCameraManagerTest, DeepDismissClosesWhatTheFirstStackUpTheChainPresents) {
  // The album screen's case: the camera over a presented stack closes alone.
  auto* album = navigation().presentViewController(
      std::make_unique<PXNavigationController>(kit::ViewController::create<kit::ViewController>()), false);
  auto manager = makeManager(album, true);
  ASSERT_TRUE(manager->getCameraPictureFromAlbum(false));
  env().fastForwardBy(kit::seconds(0.5));
  ASSERT_TRUE(pickers_.pickImage(FakeImagePickerService::picture(40, 30)));
  EXPECT_EQ(album->presentedViewController(), nullptr);
  EXPECT_EQ(navigation().presentedViewController(), album);

  // Presented from a plain screen of that stack, the walk passes the screen
  // and the stack's presenter closes the whole stack.
  manager->setParentViewController(album->topViewController());
  ASSERT_TRUE(manager->getCameraPictureFromAlbum(false));
  env().fastForwardBy(kit::seconds(0.5));
  ASSERT_TRUE(pickers_.pickImage(FakeImagePickerService::picture(40, 30)));
  EXPECT_EQ(navigation().presentedViewController(), nullptr);
}

TEST_F(PXCameraManagerTest, AnOwnerThatGoesAwayWhileHearingThePictureIsSafe) {
  std::unique_ptr<PXCameraManager> manager = openCamera();
  delegate_.onReturnImage = [&] { manager.reset(); };
  ASSERT_TRUE(pickers_.pickImage(FakeImagePickerService::picture(40, 30)));
  EXPECT_EQ(delegate_.log, (std::vector<std::string>{"returnImage"}));
  // The end of the service closed the picker.
  EXPECT_EQ(navigation().presentedViewController(), nullptr);
  env().runUntilIdle();
}

}  // namespace
