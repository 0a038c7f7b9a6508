#include "kit/gui/Geometry.h"

#include <gtest/gtest.h>

#include <numbers>

#include "kit/gui/Color.h"

namespace kit {
namespace {

TEST(GeometryTest, RectEdgesAreHalfOpen) {
  const Rect r{10, 20, 30, 40};
  EXPECT_TRUE(r.contains({10, 20}));
  EXPECT_TRUE(r.contains({39.9, 59.9}));
  EXPECT_FALSE(r.contains({40, 30}));
  EXPECT_FALSE(r.contains({20, 60}));
  EXPECT_EQ(r.center(), (Point{25, 40}));
}

TEST(GeometryTest, IntersectionUnionAndInsets) {
  const Rect a{0, 0, 100, 50};
  const Rect b{80, 40, 50, 50};
  EXPECT_EQ(a.intersection(b), (Rect{80, 40, 20, 10}));
  EXPECT_EQ(a.united(b), (Rect{0, 0, 130, 90}));
  EXPECT_EQ(a.intersection({200, 0, 5, 5}), Rect());
  EXPECT_EQ(a.inset({1, 2, 3, 4}), (Rect{2, 1, 94, 46}));
  EXPECT_EQ((Rect{0.5, 0.25, 10, 10}).integral(), (Rect{0, 0, 11, 11}));
}

TEST(GeometryTest, TransformsComposeAndInvert) {
  const AffineTransform t = AffineTransform::scale(2, 3).translated(5, 7);
  const Point p = t.apply(Point{1, 1});
  EXPECT_DOUBLE_EQ(p.x, 12);
  EXPECT_DOUBLE_EQ(p.y, 24);
  const Point back = t.inverted()->apply(p);
  EXPECT_NEAR(back.x, 1, 1e-12);
  EXPECT_NEAR(back.y, 1, 1e-12);
  EXPECT_FALSE(AffineTransform::scale(0, 1).inverted());
  const Point turned = AffineTransform::rotation(std::numbers::pi / 2).apply(Point{1, 0});
  EXPECT_NEAR(turned.x, 0, 1e-12);
  EXPECT_NEAR(turned.y, 1, 1e-12);
}

TEST(ColorTest, PackedForms) {
  struct Case {
    const char* name;
    Color color;
    uint32_t argb;
  };
  const Case kCases[] = {
      {"hex opaque grey", Color::fromARGB(0xFF2B2B2B), 0xFF2B2B2B},
      {"hex transparent", Color::fromARGB(0x002B2B2B), 0x002B2B2B},
      {"rgb ignores the top byte", Color::fromRGB(0x7F112233), 0xFF112233},
      {"rgba low byte is alpha", Color::fromRGBA(0xFF000080), 0x80FF0000},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.color.toARGB(), c.argb);
  }
  EXPECT_FLOAT_EQ(Color::fromRGBA(0xFF000080).a, 128.0f / 255.0f);
  EXPECT_EQ(Color::fromARGB(0xFF5897D5).toString(), "#FF5897D5");
}

}  // namespace
}  // namespace kit
