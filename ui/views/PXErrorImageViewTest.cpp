#include "ui/views/PXErrorImageView.h"

#include <gtest/gtest.h>

#include "kit/testing/TestEnvironment.h"

namespace {

class RecordingErrorDelegate : public PXErrorImageViewDelegate {
 public:
  void PXErrorImageViewDidSelectBtn(PXErrorImageView& /*view*/, void* object) override {
    ++presses;
    lastObject = object;
  }
  int presses = 0;
  void* lastObject = this;
  kit::WeakPtrFactory<RecordingErrorDelegate> weakFactory{this};
};

TEST(PXErrorImageViewTest, LaysOutPictureTextsAndButtonFromThePictureSize) {
  kit::testing::TestEnvironment env;
  PXErrorImageView page(kit::Rect{0, 0, 320, 568});
  page.setImage(kit::Image::filled({100, 80}, kit::Color::red()));
  page.setTitleString("网络请求失败");
  page.layoutIfNeeded();
  EXPECT_EQ(page.imageView()->frame(), kit::Rect(110, 150.5, 100, 80));
  EXPECT_EQ(page.titleLabel()->frame(), kit::Rect(0, 250.5, 320, 17));
  EXPECT_EQ(page.contentLabel()->frame(), kit::Rect(0, 277.5, 320, 15));
  // A text line never set counts as not empty: the button stays below it.
  EXPECT_EQ(page.button()->frame(), kit::Rect(85, 312.5, 150, 35));
  EXPECT_EQ(page.button()->currentTitle(), "重新加载");

  page.setContentString("");
  EXPECT_EQ(page.button()->frame().y, 277.5);
  page.setContentString("请检查您的手机网络设置");
  EXPECT_EQ(page.button()->frame().y, 312.5);
}

TEST(PXErrorImageViewTest, EqualTextsDoNotLayOutAgain) {
  kit::testing::TestEnvironment env;
  PXErrorImageView page(kit::Rect{0, 0, 320, 568});
  page.setTitleString("标题");
  const int layouts = page.layoutCountForTesting();
  page.setTitleString("标题");
  EXPECT_EQ(page.layoutCountForTesting(), layouts);
  page.setTitleString("另一个");
  EXPECT_EQ(page.layoutCountForTesting(), layouts + 1);
}

TEST(PXErrorImageViewTest, ButtonTellsTheDelegateWithNothingAttached) {
  kit::testing::TestEnvironment env;
  PXErrorImageView page(kit::Rect{0, 0, 320, 568});
  page.button()->sendActionsForControlEvents(kit::ControlEvent::kTouchUpInside);  // no delegate: nothing
  RecordingErrorDelegate delegate;
  page.delegate = delegate.weakFactory.weakPtr();
  page.button()->sendActionsForControlEvents(kit::ControlEvent::kTouchUpInside);
  EXPECT_EQ(delegate.presses, 1);
  EXPECT_EQ(delegate.lastObject, nullptr);
}

}  // namespace
