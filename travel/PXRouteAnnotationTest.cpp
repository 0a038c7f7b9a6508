#include "travel/PXRouteAnnotation.h"

#include <gtest/gtest.h>

#include "kit/base/Log.h"
#include "kit/gui/Animation.h"
#include "kit/gui/Label.h"
#include "kit/gui/Layer.h"
#include "kit/gui/Painter.h"
#include "kit/gui/Renderer.h"
#include "kit/testing/TestEnvironment.h"
#include "ui/views/PXTextCircleView.h"

namespace {

std::shared_ptr<PXRouteAnnotation> routePin(uint64_t type, bool selected = false, std::string text = "") {
  auto pin = std::make_shared<PXRouteAnnotation>();
  pin->type = type;
  pin->selected = selected;
  pin->text = std::move(text);
  pin->coordinate = {31.82, 117.23};
  return pin;
}

int circles(const kit::AnnotationView& view) {
  int n = 0;
  for (const auto& layer : view.layer()->sublayers()) n += dynamic_cast<kit::ShapeLayer*>(layer.get()) != nullptr;
  return n;
}

class PXRouteAnnotationTest : public ::testing::Test {
 protected:
  void SetUp() override { map_.setFrame(kit::Rect(0, 0, 100, 100)); }
  kit::testing::TestEnvironment env_;
  kit::MapView map_;
};

TEST_F(PXRouteAnnotationTest, EachTypeHasItsPictureOffsetAndExtras) {
  enum Extra { kNone, kCircle, kLabel };
  struct Case {
    const char* image;
    double offsetFromHalfHeight;  // the offset is -h/2 + this; NAN: no offset
    Extra extra;
  };
  const Case cases[] = {
      {"pin_start", 0, kNone},       {"pin_end", 1, kNone},       {"ico_pos", NAN, kNone},
      {"ico_pos_event", NAN, kNone}, {"pin_end_unexcept", NAN, kNone}, {"pin_boy", 0, kCircle},
      {"pin_girl", 0, kCircle},      {"pin_new", NAN, kNone},     {"pin_old", NAN, kNone},
      {"pin_end_set", 0, kLabel},    {"pin_alarm", NAN, kNone},   {"pin_boy_me", 0, kNone},
      {"pin_girl_me", 0, kNone},
  };
  for (uint64_t type = 0; type < 13; ++type) {
    const Case& c = cases[type];
    auto pin = routePin(type);
    std::unique_ptr<kit::AnnotationView> view = pin->getAnnotationView(map_);
    ASSERT_NE(view, nullptr) << type;
    kit::Image expected = kit::Image::named(c.image);
    ASSERT_FALSE(expected.isNull()) << c.image;
    EXPECT_TRUE(view->image().isSameObject(expected)) << type;
    EXPECT_EQ(view->reuseIdentifier(), c.image);
    EXPECT_EQ(view->annotation(), pin);
    EXPECT_FALSE(view->canShowCallout());
    const double h = expected.size().height;
    const kit::Point offset = std::isnan(c.offsetFromHalfHeight) ? kit::Point{0, 0}
                                                                  : kit::Point{0, -h / 2 + c.offsetFromHalfHeight};
    EXPECT_EQ(view->centerOffset(), offset) << type;
    EXPECT_EQ(dynamic_cast<PXTextCircleView*>(view->viewWithTag(PXRouteAnnotation::kTextCircleTag)) != nullptr,
              c.extra == kCircle)
        << type;
    EXPECT_EQ(dynamic_cast<kit::Label*>(view->viewWithTag(PXRouteAnnotation::kLabelTag)) != nullptr, c.extra == kLabel)
        << type;
    EXPECT_EQ(circles(*view), 0) << type;
  }
  EXPECT_EQ(routePin(13)->getAnnotationView(map_), nullptr);
}

TEST_F(PXRouteAnnotationTest, SelectedPinsTakeTheirVariantAndPulse) {
  std::unique_ptr<kit::AnnotationView> view = routePin(7, true)->getAnnotationView(map_);
  EXPECT_EQ(view->reuseIdentifier(), "pin_new_selected");
  EXPECT_TRUE(view->image().isSameObject(kit::Image::named("pin_new_selected")));
  ASSERT_EQ(circles(*view), 1);
  auto* circle = dynamic_cast<kit::ShapeLayer*>(view->layer()->sublayers().back().get());
  EXPECT_EQ(circle->strokeColor(), kit::Color::fromRGB(0x2AB1FA));
  EXPECT_EQ(circle->fillColor(), kit::Color::clear());
  EXPECT_EQ(circle->lineWidth(), 3);
  EXPECT_EQ(circle->bounds().width, view->bounds().width);
  EXPECT_EQ(circle->position(), view->bounds().center());
  auto* group = dynamic_cast<kit::AnimationGroup*>(circle->animation(PXRouteAnnotation::kExpandAnimationKey));
  ASSERT_NE(group, nullptr);
  EXPECT_EQ(group->duration, 2);
  EXPECT_EQ(group->repeatCount, kit::Animation::kRepeatForever);
  EXPECT_FALSE(group->removedOnCompletion);
  ASSERT_EQ(group->animations.size(), 2U);
  auto* scale = dynamic_cast<kit::BasicAnimation*>(group->animations[0].get());
  ASSERT_NE(scale, nullptr);
  EXPECT_EQ(scale->keyPath, "transform.scale");
  EXPECT_EQ(std::get<double>(*scale->fromValue), 1.1);
  EXPECT_EQ(std::get<double>(*scale->toValue), 1.8);
  auto* fade = dynamic_cast<kit::KeyframeAnimation*>(group->animations[1].get());
  ASSERT_NE(fade, nullptr);
  EXPECT_EQ(fade->keyPath, "opacity");
  EXPECT_EQ(fade->keyTimes, (std::vector<double>{0, 0.5, 1}));

  // No selected picture of "ico_pos": the plain one under the selected name, and no circle,
  // and the absent variant is not reported as a missing picture.
  std::vector<std::string> warnings;
  const int sink = kit::Log::addSink([&](kit::LogLevel level, const std::string& line) {
    if (level >= kit::LogLevel::kWarning) warnings.push_back(line);
  });
  std::unique_ptr<kit::AnnotationView> plain = routePin(2, true)->getAnnotationView(map_);
  std::unique_ptr<kit::AnnotationView> boy = routePin(5, true)->getAnnotationView(map_);
  kit::Log::removeSink(sink);
  EXPECT_EQ(plain->reuseIdentifier(), "ico_pos_selected");
  EXPECT_TRUE(plain->image().isSameObject(kit::Image::named("ico_pos")));
  EXPECT_EQ(circles(*plain), 0);
  EXPECT_TRUE(boy->image().isSameObject(kit::Image::named("pin_boy")));
  EXPECT_EQ(warnings, std::vector<std::string>{});
}

TEST_F(PXRouteAnnotationTest, AReusedViewCarriesOneCircleAndTheNewText) {
  struct Delegate : kit::MapViewDelegate {
    std::unique_ptr<kit::AnnotationView> viewForAnnotation(kit::MapView& map,
                                                           const std::shared_ptr<kit::PointAnnotation>& a) override {
      return std::static_pointer_cast<PXRouteAnnotation>(a)->getAnnotationView(map);
    }
    kit::WeakPtrFactory<kit::MapViewDelegate> weak{this};
  } delegate;
  map_.setDelegate(delegate.weak.weakPtr());

  auto first = routePin(10, true);
  map_.addAnnotation(first);
  kit::AnnotationView* view = map_.viewForAnnotation(first.get());
  map_.removeAnnotation(first);
  auto second = routePin(10, true);
  map_.addAnnotation(second);
  EXPECT_EQ(map_.viewForAnnotation(second.get()), view);
  EXPECT_EQ(view->annotation(), second);
  EXPECT_EQ(circles(*view), 1);

  auto end = routePin(9);
  map_.addAnnotation(end);
  auto* label = dynamic_cast<kit::Label*>(map_.viewForAnnotation(end.get())->viewWithTag(PXRouteAnnotation::kLabelTag));
  EXPECT_EQ(label->text(), "设为终点");
  map_.removeAnnotation(end);
  auto named = routePin(9, false, "天鹅湖");
  map_.addAnnotation(named);
  label = dynamic_cast<kit::Label*>(map_.viewForAnnotation(named.get())->viewWithTag(PXRouteAnnotation::kLabelTag));
  EXPECT_EQ(label->text(), "天鹅湖");

  auto me = routePin(5, false, "王");
  map_.addAnnotation(me);
  auto* circle =
      dynamic_cast<PXTextCircleView*>(map_.viewForAnnotation(me.get())->viewWithTag(PXRouteAnnotation::kTextCircleTag));
  EXPECT_EQ(circle->text(), "王");
}

TEST_F(PXRouteAnnotationTest, TheLineIsStrokedTwiceTheSecondTwoPointsThinner) {
  struct Case {
    kit::Color stroke, fill;
    double width;
    int edgeRow;
    uint32_t edge, middle;  // an edge row and row 50 of a line along y = 50
  };
  const Case cases[] = {
      {kit::Color::red(), kit::Color::green(), 6, 47, 0xFFFF0000, 0xFF00FF00},  // a 1-point border
      {kit::Color::red(), kit::Color::red(), 5, 48, 0xFFFF0000, 0xFFFF0000},    // one line of width 5
  };
  for (const Case& c : cases) {
    kit::MapView map;
    map.setFrame(kit::Rect(0, 0, 100, 100));
    map.setMapStatus({14, {31.82, 117.23}});
    auto line = std::make_shared<kit::Polyline>(
        std::vector<kit::LocationCoordinate2D>{{31.82, 117.2}, {31.82, 117.26}});
    PXPolylineView view(line);
    view.strokeColor = c.stroke;
    view.fillColor = c.fill;
    view.lineWidth = c.width;
    EXPECT_EQ(view.polyline(), line);
    kit::ImageContext context(kit::Size{100, 100}, 1);
    view.drawOverlay(map, context.painter());
    kit::Image image = context.image();
    EXPECT_EQ(image.bitmap()->straightPixel(50, c.edgeRow), c.edge) << c.width;
    EXPECT_EQ(image.bitmap()->straightPixel(50, 50), c.middle) << c.width;
    EXPECT_EQ(image.bitmap()->straightPixel(50, 44) >> 24, 0U) << c.width;  // nothing outside
  }
}

}  // namespace
