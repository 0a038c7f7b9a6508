#include "ui/views/PXTapImageView.h"

#include <gtest/gtest.h>

#include "kit/gui/Window.h"
#include "kit/testing/EventInjector.h"
#include "kit/testing/TestEnvironment.h"

namespace {

class TapRecorder : public PXTapImageViewDelegate {
 public:
  void tappedWithObject(PXTapImageView& view) override { tapped.push_back(std::any_cast<int>(view.identifier)); }
  std::vector<int> tapped;
  kit::WeakPtrFactory<TapRecorder> weakFactory{this};
};

TEST(PXTapImageViewTest, TapTellsTheDelegateWithTheViewAndItsIdentifier) {
  kit::testing::TestEnvironment env;
  kit::Window window(kit::Rect{0, 0, 320, 568});
  window.makeKeyAndVisible();
  auto* view = window.addSubview(std::make_unique<PXTapImageView>(kit::Rect{10, 10, 100, 80}));
  EXPECT_EQ(view->progressView()->frame(), kit::Rect(10, 30, 80, 20));
  EXPECT_TRUE(view->progressView()->isHidden());
  view->identifier = 3;
  kit::testing::tap(view);  // no delegate: nothing
  env.runUntilIdle();
  TapRecorder recorder;
  view->t_delegate = recorder.weakFactory.weakPtr();
  kit::testing::tap(view);
  env.runUntilIdle();
  EXPECT_EQ(recorder.tapped, (std::vector<int>{3}));
}

}  // namespace
