// The drawing, colour, button, label, image and device helpers.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "core/kit/BWXUIKit.h"
#include "core/kit/PXColor.h"
#include "core/kit/PXImageResizing.h"
#include "core/kit/PXViewHelpers.h"
#include "core/kit/QKButton.h"
#include "core/kit/QKDevice.h"
#include "core/kit/QKImage.h"
#include "kit/gui/Application.h"
#include "kit/gui/ImageLibrary.h"
#include "kit/gui/Painter.h"
#include "kit/gui/Screen.h"
#include "kit/gui/TableView.h"
#include "kit/testing/TestEnvironment.h"

namespace {

class QKUIKitTest : public ::testing::Test {
 protected:
  // w x h, left half red, right half blue.
  static kit::Image halves(double w, double h) {
    kit::ImageContext context({w, h}, 1);
    context.painter().fillRect({0, 0, w / 2, h}, kit::Color::red());
    context.painter().fillRect({w / 2, 0, w / 2, h}, kit::Color::blue());
    return context.image();
  }

  kit::testing::TestEnvironment env_;
};

TEST_F(QKUIKitTest, ColoursFromNumbersAndTexts) {
  EXPECT_EQ(PXColor::colorWithHex(0xFF2B2B2B).toARGB(), 0xFF2B2B2Bu);
  EXPECT_EQ(PXColor::colorWithHex(0x002B2B2B).a, 0);
  EXPECT_FLOAT_EQ(PXColor::colorWithRGBA(0xFF000080).a, 128.0f / 255.0f);
  struct Case {
    const char* text;
    uint32_t argb;
  };
  const Case kCases[] = {
      {"#FF0000", 0xFFFF0000}, {"#00ff7f", 0xFF00FF7F}, {"#12G456", 0xFF000012}, {"#", 0x00000000},
      {"FF0000", 0x00000000},  {"xFF0000", 0x00000000}, {"#GGGGGG", 0xFF000000},
      {"#12345é", 0xFF012345}, {"#12345", 0x00000000},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(QKColor::qk_colorWithRGBString(c.text).toARGB(), c.argb);
  }
  EXPECT_EQ(QKColor::qk_colorWithRGBHex(0xAB123456, 0.5f).toARGB(), 0x80123456u);
  for (int i = 0; i < 2000; ++i) {
    const kit::Color random = QKColor::qk_randColorWithAlpha(1);
    const kit::Color other = PXColor::randomColor();
    ASSERT_LT(std::max({random.r, random.g, random.b, other.r, other.g, other.b}), 1.0f);
  }
}

TEST_F(QKUIKitTest, TransformTurnsEachOrientationUpright) {
  // Stored 40 x 20 with a red left half: upright, the red half is where the stored left edge went.
  struct Case {
    kit::ImageOrientation orientation;
    kit::Point red;
    kit::Point blue;
  };
  const Case kCases[] = {
      {kit::ImageOrientation::kUp, {5, 10}, {35, 10}},
      {kit::ImageOrientation::kDown, {35, 10}, {5, 10}},
      {kit::ImageOrientation::kRight, {10, 5}, {10, 35}},  // a quarter clockwise: left goes up
      {kit::ImageOrientation::kLeft, {10, 35}, {10, 5}},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(static_cast<int>(c.orientation));
    const kit::Image source = halves(40, 20).withOrientation(c.orientation);
    const kit::Size shown = source.size();
    const kit::Image upright = PXImageResizing::transformWidth(source, shown.width, shown.height, true);
    ASSERT_EQ(upright.size(), shown);
    EXPECT_EQ(upright.bitmap()->straightPixel(int(c.red.x), int(c.red.y)), 0xFFFF0000u);
    EXPECT_EQ(upright.bitmap()->straightPixel(int(c.blue.x), int(c.blue.y)), 0xFF0000FFu);
    // The same as the platform layer's own upright drawing.
    EXPECT_EQ(upright.bitmap()->pixels, source.upright().bitmap()->pixels);
  }
}

TEST_F(QKUIKitTest, CutToResizeCropsTheCentredBand) {
  const kit::Image image = halves(640, 480);
  EXPECT_TRUE(PXImageResizing::cutToResize(image, {320, 240}).isSameObject(image));
  const kit::Image square = PXImageResizing::cutToResize(image, {240, 240});
  EXPECT_EQ(square.size(), (kit::Size{240, 240}));
  EXPECT_EQ(square.scale(), 2);
  // The band is x 80..560 of the picture: red to the middle, blue after.
  EXPECT_EQ(square.bitmap()->straightPixel(10, 240), 0xFFFF0000u);
  EXPECT_EQ(square.bitmap()->straightPixel(470, 240), 0xFF0000FFu);
  // Turned a quarter clockwise the 40 x 20 picture shows 20 x 40, red above
  // blue: the band is cut from the picture as shown, rows 15..25.
  const kit::Image sideways = halves(40, 20).withOrientation(kit::ImageOrientation::kRight);
  const kit::Image band = PXImageResizing::cutToResize(sideways, {20, 10});
  ASSERT_EQ(band.size(), (kit::Size{20, 10}));
  EXPECT_EQ(band.bitmap()->straightPixel(20, 3), 0xFFFF0000u);
  EXPECT_EQ(band.bitmap()->straightPixel(20, 16), 0xFF0000FFu);
}

TEST_F(QKUIKitTest, AspectFillAndFit) {
  const kit::Image wide = halves(200, 100);
  const kit::Image fill = QKImage::qk_imageAspectFillSize(wide, {100, 100});  // drawn at x = -50
  EXPECT_EQ(fill.bitmap()->straightPixel(25, 50), 0xFFFF0000u);
  EXPECT_EQ(fill.bitmap()->straightPixel(75, 50), 0xFF0000FFu);
  const kit::Image fit = QKImage::qk_imageAspectFitSize(wide, {100, 100});  // bars above and below
  EXPECT_EQ(fit.bitmap()->straightPixel(50, 10), 0u);
  EXPECT_EQ(fit.bitmap()->straightPixel(25, 50), 0xFFFF0000u);
  EXPECT_TRUE(QKImage::qk_imageAspectFillSize(wide, {200, 100}).isSameObject(wide));
  // A narrow image: filling takes the full width, fitting leaves bars left and right.
  const kit::Image narrow = halves(100, 200);
  const kit::Image narrowFill = QKImage::qk_imageAspectFillSize(narrow, {100, 100});
  EXPECT_EQ(narrowFill.bitmap()->straightPixel(10, 50), 0xFFFF0000u);
  EXPECT_EQ(narrowFill.bitmap()->straightPixel(90, 50), 0xFF0000FFu);
  const kit::Image narrowFit = QKImage::qk_imageAspectFitSize(narrow, {100, 100});  // drawn at x 25..75
  EXPECT_EQ(narrowFit.bitmap()->straightPixel(10, 50), 0u);
  EXPECT_EQ(narrowFit.bitmap()->straightPixel(40, 50), 0xFFFF0000u);
  EXPECT_EQ(narrowFit.bitmap()->straightPixel(60, 50), 0xFF0000FFu);
  EXPECT_EQ(QKImage::qk_imageRotatedByDegrees(wide, 90).size(), (kit::Size{100, 200}));
  EXPECT_EQ(QKImage::qk_imageWithCropRect(wide, {100, 0, 100, 100}).bitmap()->straightPixel(1, 1), 0xFF0000FFu);
}

TEST_F(QKUIKitTest, Blurs) {
  const kit::Image image = halves(20, 20);
  EXPECT_FALSE(PXImageResizing::gaussianBlur(image, 0));
  const kit::Image kernelBlur = PXImageResizing::gaussianBlur(image, 2);
  const auto red = [](uint32_t argb) { return (argb >> 16) & 0xFF; };
  const auto blue = [](uint32_t argb) { return argb & 0xFF; };
  // Positions outside the picture are left out, not made up for: the edge darkens.
  EXPECT_LT(red(kernelBlur.bitmap()->straightPixel(0, 10)), 0xC0u);
  EXPECT_GE(red(kernelBlur.bitmap()->straightPixel(3, 10)), 0xFEu);
  // Across the seam (red up to x 9, blue from x 10) the colours mix, each
  // side keeping more of its own, the same amount mirrored.
  const uint32_t left = kernelBlur.bitmap()->straightPixel(9, 10);
  const uint32_t right = kernelBlur.bitmap()->straightPixel(10, 10);
  EXPECT_GT(red(left), blue(left));
  EXPECT_GT(blue(left), 0x20u);
  EXPECT_GT(blue(right), red(right));
  EXPECT_NEAR(double(red(left)), double(blue(right)), 1);
  const kit::Image fixed = PXImageResizing::gaussianBlur(image);
  EXPECT_EQ(fixed.bitmap()->straightPixel(1, 1), image.bitmap()->straightPixel(1, 1));  // edges copied
  // The 5 x 5 binomial kernel at x 10: columns 8 and 9 (16 + 64 of 256) red, the rest blue.
  EXPECT_EQ(fixed.bitmap()->straightPixel(10, 10), 0xFF4F00AFu);
  EXPECT_EQ(fixed.bitmap()->straightPixel(5, 10), 0xFFFF0000u);
  double sum = 0;
  for (const auto& row : PXImageResizing::makeKernel(3)) {
    for (double v : row) sum += v;
  }
  EXPECT_NEAR(sum, 1, 1e-12);
  EXPECT_EQ(PXImageResizing::makeKernel(0), (std::vector<std::vector<double>>{{1.0}}));
  EXPECT_EQ(PXImageResizing::imageWithGaussianBlur(image).size(), image.size());
}

TEST_F(QKUIKitTest, TitleLeftOfImageByAlignment) {
  kit::Button button({0, 0, 60, 30});
  button.setTitle("一二三四五", kit::ControlState::kNormal);
  button.setImage(kit::Image::filled({20, 20}, kit::Color::red()), kit::ControlState::kNormal);
  button.layoutIfNeeded();
  const double t = button.titleLabel()->frame().width;
  ASSERT_GE(t + 20, 60);
  setTitleLeftAndImageRightWithSpace(button, 6);  // centred and overflowing: the overflow row
  EXPECT_EQ(button.titleEdgeInsets(), (kit::EdgeInsets{0, -20, 0, 24}));
  EXPECT_EQ(button.imageEdgeInsets(), (kit::EdgeInsets{0, 0, 0, -120}));
  for (auto alignment : {kit::ContentHorizontalAlignment::kLeft, kit::ContentHorizontalAlignment::kRight}) {
    SCOPED_TRACE(static_cast<int>(alignment));
    button.setContentHorizontalAlignment(alignment);
    setTitleLeftAndImageRightWithSpace(button, 6);
    EXPECT_EQ(button.titleEdgeInsets(), (kit::EdgeInsets{0, -23, 0, 0}));
    EXPECT_EQ(button.imageEdgeInsets(), (kit::EdgeInsets{0, 0, 0, -t - 3}));
  }
  // Fill leaves the insets as they were.
  button.setContentHorizontalAlignment(kit::ContentHorizontalAlignment::kFill);
  button.setTitleEdgeInsets({1, 2, 3, 4});
  setTitleLeftAndImageRightWithSpace(button, 6);
  EXPECT_EQ(button.titleEdgeInsets(), (kit::EdgeInsets{1, 2, 3, 4}));

  // Centred with room: the title moves left by the image and the space, the
  // image right by the title and the space, and they swap sides.
  kit::Button wide({0, 0, 200, 30});
  wide.setTitle("一二", kit::ControlState::kNormal);
  wide.setImage(kit::Image::filled({20, 20}, kit::Color::red()), kit::ControlState::kNormal);
  wide.layoutIfNeeded();
  const double shortTitle = wide.titleLabel()->frame().width;
  ASSERT_LT(shortTitle + 20, 200);
  setTitleLeftAndImageRightWithSpace(wide, 6);
  EXPECT_EQ(wide.titleEdgeInsets(), (kit::EdgeInsets{0, -46, 0, 0}));
  EXPECT_EQ(wide.imageEdgeInsets(), (kit::EdgeInsets{0, 0, 0, -2 * shortTitle - 6}));
  wide.setNeedsLayout();
  wide.layoutIfNeeded();
  EXPECT_LT(wide.titleLabel()->frame().maxX(), wide.imageView()->frame().x);
}

TEST_F(QKUIKitTest, FindSuperViewWithClassSkipsTheReceiver) {
  kit::TableViewCell cell;
  auto* inner = cell.contentView()->addSubview(std::make_unique<kit::View>());
  EXPECT_EQ(findSuperViewWithClass<kit::TableViewCell>(inner), &cell);
  EXPECT_EQ(findSuperViewWithClass<kit::TableViewCell>(&cell), nullptr);
}

TEST_F(QKUIKitTest, ResourceImagesPerStateKeepWhatIsMissing) {
  const std::string folder = env_.homePath() + "/images";
  std::filesystem::create_directories(folder);
  auto write = [&](const std::string& name, kit::Color color) {
    const std::vector<uint8_t> png = kit::Image::filled({4, 4}, color).pngData();
    std::ofstream(folder + "/" + name + ".png", std::ios::binary).write(reinterpret_cast<const char*>(png.data()),
                                                                       static_cast<std::streamsize>(png.size()));
  };
  write("ok", kit::Color::red());
  write("ok_selected", kit::Color::blue());
  kit::ImageLibrary::shared().setFolder(folder);
  kit::Button button;
  const kit::Image kept = kit::Image::filled({2, 2}, kit::Color::green());
  button.setImage(kept, kit::ControlState::kHighlighted);
  QKButton::qk_setResourceImage(button, "ok", std::nullopt);
  EXPECT_TRUE(button.imageForState(kit::ControlState::kNormal));
  EXPECT_TRUE(button.imageForState(kit::ControlState::kHighlighted).isSameObject(kept));
  EXPECT_EQ(button.imageForState(kit::ControlState::kSelected).bitmap()->straightPixel(0, 0), 0xFF0000FFu);
  QKButton::qk_setResourceImage(button, "", std::nullopt);
  EXPECT_FALSE(button.imageForState(kit::ControlState::kNormal));
  EXPECT_FALSE(QKImage::qk_resourceName("missing"));
  EXPECT_TRUE(QKImage::qk_resourceName("ok"));
}

TEST_F(QKUIKitTest, LabelResizesToItsWrappedText) {
  kit::Label label({10, 20, 100, 10});
  label.setFont(kit::Font::system(15));
  label.setText("一二三四五六七八九十一二三四五六七八");  // 18 characters of 15 points: three lines in 100
  const float bottom = QKLabel::qk_resizeToFit(label);
  EXPECT_EQ(label.numberOfLines(), 0);
  EXPECT_NEAR(label.frame().height, 3 * kit::Font::system(15).lineHeight(), 0.01);
  EXPECT_FLOAT_EQ(bottom, static_cast<float>(20 + label.frame().height));
}

TEST_F(QKUIKitTest, DeviceAndApplicationFacts) {
  EXPECT_TRUE(QKDevice::qk_isRetinaDisplay());
  kit::Screen::main().configure({414, 736}, 3);
  EXPECT_FALSE(QKDevice::qk_isRetinaDisplay());
  EXPECT_FALSE(BWXUIKit::isIphone5());
  kit::Screen::main().configure({320, 568}, 2);
  EXPECT_TRUE(BWXUIKit::isIphone5());
  kit::Application::shared().setStatusBarOrientation(kit::InterfaceOrientation::kLandscapeLeft);
  EXPECT_EQ(BWXUIKit::nowScreenWidth(), 568);
  kit::Application::shared().setStatusBarOrientation(kit::InterfaceOrientation::kUnknown);
  EXPECT_TRUE(BWXUIKit::isHorizontal());
  EXPECT_GT(QKDevice::qk_fileSystemSize(), QKDevice::qk_fileSystemFreeSize());
  EXPECT_DOUBLE_EQ(QKApplication::qk_applicationVersion(), static_cast<double>(2.1f));

  QKApplication::qk_decreaseNetworkActivityCounter();
  EXPECT_EQ(QKApplication::networkActivityCounterForTesting(), 0);
  QKApplication::qk_increaseNetworkActivityCounter();
  EXPECT_TRUE(kit::Application::shared().isNetworkActivityIndicatorVisible());
  QKApplication::qk_increaseNetworkActivityCounter();
  QKApplication::qk_decreaseNetworkActivityCounter();
  EXPECT_TRUE(kit::Application::shared().isNetworkActivityIndicatorVisible());
  QKApplication::qk_decreaseNetworkActivityCounter();
  EXPECT_FALSE(kit::Application::shared().isNetworkActivityIndicatorVisible());
}

}  // namespace
