#include "ui/province/PXSelectProvinceViewController.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "kit/gui/Screen.h"
#include "kit/testing/GoldenImage.h"
#include "kit/testing/TestEnvironment.h"
#include "testsupport/screen/PXScreenTest.h"
#include "ui/base/PXNavigationController.h"
#include "ui/province/PXPlateProvinceList.h"
#include "ui/province/PXSelectProvinceButton.h"

namespace {

using namespace std::chrono_literals;

// A calling form: keeps the reported prefixes and whether the picker was still open then.
class RecordingForm : public PXSelectProvinceDelegate {
 public:
  explicit RecordingForm(std::function<bool()> pickerOpen) : pickerOpen_(std::move(pickerOpen)) {}
  void didSelectSimpleProvince(const std::string& simple) override {
    chosen.push_back(simple);
    openWhenTold.push_back(pickerOpen_());
  }
  std::vector<std::string> chosen;
  std::vector<bool> openWhenTold;
  kit::WeakPtrFactory<RecordingForm> weakFactory{this};

 private:
  std::function<bool()> pickerOpen_;
};

class PXSelectProvinceViewControllerTest : public PXScreenTest {
 protected:
  // As every form opens it: the root of its own stack, presented.
  PXSelectProvinceViewController* present(std::optional<std::string> current) {
    auto picker = kit::ViewController::create<PXSelectProvinceViewController>();
    picker->setSelectProvince(std::move(current));
    picker->delegate = form_.weakFactory.weakPtr();
    picker->setIsFromDissMiss(true);
    PXSelectProvinceViewController* raw = picker.get();
    navigation().presentViewController(kit::ViewController::create<PXNavigationController>(std::move(picker)), false);
    env().runUntilIdle();
    return raw;
  }
  bool pickerOpen() { return navigation().presentedViewController() != nullptr; }
  static PXSelectProvinceButton* cell(PXSelectProvinceViewController* picker, int index) {
    return dynamic_cast<PXSelectProvinceButton*>(
        picker->scrollView()->viewWithTag(PXSelectProvinceViewController::kFirstTag + index));
  }

  RecordingForm form_{[this] { return pickerOpen(); }};
};

TEST_F(PXSelectProvinceViewControllerTest, GridHasEightRowsWithSingleInnerLines) {
  PXSelectProvinceViewController* picker = present(std::nullopt);
  EXPECT_EQ(picker->title(), "全国车牌");
  const double w = 320 / 4.0;
  const double h = w - 15;
  EXPECT_EQ(picker->scrollView()->contentSize(), (kit::Size{320, 8 * h}));
  // The prefixes in the order the grid shows them, written out here so that a
  // changed table shows up.
  const std::pair<const char*, const char*> kExpected[] = {
      {"京", "北京"}, {"粤", "广东"}, {"沪", "上海"}, {"津", "天津"},   {"湘", "湖南"},   {"鄂", "湖北"},
      {"豫", "河南"}, {"冀", "河北"}, {"苏", "江苏"}, {"浙", "浙江"},   {"赣", "江西"},   {"川", "四川"},
      {"贵", "贵州"}, {"皖", "安徽"}, {"鲁", "山东"}, {"晋", "山西"},   {"辽", "辽宁"},   {"吉", "吉林"},
      {"闽", "福建"}, {"渝", "重庆"}, {"桂", "广西"}, {"宁", "宁夏"},   {"青", "青海"},   {"云", "云南"},
      {"琼", "海南"}, {"陕", "陕西"}, {"甘", "甘肃"}, {"黑", "黑龙江"}, {"蒙", "内蒙古"}, {"新", "新疆"},
      {"藏", "西藏"},
  };
  ASSERT_EQ(plateProvinceList().size(), 31u);
  for (int i = 0; i < 31; ++i) {
    SCOPED_TRACE(kExpected[i].first);
    PXSelectProvinceButton* button = cell(picker, i);
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(button->frame(), (kit::Rect{w * (i % 4), h * (i / 4), w, h}));
    EXPECT_EQ(button->simpleLabel()->text(), kExpected[i].first);
    EXPECT_EQ(button->provinceLabel()->text(), kExpected[i].second);
    EXPECT_EQ(button->verticalLineView()->isHidden(), i % 4 == 3);
    EXPECT_FALSE(button->horizonLineView()->isHidden());
    EXPECT_EQ(button->topLineView()->isHidden(), i >= 4);
  }
  EXPECT_EQ(cell(picker, 31), nullptr);
  // The last row: 蒙, 新 and 藏 from the left; 藏 keeps its right border.
  EXPECT_EQ(cell(picker, 28)->simpleLabel()->text(), "蒙");
  EXPECT_EQ(cell(picker, 28)->frame().origin(), (kit::Point{0, 7 * h}));
  EXPECT_EQ(cell(picker, 29)->simpleLabel()->text(), "新");
  EXPECT_EQ(cell(picker, 30)->simpleLabel()->text(), "藏");
  EXPECT_EQ(cell(picker, 30)->frame().origin(), (kit::Point{2 * w, 7 * h}));
  EXPECT_FALSE(cell(picker, 30)->verticalLineView()->isHidden());
}

TEST_F(PXSelectProvinceViewControllerTest, HighlightsOnlyTheCurrentPrefix) {
  struct Case {
    const char* name;
    std::optional<std::string> current;
    int highlighted;  // -1: none
  };
  const Case kCases[] = {
      {"first", "京", 0}, {"last", "藏", 30}, {"not a prefix", "港", -1}, {"a whole plate", "京A", -1},
      {"none", std::nullopt, -1},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    PXSelectProvinceViewController* picker = present(c.current);
    for (int i = 0; i < 31; ++i) {
      PXSelectProvinceButton* button = cell(picker, i);
      const bool selected = i == c.highlighted;
      EXPECT_EQ(button->backgroundColor(), selected ? kit::Color::fromARGB(0xFF939393) : kit::Color::white()) << i;
      EXPECT_EQ(button->simpleLabel()->textColor(),
                selected ? kit::Color::white() : kit::Color::fromARGB(0xFF5C5C5E));
      EXPECT_EQ(button->provinceLabel()->textColor(), kit::Color::fromARGB(selected ? 0xFFEBEBEB : 0xFFA1A1A1));
    }
    navigation().dismissViewController(false);
    env().runUntilIdle();
  }
}

TEST_F(PXSelectProvinceViewControllerTest, ATapReportsThePrefixThenCloses) {
  PXSelectProvinceViewController* picker = present("京");
  ASSERT_TRUE(tap(cell(picker, 29)));
  EXPECT_EQ(form_.chosen, std::vector<std::string>{"新"});
  EXPECT_EQ(form_.openWhenTold, std::vector<bool>{true});
  env().fastForwardBy(1s);
  EXPECT_FALSE(pickerOpen());

  // A form that is gone hears nothing, and the picker still closes.
  picker = present("京");
  picker->delegate = nullptr;
  ASSERT_TRUE(tap(cell(picker, 0)));
  env().fastForwardBy(1s);
  EXPECT_FALSE(pickerOpen());
  EXPECT_EQ(form_.chosen.size(), 1u);
}

TEST_F(PXSelectProvinceViewControllerTest, TheCloseButtonReportsNothing) {
  PXSelectProvinceViewController* picker = present("京");
  ASSERT_TRUE(tap(picker->navigationItem().leftBarButtonItem()->customView()));
  env().fastForwardBy(1s);
  EXPECT_FALSE(pickerOpen());
  EXPECT_TRUE(form_.chosen.empty());
}

TEST_F(PXSelectProvinceViewControllerTest, PushedItPopsAfterTheTap) {
  push(kit::ViewController::create<PXBaseViewController>());  // the form
  auto picker = kit::ViewController::create<PXSelectProvinceViewController>();
  picker->delegate = form_.weakFactory.weakPtr();
  PXSelectProvinceViewController* raw = push(std::move(picker));
  ASSERT_EQ(navigation().viewControllers().size(), 2u);
  ASSERT_TRUE(tap(cell(raw, 3)));
  env().fastForwardBy(1s);
  EXPECT_EQ(form_.chosen, std::vector<std::string>{"津"});
  EXPECT_EQ(navigation().viewControllers().size(), 1u);
}

TEST_F(PXSelectProvinceViewControllerTest, GridLooksLikeTheGolden) {
  present("京");
  env().fastForwardBy(1s);
  const kit::testing::GoldenResult result = kit::testing::matchesGolden(screenshot(), "ui/province_picker");
  EXPECT_TRUE(result) << result.message;
}

TEST(PXSelectProvinceButtonTest, TypeSizesFollowTheScreenScale) {
  struct Case {
    double scale;
    double simple;
    double province;
  };
  for (const Case& c : {Case{2, 17, 13}, Case{3, 19, 15}, Case{1, 17, 13}}) {
    SCOPED_TRACE(c.scale);
    kit::testing::TestEnvironment env;
    kit::Screen::main().configure({375, 667}, c.scale);
    PXSelectProvinceButton button({0, 0, 93.75, 78.75});
    EXPECT_EQ(button.simpleLabel()->font().pointSize(), c.simple);
    EXPECT_EQ(button.provinceLabel()->font().pointSize(), c.province);
    EXPECT_EQ(button.simpleLabel()->frame(), (kit::Rect{0, (78.75 - 2 * c.simple - 1) / 2, 93.75, c.simple}));
    EXPECT_EQ(button.provinceLabel()->frame().y, button.simpleLabel()->frame().maxY() + 5);
    EXPECT_EQ(button.horizonLineView()->frame().height, 1 / c.scale);
  }
}

}  // namespace
