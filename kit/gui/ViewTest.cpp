#include "kit/gui/View.h"

#include <gtest/gtest.h>

#include "kit/gui/Button.h"
#include "kit/gui/Label.h"
#include "kit/gui/Path.h"
#include "kit/gui/Renderer.h"
#include "kit/gui/Window.h"
#include "kit/testing/GoldenImage.h"
#include "kit/testing/TestEnvironment.h"
#include "kit/testing/ViewTreeDump.h"

namespace kit {
namespace {

class ViewTest : public ::testing::Test {
 protected:
  testing::TestEnvironment env_;
};

TEST_F(ViewTest, HitTestingRules) {
  struct Case {
    const char* name;
    std::function<void(View& parent, View& child)> setUp;
    Point point;  // in the parent
    bool hitsChild;
  };
  const Case kCases[] = {
      {"plain child", [](View&, View&) {}, {15, 15}, true},
      {"hidden child", [](View&, View& c) { c.setHidden(true); }, {15, 15}, false},
      {"transparent child", [](View&, View& c) { c.setAlpha(0.005f); }, {15, 15}, false},
      {"faint but visible child", [](View&, View& c) { c.setAlpha(0.02f); }, {15, 15}, true},
      {"interaction off", [](View&, View& c) { c.setUserInteractionEnabled(false); }, {15, 15}, false},
      {"outside the parent, not clipping", [](View&, View& c) { c.setFrame({90, 90, 40, 40}); }, {110, 110}, false},
      {"parent scrolled past the child", [](View& p, View&) { p.setBounds({0, 40, 100, 100}); }, {15, 15}, false},
      {"child scaled up", [](View&, View& c) { c.setTransform(AffineTransform::scale(3, 3)); }, {3, 3}, true},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    View parent({0, 0, 100, 100});
    View* child = parent.addSubview(std::make_unique<View>(Rect{10, 10, 20, 20}));
    c.setUp(parent, *child);
    View* hit = parent.hitTest(c.point);
    EXPECT_EQ(hit == child, c.hitsChild);
  }
}

TEST_F(ViewTest, FrontMostSubviewWinsAndOrderCanChange) {
  View parent({0, 0, 100, 100});
  View* back = parent.addSubview(std::make_unique<View>(Rect{0, 0, 50, 50}));
  View* front = parent.addSubview(std::make_unique<View>(Rect{0, 0, 50, 50}));
  EXPECT_EQ(parent.hitTest({10, 10}), front);
  parent.bringSubviewToFront(back);
  EXPECT_EQ(parent.hitTest({10, 10}), back);
  parent.sendSubviewToBack(back);
  EXPECT_EQ(parent.hitTest({10, 10}), front);
  EXPECT_EQ(parent.hitTest({70, 70}), &parent);
  EXPECT_EQ(parent.hitTest({100, 50}), nullptr);
}

TEST_F(ViewTest, AddingAViewIntoItsOwnSubtreeIsIgnored) {
  auto root = std::make_unique<View>(Rect{0, 0, 10, 10});
  View* child = root->addSubview(std::make_unique<View>());
  // Ownership stays where it was: the call hands nothing over.
  std::unique_ptr<View> alias(root.get());
  child->addSubview(std::move(alias));
  EXPECT_EQ(root->superview(), nullptr);
  EXPECT_TRUE(child->subviews().empty());
  std::unique_ptr<View> self(child);
  child->addSubview(std::move(self));
  EXPECT_EQ(child->superview(), root.get());
  EXPECT_EQ(root->subviews().size(), 1u);
}

TEST_F(ViewTest, ConvertsPointsThroughOffsetsAndScrolling) {
  View root({0, 0, 320, 568});
  View* box = root.addSubview(std::make_unique<View>(Rect{10, 100, 300, 300}));
  box->setBounds({0, 200, 300, 300});  // scrolled down by 200
  View* inner = box->addSubview(std::make_unique<View>(Rect{5, 250, 50, 50}));
  EXPECT_EQ(inner->convertPointToView({0, 0}, nullptr), (Point{15, 150}));
  EXPECT_EQ(inner->convertPointToView({0, 0}, box), (Point{5, 250}));
  EXPECT_EQ(root.convertPointToView({15, 150}, inner), (Point{0, 0}));
  EXPECT_EQ(inner->convertRectToView(inner->bounds(), nullptr), (Rect{15, 150, 50, 50}));
}

TEST_F(ViewTest, AutoresizingFollowsTheSuperview) {
  View root({0, 0, 320, 480});
  View* stretch = root.addSubview(std::make_unique<View>(Rect{0, 64, 320, 416}));
  stretch->setAutoresizingMask(kFlexibleWidth | kFlexibleHeight);
  View* bottomBar = root.addSubview(std::make_unique<View>(Rect{0, 430, 320, 50}));
  bottomBar->setAutoresizingMask(kFlexibleTopMargin | kFlexibleWidth);
  View* fixed = root.addSubview(std::make_unique<View>(Rect{10, 10, 20, 20}));
  root.setFrame({0, 0, 375, 568});
  EXPECT_EQ(stretch->frame(), (Rect{0, 64, 375, 504}));
  EXPECT_EQ(bottomBar->frame(), (Rect{0, 518, 375, 50}));
  EXPECT_EQ(fixed->frame(), (Rect{10, 10, 20, 20}));
}

TEST_F(ViewTest, LayoutRunsOnceWhenMarked) {
  struct Counting : View {
    int layouts = 0;
    void layoutSubviews() override { ++layouts; }
  };
  Counting view;
  view.layoutIfNeeded();
  view.layoutIfNeeded();
  EXPECT_EQ(view.layouts, 1);
  view.setFrame({0, 0, 10, 10});
  view.layoutIfNeeded();
  EXPECT_EQ(view.layouts, 2);
}

TEST_F(ViewTest, TheScreenIsLaidOutBeforeItIsDrawn) {
  // A container that gives its child its whole area on layout, as a table
  // cell sizes a label for new text.
  struct Filling : View {
    View* child = nullptr;
    void layoutSubviews() override { child->setFrame(bounds()); }
  };
  Window window(Rect{0, 0, 40, 40});
  auto* filling = window.addSubview(std::make_unique<Filling>());
  filling->setFrame({0, 0, 40, 40});
  filling->child = filling->addSubview(std::make_unique<View>());
  filling->child->setBackgroundColor(Color::fromARGB(0xFFFF0000));
  window.makeKeyAndVisible();
  filling->child->setFrame({0, 0, 0, 0});
  filling->setNeedsLayout();

  const Image frame = Renderer::renderScreen(1);
  ASSERT_NE(frame.bitmap(), nullptr);
  EXPECT_EQ(frame.bitmap()->straightPixel(20, 20), 0xFFFF0000u);
}

TEST_F(ViewTest, DumpShowsTheTree) {
  View root({0, 0, 100, 60});
  root.setBackgroundColor(Color::white());
  auto* label = root.addSubview(std::make_unique<Label>(Rect{10, 10, 80, 20}));
  label->setText("温馨提示");
  label->setFont(Font::boldSystem(17));
  label->setTag(7);
  auto* button = root.addSubview(std::make_unique<Button>(Rect{10, 35, 80, 20}));
  button->setTitle("确定", ControlState::kNormal);
  button->setEnabled(false);
  button->layer()->setCornerRadius(5);
  root.layoutIfNeeded();
  EXPECT_EQ(testing::dumpViewTree(root, {.includeHidden = true, .includeLayers = false}),
            "kit::View frame=(0,0,100,60) bg=#FFFFFFFF\n"
            "  kit::Label frame=(10,10,80,20) tag=7 text=\"温馨提示\" font=\".SystemFont-Bold 17\" color=#FF000000\n"
            "  kit::Button frame=(10,35,80,20) radius=5 title=\"确定\" disabled\n");
}

// A border lies inside its view: a view of no width shows none of it (not a
// stroke folded back outside), a view thinner than two borders is all border.
TEST_F(ViewTest, ABorderNeverReachesOutsideItsView) {
  View root({0, 0, 30, 20});
  root.setBackgroundColor(Color::white());
  auto bordered = [&](Rect frame) {
    auto* v = root.addSubview(std::make_unique<View>(frame));
    v->layer()->setBorderWidth(1.5);
    v->layer()->setBorderColor(Color::fromARGB(0xFFFF0000));
    v->layer()->setCornerRadius(3);
    return v;
  };
  bordered({10, 2, 0, 16});
  bordered({20, 2, 2, 16});
  root.layoutIfNeeded();
  const Image image = Renderer::renderToImage(root, 1);
  for (int y = 0; y < 20; ++y) {
    for (int x = 0; x < 19; ++x) {
      ASSERT_EQ(image.bitmap()->straightPixel(x, y), 0xFFFFFFFFu) << x << "," << y;
    }
  }
  EXPECT_EQ(image.bitmap()->straightPixel(20, 10), 0xFFFF0000u);
  EXPECT_EQ(image.bitmap()->straightPixel(21, 10), 0xFFFF0000u);
  EXPECT_EQ(image.bitmap()->straightPixel(23, 10), 0xFFFFFFFFu);

  // A rounded rectangle of negative size has no corners to round.
  EXPECT_EQ(Path::roundedRect({10, 2, -1.5, 16}, 3), Path::rect({10, 2, -1.5, 16}));
}

// A small composed view: a rounded box with a border, a title, a message in
// two lines, a hairline and a button with a stretchable background.
TEST_F(ViewTest, RendersAComposedViewLikeTheGolden) {
  View root({0, 0, 200, 130});
  root.setBackgroundColor(Color::fromARGB(0xB3000000));
  auto* box = root.addSubview(std::make_unique<View>(Rect{10, 10, 180, 110}));
  box->setBackgroundColor(Color::fromFloats(0.957f, 0.957f, 0.957f, 0.92f));
  box->layer()->setCornerRadius(5);
  box->layer()->setBorderWidth(1);
  box->layer()->setBorderColor(Color::fromARGB(0xFFD4D4D4));
  auto* title = box->addSubview(std::make_unique<Label>(Rect{0, 8, 180, 22}));
  title->setText("温馨提示");
  title->setFont(Font::boldSystem(17));
  title->setTextAlignment(TextAlign::kCenter);
  title->setTextColor(Color::fromARGB(0xFF5C5C5E));
  auto* message = box->addSubview(std::make_unique<Label>(Rect{10, 31, 160, 42}));
  message->setText("登陆已失效，请重新登陆后再查看消息");
  message->setNumberOfLines(0);
  message->setFont(Font::system(14));
  auto* line = box->addSubview(std::make_unique<View>(Rect{0, 76, 180, 0.5}));
  line->setBackgroundColor(Color::fromARGB(0xFFD4D4D4));
  auto* button = box->addSubview(std::make_unique<Button>(Rect{40, 80, 100, 26}));
  button->setTitle("确定", ControlState::kNormal);
  button->setTitleColor(Color::fromARGB(0xFF5897D5), ControlState::kNormal);
  button->setBackgroundImage(Image::filled({10, 10}, Color::white()).resizable({4, 4, 4, 4}), ControlState::kNormal);
  root.layoutIfNeeded();

  const Image image = Renderer::renderToImage(root, 2);
  EXPECT_EQ(image.pixelWidth(), 400);
  const testing::GoldenResult result = testing::matchesGolden(image, "gui/composed_box");
  EXPECT_TRUE(result) << result.message;
}

}  // namespace
}  // namespace kit
