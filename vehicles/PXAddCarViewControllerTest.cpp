#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>

#include "kit/gui/Screen.h"
#include "kit/testing/EventInjector.h"
#include "testsupport/screen/PXScreenTest.h"
#include "ui/alerts/PXMaskAlertView.h"
#include "ui/base/PXBaseViewController.h"
#include "vehicles/PXAddCarViewController.h"

namespace {

using ::testing::Contains;
using ::testing::Pair;
using namespace std::chrono_literals;

// The opener: it keeps what the form hands back.
class Opener : public PXAddCarDelegate {
 public:
  void successAddCar(const PXVehicleItem& item) override { added = item; }
  std::optional<PXVehicleItem> added;
  kit::WeakPtrFactory<Opener> weakFactory{this};
};

class PXAddCarTest : public PXScreenTest {
 protected:
  PXAddCarTest() { push(kit::ViewController::create<PXBaseViewController>()); }
  PXAddCarViewController* open(int32_t carType = 0) {
    auto form = kit::ViewController::create<PXAddCarViewController>();
    form->setCarType(carType);
    form->delegate = opener_.weakFactory.weakPtr();
    return push(std::move(form));
  }
  std::string alertMessage() { return alerts().empty() ? "" : alerts().back()->message(); }

  Opener opener_;
};

TEST_F(PXAddCarTest, PlateRulesOnlyWithACheckedCarType) {
  // The keyboard capitalises what is typed; a paste brings lower case in.
  struct Case {
    int32_t carType;
    const char* typed;
    const char* pasted;
    const char* shown;
  };
  for (const Case& c : {Case{0, "", "ab12", "ab12"}, Case{0, "A B1234567", "", "AB1234567"},
                        Case{1, "", "ab12", "AB12"}, Case{1, "ABC1234", "", "ABC123"},
                        Case{2, "A12345", "b", "A12345"}}) {
    SCOPED_TRACE(std::string(c.typed) + "|" + c.pasted);
    PXAddCarViewController* form = open(c.carType);
    typeText(form->carNumberTextField(), c.typed);
    if (*c.pasted) kit::testing::paste(c.pasted);
    EXPECT_EQ(form->carNumberTextField()->text(), c.shown);
    navigation().popViewController(false);
    env().runUntilIdle();
  }
}

TEST_F(PXAddCarTest, TheAddButtonWaitsForBothFields) {
  PXAddCarViewController* form = open();
  EXPECT_FALSE(form->rightButton()->isEnabled());
  ASSERT_TRUE(typeText(form->carNumberTextField(), "A1"));
  EXPECT_FALSE(form->rightButton()->isEnabled());
  ASSERT_TRUE(typeText(form->engineNumberTextField(), "E"));
  EXPECT_TRUE(form->rightButton()->isEnabled());
}

TEST_F(PXAddCarTest, EachMissingOrWrongEntryHasItsAlertAndSendsNothing) {
  struct Case {
    int32_t carType;
    const char* plate;
    const char* engine;
    const char* prefix;
    const char* message;
  };
  for (const Case& c : {Case{0, "", "", "京", "发动机号不能为空"}, Case{0, "", "E1", "京", "车牌号不能为空"},
                        Case{1, "A12345", "E1", "", "车牌号前缀不能为空"},
                        Case{1, "ABCD", "E1", "京", "车牌号不合法"}}) {
    SCOPED_TRACE(c.message);
    PXAddCarViewController* form = open(c.carType);
    form->carNumberTextField()->setText(c.plate);
    form->engineNumberTextField()->setText(c.engine);
    form->provinceLabel()->setText(c.prefix);
    form->rightBarButtonItemPressed(*form->rightButton());
    EXPECT_EQ(alertMessage(), c.message);
    ASSERT_TRUE(tapAlertButton(0));
    navigation().popViewController(false);
    env().fastForwardBy(1s);
  }
  EXPECT_EQ(server().requestCount("car/attest/apply"), 0u);
}

TEST_F(PXAddCarTest, AnAcceptedCarIsHandedBackUnderReview) {
  server().reply("car/attest/apply", R"({"error":0,"message":"","data":{"sid":77}})");
  PXAddCarViewController* form = open();
  ASSERT_TRUE(typeText(form->carNumberTextField(), ""));
  ASSERT_TRUE(kit::testing::paste("ab12"));  // the checks of car types 1 and 2 are off
  ASSERT_TRUE(typeText(form->engineNumberTextField(), "e0931x"));
  ASSERT_TRUE(typeText(form->engineNumberTextField(), "\n"));  // the engine field's Done submits
  ASSERT_TRUE(env().runUntil([&] { return opener_.added.has_value(); }));
  const auto& sent = server().lastRequest("car/attest/apply");
  EXPECT_EQ(sent.method, "POST");
  EXPECT_THAT(sent.form, Contains(Pair("carno", "京ab12")));
  EXPECT_THAT(sent.form, Contains(Pair("engine_no", "E0931X")));
  EXPECT_THAT(sent.form, Contains(Pair("pos", "{}")));
  EXPECT_EQ(opener_.added->car_id, "77");
  EXPECT_EQ(opener_.added->car_no, "京ab12");
  EXPECT_EQ(opener_.added->status, 0);
  env().fastForwardBy(1s);
  EXPECT_EQ(navigation().viewControllers().size(), 1u);
}

// A checked plate may end in the character of its use; blanks a paste brings are not sent.
TEST_F(PXAddCarTest, ACheckedPlateOfARealCarIsSentWithoutBlanks) {
  server().reply("car/attest/apply", R"({"error":0,"message":"","data":{"sid":78}})");
  PXAddCarViewController* form = open(2);
  ASSERT_TRUE(typeText(form->carNumberTextField(), ""));
  ASSERT_TRUE(kit::testing::paste("A123挂 "));
  ASSERT_TRUE(typeText(form->engineNumberTextField(), "E1"));
  ASSERT_TRUE(typeText(form->engineNumberTextField(), "\n"));
  ASSERT_TRUE(env().runUntil([&] { return opener_.added.has_value(); }));
  EXPECT_THAT(server().lastRequest("car/attest/apply").form, Contains(Pair("carno", "京A123挂")));
}

TEST_F(PXAddCarTest, AnswersWithoutSidOrWithAnErrorAsTheyShould) {
  server().reply("car/attest/apply", R"({"error":3,"message":"车辆已绑定"})");
  PXAddCarViewController* form = open();
  form->carNumberTextField()->setText("A1");
  form->engineNumberTextField()->setText("E1");
  form->rightBarButtonItemPressed(*form->rightButton());
  ASSERT_TRUE(env().runUntil([&] { return !alerts().empty(); }));
  EXPECT_EQ(alertMessage(), "车辆已绑定");
  EXPECT_FALSE(opener_.added);
  ASSERT_TRUE(tapAlertButton(0));
  EXPECT_EQ(navigation().topViewController(), form) << "the form stays for another try";

  server().reply("car/attest/apply", R"({"error":0,"message":"","data":{}})");
  form->rightBarButtonItemPressed(*form->rightButton());
  ASSERT_TRUE(env().runUntil([&] { return opener_.added.has_value(); }));
  EXPECT_EQ(opener_.added->car_id, "");
  env().fastForwardBy(1s);
  EXPECT_EQ(navigation().viewControllers().size(), 1u);
}

TEST_F(PXAddCarTest, TheEngineTipOpensNearItsButtonAndGoesWithTheForm) {
  PXAddCarViewController* form = open();
  ASSERT_TRUE(tap(form->tipsButton()));
  env().fastForwardBy(1s);
  PXTipsCardView* card = form->tipsShadowView();
  ASSERT_NE(card, nullptr);
  EXPECT_EQ(card->superview(), navigation().view());
  const double w = kit::Screen::main().bounds().width;
  EXPECT_EQ(card->sourceRect(), (kit::Rect{w - 52, form->tipsButton()->frame().y + 79, 28, 9}));
  EXPECT_FALSE(card->cardView()->isHidden());
  navigation().popViewController(false);
  env().runUntilIdle();
  for (const auto& view : navigation().view()->subviews())
    EXPECT_EQ(dynamic_cast<PXTipsCardView*>(view.get()), nullptr);
}

}  // namespace
