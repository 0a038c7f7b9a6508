#include <gtest/gtest.h>

#include "core/kit/QKUserDefaults.h"
#include "kit/base/UserDefaults.h"
#include "kit/testing/TestEnvironment.h"

TEST(QKUserDefaultsTest, GeometryKeepsItsTextFormAndSurvivesARestart) {
  kit::testing::TestEnvironment env;
  QKUserDefaults::qk_setCGRect(kit::Rect(0.5, -2, 320, 568), "rect");
  QKUserDefaults::qk_setCGSize(kit::Size{44, 1.25}, "size");
  QKUserDefaults::qk_setCGPoint(kit::Point{3, 4}, "point");
  QKUserDefaults::qk_setNSRange(QKRange{7, 12}, "range");
  QKUserDefaults::qk_setLongLong(int64_t{1} << 40, "big");
  QKUserDefaults::qk_setFloat(0.5f, "f");
  QKUserDefaults::qk_setURL("https://h.invalid/a?b=1", "url");
  EXPECT_EQ(kit::UserDefaults::standard().stringForKey("rect"), "{{0.5, -2}, {320, 568}}");
  EXPECT_EQ(kit::UserDefaults::standard().stringForKey("range"), "{7, 12}");
  ASSERT_TRUE(QKUserDefaults::qk_synchronize());

  env.restartContext();
  EXPECT_EQ(QKUserDefaults::qk_rectForKey("rect"), kit::Rect(0.5, -2, 320, 568));
  EXPECT_EQ(QKUserDefaults::qk_sizeForKey("size"), (kit::Size{44, 1.25}));
  EXPECT_EQ(QKUserDefaults::qk_pointForKey("point"), (kit::Point{3, 4}));
  EXPECT_EQ(QKUserDefaults::qk_rangeForKey("range"), (QKRange{7, 12}));
  EXPECT_EQ(QKUserDefaults::qk_longLongForKey("big"), int64_t{1} << 40);
  EXPECT_EQ(QKUserDefaults::qk_floatForKey("f"), 0.5f);
  EXPECT_EQ(QKUserDefaults::qk_URLForKey("url"), "https://h.invalid/a?b=1");

  // Absent, or not a text form: zero values.
  EXPECT_EQ(QKUserDefaults::qk_rectForKey("absent"), kit::Rect());
  EXPECT_EQ(QKUserDefaults::qk_longForKey("absent"), 0);
  QKUserDefaults::qk_setObject(kit::Value{{"a", 1}}, "d");
  EXPECT_EQ(QKUserDefaults::qk_sizeForKey("d"), kit::Size());
  EXPECT_EQ(QKUserDefaults::qk_URLForKey("d"), std::nullopt);

  QKUserDefaults::qk_setNilValueForKey("rect");
  EXPECT_TRUE(QKUserDefaults::qk_objectForKey("rect").isNull());
}
