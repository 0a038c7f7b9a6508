#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/PXNotification.h"
#include "core/db/PXDBManager.h"
#include "core/location/PXUserLocInfo.h"
#include "core/move/PXMoveContext.h"
#include "core/storage/PXLiteStorage.h"
#include "kit/base/Json.h"
#include "kit/base/NotificationCenter.h"
#include "kit/gui/Animation.h"
#include "kit/gui/Application.h"
#include "kit/services/testing/FakeLocationService.h"
#include "kit/services/testing/FakeMapComponent.h"
#include "testsupport/PXFakeMapServer.h"
#include "kit/testing/EventInjector.h"
#include "kit/testing/GoldenImage.h"
#include "movecar/PXMoveCarViewController.h"
#include "movecar/PXSelectAddressViewController.h"
#include "testsupport/screen/PXScreenTest.h"
#include "ui/base/PXPlaceholderViewController.h"
#include "ui/province/PXPlateProvinceList.h"
#include "ui/province/PXSelectProvinceViewController.h"

// Stands in for the move-car container: keeps the requests the form created.
class PXRecordingMoveCarForm : public PXMoveCarDelegate {
 public:
  void didCreateNewMoveCar(std::shared_ptr<PXMoveCar> moveCar) override {
    created.push_back(std::move(moveCar));
  }

  std::vector<std::shared_ptr<PXMoveCar>> created;
  kit::WeakPtrFactory<PXRecordingMoveCarForm> weakFactory{this};  // Last member.
};

namespace {

using ::testing::ElementsAre;
using ::testing::Pair;
using namespace std::chrono_literals;
using Form = PXMoveCarViewController;
using Form_t = std::vector<std::pair<std::string, std::string>>;

constexpr char kApply[] = "car/shift/apply";
constexpr char kState[] = "user/status/shift";
constexpr int kYellowRow = 0;
constexpr int kBlueRow = 1;
constexpr int kOtherRow = 2;

std::string stateReply(bool attested) {
  return std::string(R"({"error":0,"message":"","data":{"attest_status":)") +
         (attested ? "true" : "false") + R"(,"times":2,"limit_tips":"服务器的提示"}})";
}

class PXMoveCarViewControllerTest : public PXScreenTest {
 public:  // also to the steps of table cases
  PXMoveCarViewControllerTest() {
    PXDBManager::configInstance().setupDatabase();
    server().reply(kApply, R"({"error":0,"message":"","data":{"sid":"S1"}})");
    // The home screen's place: the form is never the root.
    push(kit::ViewController::create<PXBaseViewController>());
  }

  Form* open(std::shared_ptr<PXMoveCar> state = nullptr) {
    auto made = kit::ViewController::create<Form>(std::move(state));
    made->delegate = host_.weakFactory.weakPtr();
    form_ = push(std::move(made));
    return form_;
  }
  void close() {
    navigation().popViewController(false);
    env().runUntilIdle();
    form_ = nullptr;
  }
  // The picker the form presented: the root of its own navigation stack.
  template <typename T>
  T* presentedPicker() {
    auto* stack = dynamic_cast<kit::NavigationController*>(form_->presentedViewController());
    return stack ? dynamic_cast<T*>(stack->rootViewController()) : nullptr;
  }
  // Turns the shared wheel to `row` and confirms it.
  void choose(kit::Button* opener, int row) {
    ASSERT_TRUE(tap(opener));
    env().fastForwardBy(300ms);
    ASSERT_TRUE(form_->pickerSheet() && form_->pickerSheet()->isOpen());
    form_->pickerSheet()->pickerView()->selectRow(row, /*animated=*/false);
    ASSERT_TRUE(tap(form_->pickerSheet()->confirmButton()));
    env().fastForwardBy(300ms);
  }
  void chooseKind(int row) { choose(form_->carTypeButton(), row); }
  void chooseVehicleType(int row) { choose(form_->yellowNumberExtraInfoButton(), row); }
  void choosePlace(const std::string& name = "天鹅湖") {
    PXUserBaiduLocInfo place = PXUserBaiduLocInfo::create({31.83, 117.23});
    place.loc_name = name;
    form_->didSelectAddress(&place);
  }
  void typeNumber(const std::string& text) {
    ASSERT_TRUE(typeText(form_->carNumberTextField(), text));
  }
  void typeMessage(const std::string& text) {
    ASSERT_TRUE(typeText(form_->extraWordTextField(), text));
  }
  std::string number() const { return form_->carNumberTextField()->text(); }
  bool confirmEnabled() const { return form_->confirmButton()->isEnabled(); }
  // Taps the confirm button, then the alert's "确认", and waits for the answer
  // and for the overlay to go.
  void submit() {
    ASSERT_TRUE(tap(form_->confirmButton()));
    ASSERT_TRUE(tapAlertButton(1));
    ASSERT_TRUE(env().runUntil([&] { return form_->request() && form_->request()->isFinished(); }));
    env().fastForwardBy(200ms);
  }
  // The duration of the view animation running on `view`, 0 when none runs.
  static double slideDuration(kit::View* view) {
    for (const std::string& key : view->layer()->animationKeys()) {
      if (const kit::Animation* animation = view->layer()->animation(key))
        return animation->duration;
    }
    return 0;
  }
  Form_t sentForm() { return server().lastRequest(kApply).form; }

  PXRecordingMoveCarForm host_;
  Form* form_ = nullptr;
};

TEST_F(PXMoveCarViewControllerTest, PrefixComesFromTheTripCitysPlatesElseJing) {
  struct Case {
    const char* name;
    std::optional<std::string> city;  // none: no trip position at all
    const char* prefix;
  };
  const Case kCases[] = {
      {"no position", std::nullopt, "京"},
      {"no city name", std::string(""), "京"},
      {"a Jiangsu city", std::string("南京市玄武区"), "苏"},
      {"a city not in the table", std::string("江苏省南京市"), "京"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    if (c.city) {
      PXUserLocInfo position;
      position.city_name = *c.city;
      PXMoveContext::sharedInstance().setCurr_pos(position);
    }
    open();
    EXPECT_EQ(form_->provinceString(), c.prefix);
    EXPECT_EQ(form_->provinceButton()->currentTitle(), c.prefix);
    close();
  }

  // The prefix picker opens on the current prefix, presented; its choice comes back.
  open();
  typeNumber("A12345");
  choosePlace();
  ASSERT_TRUE(confirmEnabled());
  ASSERT_TRUE(tap(form_->provinceButton()));
  auto* picker = presentedPicker<PXSelectProvinceViewController>();
  ASSERT_NE(picker, nullptr);
  EXPECT_EQ(picker->selectProvince(), "京");
  env().fastForwardBy(400ms);
  // A change that told nobody, so that only the choice can bring the button back in line.
  form_->carNumberTextField()->setText("");
  const auto& list = plateProvinceList();
  int zhe = 0;
  while (list[static_cast<size_t>(zhe)].simple != "浙") ++zhe;
  ASSERT_TRUE(
      tap(picker->scrollView()->viewWithTag(PXSelectProvinceViewController::kFirstTag + zhe)));
  env().fastForwardBy(400ms);
  EXPECT_EQ(form_->presentedViewController(), nullptr);
  EXPECT_EQ(form_->provinceString(), "浙");
  EXPECT_EQ(form_->provinceButton()->currentTitle(), "浙");
  EXPECT_FALSE(confirmEnabled());
}

TEST_F(PXMoveCarViewControllerTest, TypingRulesOfTheNumberField) {
  enum class Key { kType, kPaste, kDelete, kReturn };
  struct Case {
    const char* name;
    int kindRow;
    std::string start;
    Key key;
    std::string input;
    std::string expected;
  };
  const Case kCases[] = {
      {"blue typed letter", kBlueRow, "", Key::kType, "a", "A"},
      {"blue lower-case letter", kBlueRow, "", Key::kPaste, "a", "A"},
      {"blue blank", kBlueRow, "A1", Key::kType, " ", "A1"},
      {"blue seventh character", kBlueRow, "A12345", Key::kType, "6", "A12345"},
      {"blue deleting at six", kBlueRow, "A12345", Key::kDelete, "", "A1234"},
      {"blue lower-case paste", kBlueRow, "", Key::kPaste, "ab12", "AB12"},
      {"blue paste upper-cased in full", kBlueRow, "", Key::kPaste, "ß1", "SS1"},
      {"blue upper-case paste", kBlueRow, "", Key::kPaste, "AB12", "AB12"},
      {"blue return key", kBlueRow, "A1", Key::kReturn, "", "A1"},
      {"yellow seventh character", kYellowRow, "A12345", Key::kPaste, "67", "A12345"},
      {"other lower-case letter", kOtherRow, "", Key::kPaste, "a", "a"},
      {"other Chinese character", kOtherRow, "", Key::kPaste, "浙", "浙"},
      {"other seventh character", kOtherRow, "WJ1234", Key::kType, "56", "WJ123456"},
      {"other blank", kOtherRow, "WJ", Key::kType, " ", "WJ"},
  };
  open();
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    chooseKind(c.kindRow);
    kit::TextField* field = form_->carNumberTextField();
    ASSERT_TRUE(field->becomeFirstResponder());
    field->setText(c.start);
    switch (c.key) {
      case Key::kType:
        ASSERT_TRUE(kit::testing::typeText(c.input));
        break;
      case Key::kPaste:
        ASSERT_TRUE(kit::testing::paste(c.input));
        break;
      case Key::kDelete:
        kit::testing::pressDelete();
        break;
      case Key::kReturn:
        kit::testing::pressReturn();
        break;
    }
    env().runUntilIdle();
    EXPECT_EQ(number(), c.expected);
    EXPECT_EQ(field->isFirstResponder(), c.key != Key::kReturn);
    field->resignFirstResponder();
  }
}

TEST_F(PXMoveCarViewControllerTest, PastesEvaluateTheConfirmButton) {
  open();
  choosePlace();
  kit::TextField* field = form_->carNumberTextField();
  ASSERT_TRUE(field->becomeFirstResponder());
  ASSERT_TRUE(kit::testing::paste("AB123"));
  EXPECT_EQ(number(), "AB123");
  EXPECT_TRUE(confirmEnabled());

  // A lower-case paste lands upper-cased without the field's change notice;
  // the button still follows the plate it completes.
  field->setText("A123");
  form_->checkConfirmButtonStatus();
  ASSERT_FALSE(confirmEnabled());
  ASSERT_TRUE(kit::testing::paste("bc"));
  EXPECT_EQ(number(), "A123BC");
  EXPECT_TRUE(confirmEnabled());
}

TEST_F(PXMoveCarViewControllerTest, SwitchingKindsChangesTheKeyboardAndEmptiesOnlyALeftOtherPlate) {
  open();
  kit::TextField* field = form_->carNumberTextField();
  int begins = 0;
  field->addAction(kit::ControlEvent::kEditingDidBegin, [&](kit::Control&) { ++begins; });
  EXPECT_EQ(field->keyboardType(), kit::KeyboardType::kASCIICapable);

  // Blue to other: the number stays, the prefix goes and the field widens.
  typeNumber("A12");
  chooseKind(kOtherRow);
  EXPECT_EQ(form_->carType(), 3);
  EXPECT_EQ(number(), "A12");
  EXPECT_EQ(field->keyboardType(), kit::KeyboardType::kDefault);
  EXPECT_TRUE(form_->provinceButton()->isHidden());
  EXPECT_EQ(form_->provinceButton()->currentTitle(), "");
  EXPECT_EQ(field->frame(), (kit::Rect{120, 0, 185, 44}));
  EXPECT_EQ(form_->carTypeButton()->currentTitle(), "其他车牌");

  // Other to blue while the field is being edited: emptied, and the new keyboard shows at once.
  ASSERT_TRUE(tap(form_->carTypeButton()));
  env().fastForwardBy(300ms);
  ASSERT_TRUE(field->becomeFirstResponder());
  const int beginsBefore = begins;
  form_->pickerSheet()->pickerView()->selectRow(kBlueRow, false);
  ASSERT_TRUE(tap(form_->pickerSheet()->confirmButton()));
  EXPECT_EQ(form_->carType(), 1);
  EXPECT_EQ(number(), "");
  EXPECT_EQ(field->keyboardType(), kit::KeyboardType::kASCIICapable);
  EXPECT_TRUE(field->isFirstResponder());
  EXPECT_EQ(begins, beginsBefore + 1);
  EXPECT_FALSE(form_->provinceButton()->isHidden());
  EXPECT_EQ(form_->provinceButton()->currentTitle(), "京");
  EXPECT_EQ(field->frame(), (kit::Rect{175, 0, 130, 44}));
}

TEST_F(PXMoveCarViewControllerTest, WheelOpensOnBlueAndYellowShowsTheVehicleTypeRow) {
  auto state = std::make_shared<PXMoveCar>();
  state->tips = "本地服务提示";
  open(state);
  kit::View* section = form_->nextStepView();
  const double sectionHeight = section->frame().height;
  EXPECT_EQ(section->frame().y, 92);
  EXPECT_EQ(form_->carNumberInfoView()->frame(), (kit::Rect{0, 15, 320, 92 + sectionHeight}));
  ASSERT_NE(form_->localServiceLabel(), nullptr);
  EXPECT_EQ(form_->localServiceLabel()->frame().y, 15 + 92 + sectionHeight + 10);

  // The vehicle-type row shows at once; the section, the card and the notice move in 0.3 s.
  ASSERT_TRUE(tap(form_->carTypeButton()));
  env().fastForwardBy(300ms);
  form_->pickerSheet()->pickerView()->selectRow(kYellowRow, false);
  ASSERT_TRUE(tap(form_->pickerSheet()->confirmButton()));
  EXPECT_FALSE(form_->yellowNumberExtraInfoView()->isHidden());
  for (kit::View* moved :
       {section, form_->carNumberInfoView(), static_cast<kit::View*>(form_->localServiceLabel())}) {
    EXPECT_EQ(slideDuration(moved), 0.3) << moved->name();
  }
  env().fastForwardBy(300ms);
  EXPECT_EQ(form_->carType(), 2);
  EXPECT_EQ(form_->carTypeButton()->currentTitle(), "黄色车牌");
  EXPECT_EQ(form_->yellowNumberExtraInfoButton()->currentTitle(), "挂车");
  EXPECT_EQ(section->frame().y, 92 + 59);
  EXPECT_EQ(form_->carNumberInfoView()->frame().height, 151 + sectionHeight);
  EXPECT_EQ(form_->localServiceLabel()->frame().y, 15 + 151 + sectionHeight + 10);

  // The kinds open on blue whatever is current; the title says which wheel it is.
  ASSERT_TRUE(tap(form_->carTypeButton()));
  EXPECT_EQ(form_->pickerSheet()->pickerView()->selectedRow(), kBlueRow);
  EXPECT_EQ(form_->pickerSheet()->titleLabel()->text(), "车牌颜色");
  ASSERT_TRUE(tap(form_->pickerSheet()->cancelButton()));
  env().fastForwardBy(300ms);
  EXPECT_EQ(form_->carType(), 2);

  ASSERT_TRUE(tap(form_->yellowNumberExtraInfoButton()));
  EXPECT_EQ(form_->pickerSheet()->titleLabel()->text(), "车型");
  ASSERT_TRUE(tap(form_->pickerSheet()->maskButton()));
  env().fastForwardBy(300ms);
  chooseVehicleType(2);
  EXPECT_EQ(form_->yellowCarType(), 3);
  EXPECT_EQ(form_->yellowNumberExtraInfoButton()->currentTitle(), "摩托车");

  // Blue hides the row and moves everything back; yellow again keeps the vehicle type.
  chooseKind(kBlueRow);
  EXPECT_TRUE(form_->yellowNumberExtraInfoView()->isHidden());
  EXPECT_EQ(section->frame().y, 92);
  EXPECT_EQ(form_->localServiceLabel()->frame().y, 15 + 92 + sectionHeight + 10);
  chooseKind(kYellowRow);
  EXPECT_EQ(form_->yellowCarType(), 3);
  EXPECT_EQ(form_->yellowNumberExtraInfoButton()->currentTitle(), "摩托车");

  // The sheet lives in the navigation controller's view until the form goes.
  kit::WeakPtr<PXPickerSheetView> sheet = form_->pickerSheet()->weakPtr();
  EXPECT_EQ(sheet->superview(), navigation().view());
  navigation().popViewController(false);
  env().runUntilIdle();
  EXPECT_FALSE(sheet);
}

TEST_F(PXMoveCarViewControllerTest, MessageCounterAndItsLimit) {
  open();
  typeNumber("A12345");
  choosePlace();
  typeMessage("一二三四五六七八九十一二三四五六");
  EXPECT_EQ(form_->extraWordNumberLabel()->text(), "0");
  EXPECT_EQ(form_->extraWordNumberLabel()->textColor(), kit::Color::fromARGB(0xFFA1A1A1));
  typeMessage("七");
  EXPECT_EQ(form_->extraWordNumberLabel()->text(), "-1");
  EXPECT_EQ(form_->extraWordNumberLabel()->textColor(), kit::Color::red());

  ASSERT_TRUE(tap(form_->confirmButton()));
  EXPECT_EQ(toast(), "  捎句话不能超过16个字  ");
  EXPECT_TRUE(alerts().empty());
  EXPECT_EQ(form_->extraWordTextField()->text(), "一二三四五六七八九十一二三四五六七");

  // Sixteen are sent.
  form_->extraWordTextField()->setText("一二三四五六七八九十一二三四五六");
  submit();
  EXPECT_THAT(sentForm().back(), Pair("comment", "一二三四五六七八九十一二三四五六"));

  // Blanks only: no limit, and no "comment".
  form_->extraWordTextField()->setText("                 ");
  submit();
  EXPECT_EQ(sentForm().size(), 3u);
  EXPECT_EQ(sentForm().back().first, "type");
}

TEST_F(PXMoveCarViewControllerTest, ConfirmButtonNeedsEveryPartOfThePlateAndAPlace) {
  struct Case {
    const char* name;
    std::function<void(PXMoveCarViewControllerTest&)> steps;
    bool enabled;
    bool place = true;  // a place is chosen first
  };
  const auto type = [](const char* text) {
    return [text](PXMoveCarViewControllerTest& t) { t.typeNumber(text); };
  };
  const Case kCases[] = {
      {"blue six characters", type("A12345"), true},
      {"blue five characters", type("A1234"), true},
      {"blue four characters", type("A123"), false},
      {"blue with a dash",
       [](PXMoveCarViewControllerTest& t) {
         ASSERT_TRUE(t.form_->carNumberTextField()->becomeFirstResponder());
         ASSERT_TRUE(kit::testing::paste("A-1234"));
       },
       false},
      {"no number", [](PXMoveCarViewControllerTest&) {}, false},
      {"no prefix",
       [](PXMoveCarViewControllerTest& t) {
         t.typeNumber("A12345");
         t.form_->didSelectSimpleProvince("");
       },
       false},
      {"other plate of seven",
       [](PXMoveCarViewControllerTest& t) {
         t.chooseKind(kOtherRow);
         t.typeNumber("WJ12345");
       },
       true},
      {"other plate of one character",
       [](PXMoveCarViewControllerTest& t) {
         t.chooseKind(kOtherRow);
         t.typeNumber("浙");
       },
       true},
      {"no kind title",
       [](PXMoveCarViewControllerTest& t) {
         t.form_->carTypeButton()->setTitle("", kit::ControlState::kNormal);
         t.typeNumber("A12345");
       },
       false},
      {"no place", type("A12345"), false, /*place=*/false},
      {"empty place label",
       [](PXMoveCarViewControllerTest& t) {
         t.form_->locationInfoLabel()->setText("");
         t.typeNumber("A12345");
       },
       false},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    open();
    EXPECT_FALSE(confirmEnabled());
    if (c.place) choosePlace();
    // The form's own paths decide: typing, pasting and the pickers' answers.
    c.steps(*this);
    EXPECT_EQ(confirmEnabled(), c.enabled);
    close();
  }
}

// A quick double tap on "确定": the confirmation comes up with its "确认"
// under the finger, and the second tap must not confirm what nobody read.
TEST_F(PXMoveCarViewControllerTest, ADoubleTapOnConfirmDoesNotConfirmUnread) {
  open();
  chooseKind(kBlueRow);
  typeNumber("A12345");
  choosePlace();
  const kit::Point finger = kit::testing::screenCenterOf(*form_->confirmButton());
  kit::Application& app = kit::Application::shared();
  app.sendTouch(kit::TouchPhase::kBegan, finger);
  app.sendTouch(kit::TouchPhase::kEnded, finger);
  PXMaskAlertView* alert = topAlert();
  ASSERT_NE(alert, nullptr);
  env().fastForwardBy(150ms);
  app.sendTouch(kit::TouchPhase::kBegan, finger);
  app.sendTouch(kit::TouchPhase::kEnded, finger);
  env().runUntilIdle();
  EXPECT_EQ(server().requestCount(kApply), 0u);
  ASSERT_EQ(topAlert(), alert);
  EXPECT_TRUE(alert->isWindowVisible());
  // It was the alert's "确认" under the finger: read, it answers that tap.
  env().fastForwardBy(kit::Window::kModalAppearance);
  ASSERT_TRUE(app.hitTest(finger)->isDescendantOf(alert->buttons().at(1)));
  app.sendTouch(kit::TouchPhase::kBegan, finger);
  app.sendTouch(kit::TouchPhase::kEnded, finger);
  ASSERT_TRUE(env().runUntil([&] { return server().requestCount(kApply) == 1; }));
}

TEST_F(PXMoveCarViewControllerTest, ConfirmationNamesThePlateAndSendsExactlyItsParameters) {
  struct Case {
    const char* name;
    int kindRow;
    const char* number;
    const char* message;
    Form_t sent;  // after "pos"
  };
  const Case kCases[] = {
      {"blue",
       kBlueRow,
       "A12345",
       "确认向 京A12345(蓝色车牌)发起挪车请求吗？",
       {{"carno", "京A12345"}, {"type", "1"}}},
      {"yellow",
       kYellowRow,
       "A12345",
       "确认向 京A12345(黄色车牌-挂车)发起挪车请求吗？",
       {{"carno", "京A12345"}, {"type", "2"}, {"type2", "2"}}},
      {"a trailer's plate pasted with a blank",
       kYellowRow,
       "A1234挂 ",
       "确认向 京A1234挂(黄色车牌-挂车)发起挪车请求吗？",
       {{"carno", "京A1234挂"}, {"type", "2"}, {"type2", "2"}}},
      {"other",
       kOtherRow,
       "WJ12345",
       "确认向 WJ12345(其他车牌)发起挪车请求吗？",
       {{"carno", "WJ12345"}, {"type", "3"}}},
      {"other of five",
       kOtherRow,
       "WJ123",
       "确认向 WJ123(其他车牌)发起挪车请求吗？",
       {{"carno", "WJ123"}, {"type", "3"}}},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    open();
    chooseKind(c.kindRow);
    typeNumber(c.number);
    choosePlace();
    ASSERT_TRUE(tap(form_->confirmButton()));
    PXMaskAlertView* alert = topAlert();
    ASSERT_NE(alert, nullptr);
    EXPECT_EQ(alert->tag, PXMoveCarViewController::kConfirmAlertTag);
    EXPECT_EQ(alert->title(), "确认挪车");
    EXPECT_EQ(alert->message(), c.message);
    EXPECT_EQ(alert->cancelTitle(), "放弃");
    EXPECT_THAT(alert->otherTitles(), ElementsAre("确认"));
    EXPECT_TRUE(alert->isHighLevel());

    // "放弃" sends nothing; "确认" sends.
    const size_t sentBefore = server().requestCount(kApply);
    ASSERT_TRUE(tapAlertButton(0));
    EXPECT_EQ(server().requestCount(kApply), sentBefore);
    submit();
    Form_t sent = sentForm();
    ASSERT_FALSE(sent.empty());
    EXPECT_EQ(sent.front().first, "pos");
    sent.erase(sent.begin());
    EXPECT_EQ(sent, c.sent);
    ASSERT_FALSE(host_.created.empty());
    EXPECT_EQ(host_.created.back()->last->car_no, c.sent.front().second);
    close();
  }
}

TEST_F(PXMoveCarViewControllerTest, FiveCharacterPlateIsWarnedAboutInRed) {
  open();
  typeNumber("A1234");
  choosePlace();
  ASSERT_TRUE(tap(form_->confirmButton()));
  PXMaskAlertView* warning = topAlert();
  ASSERT_NE(warning, nullptr);
  EXPECT_EQ(warning->tag, PXMoveCarViewController::kShortPlateAlertTag);
  EXPECT_EQ(warning->title(), "");
  EXPECT_EQ(warning->message(), "车牌京A1234比通常少1位，可能导致无法通知到车主，确认发起挪车吗？");
  EXPECT_EQ(warning->cancelTitle(), "哦，输错了");
  EXPECT_THAT(warning->otherTitles(), ElementsAre("确认"));
  const std::optional<kit::AttributedString>& text = warning->messageLabel()->attributedText();
  ASSERT_TRUE(text);
  EXPECT_EQ(text->color, kit::Color::fromARGB(0xFF5C5C5E));
  ASSERT_EQ(text->runs.size(), 1u);
  EXPECT_EQ(text->text.substr(text->runs[0].start, text->runs[0].length), "京A1234");
  EXPECT_EQ(text->runs[0].color, kit::Color::red());

  // "哦，输错了" puts the cursor back into the number field.
  ASSERT_TRUE(tapAlertButton(0));
  EXPECT_TRUE(form_->carNumberTextField()->isFirstResponder());
  EXPECT_EQ(server().requestCount(kApply), 0u);

  // "确认" sends at once, without the confirmation.
  ASSERT_TRUE(tap(form_->confirmButton()));
  ASSERT_TRUE(tapAlertButton(1));
  EXPECT_TRUE(alerts().empty());
  ASSERT_TRUE(env().runUntil([&] { return form_->request() && form_->request()->isFinished(); }));
  EXPECT_THAT(sentForm(), ::testing::Contains(Pair("carno", "京A1234")));
}

TEST_F(PXMoveCarViewControllerTest, CreationHandsTheNewRequestToTheDelegate) {
  kit::testing::FakeLocationService::install();
  kit::testing::FakeMapComponent& map = kit::testing::FakeMapComponent::install();
  kit::Location fix;
  fix.coordinate = {31.82, 117.22};
  fix.horizontalAccuracy = 10;
  PXMoveContext::sharedInstance().setLocation(fix);
  PXLiteStorage::sharedInstance().setCity_name("合肥市");
  open();
  typeNumber("A12345");
  typeMessage("麻烦挪一下车");

  // The place comes from the address picker, presented.
  ASSERT_TRUE(tap(form_->locationButton()));
  auto* picker = presentedPicker<PXSelectAddressViewController>();
  ASSERT_NE(picker, nullptr);
  env().fastForwardBy(400ms);
  ASSERT_FALSE(map.reverseGeoCodes().empty());
  map.answerReverseGeoCode(map.reverseGeoCodes().size() - 1,
                           {{{"天鹅湖", "天鹅湖路1号", {31.83, 117.23}, "合肥市"}}});
  env().fastForwardBy(1s);  // the picker's overlay goes
  ASSERT_TRUE(tap(picker->tableView()->cellForRow({0, 0})));
  env().fastForwardBy(400ms);
  EXPECT_EQ(form_->locationInfoLabel()->text(), "在天鹅湖");
  EXPECT_EQ(form_->locationInfoLabel()->textColor(), kit::Color::fromARGB(0xFF5C5C5E));
  EXPECT_TRUE(form_->locationIconView()->image().isSameObject(
      kit::Image::named("report_support_clue_location_highlight")));
  ASSERT_TRUE(confirmEnabled());

  server().stall(kApply);
  ASSERT_TRUE(tap(form_->confirmButton()));
  ASSERT_TRUE(tapAlertButton(1));
  ASSERT_TRUE(env().runUntil([&] { return server().requestCount(kApply) == 1; }));
  EXPECT_FALSE(confirmEnabled());
  EXPECT_TRUE(form_->progressHuds()->isShowing());
  server().release(kApply);
  ASSERT_TRUE(env().runUntil([&] { return form_->request()->isFinished(); }));
  EXPECT_TRUE(confirmEnabled());
  env().fastForwardBy(200ms);
  EXPECT_FALSE(form_->progressHuds()->isShowing());

  const Form_t sent = sentForm();
  ASSERT_EQ(sent.size(), 4u);
  EXPECT_EQ(sent[0].first, "pos");
  // The place as the server sees it: GCJ-02 millionths, a little off the map's BD-09.
  const std::optional<kit::Value> pos = kit::Json::parse(sent[0].second);
  ASSERT_TRUE(pos && pos->isDictionary());
  EXPECT_EQ((*pos)["loc_name"].stringValue(), "天鹅湖");
  EXPECT_NEAR((*pos)["lat"].intValue(), 31830000, 10000);
  EXPECT_NE((*pos)["lat"].intValue(), 31830000);
  EXPECT_THAT(
      Form_t(sent.begin() + 1, sent.end()),
      ElementsAre(Pair("carno", "京A12345"), Pair("type", "1"), Pair("comment", "麻烦挪一下车")));

  ASSERT_EQ(host_.created.size(), 1u);
  const PXMoveCar& created = *host_.created[0];
  ASSERT_TRUE(created.last);
  EXPECT_EQ(created.last->sid, "S1");
  EXPECT_EQ(created.last->status, 0);
  EXPECT_EQ(created.last->car_no, "京A12345");
  EXPECT_EQ(created.last->desc, "正在联系该车主");
  EXPECT_EQ(created.last->estimated_time, 0);
}

TEST_F(PXMoveCarViewControllerTest, ThePlaceComesFromTheAddressServer) {
  kit::testing::FakeLocationService::install();
  PXFakeMapServer maps;
  maps.setReverseAnswer(R"({"lat":"31.8203","lon":"117.2205","name":"天鹅湖",
    "display_name":"天鹅湖, 蜀山区, 合肥市, 安徽省, 中国",
    "address":{"road":"天鹅湖路","house_number":"1号","suburb":"蜀山区","city":"合肥市"}})");
  useMapServer(maps);
  kit::Location fix;
  fix.coordinate = {31.82, 117.22};
  fix.horizontalAccuracy = 10;
  PXMoveContext::sharedInstance().setLocation(fix);
  open();

  ASSERT_TRUE(tap(form_->locationButton()));
  auto* picker = presentedPicker<PXSelectAddressViewController>();
  ASSERT_NE(picker, nullptr);
  env().fastForwardBy(400ms);
  ASSERT_TRUE(env().runUntil([&] { return picker->tableView()->numberOfRows(0) == 1; }));
  // The server is asked about the device's own WGS-84 fix, to within a metre.
  const PXFakeAppServer::Request asked = maps.server().lastRequest("reverse");
  EXPECT_NEAR(std::stod(asked.queryValue("lat")), 31.82, 1e-5);
  EXPECT_NEAR(std::stod(asked.queryValue("lon")), 117.22, 1e-5);
  EXPECT_EQ(asked.header("User-Agent"), "tollan-test/1.0");

  env().fastForwardBy(1s);  // the picker's overlay goes
  ASSERT_TRUE(tap(picker->tableView()->cellForRow({0, 0})));
  env().fastForwardBy(400ms);
  EXPECT_EQ(form_->locationInfoLabel()->text(), "在天鹅湖");
}

TEST_F(PXMoveCarViewControllerTest, FailedCreationKeepsTheFormForAnotherTry) {
  struct Case {
    const char* name;
    std::string body;
    const char* toast;  // empty: none
    const char* sid;    // null: nothing created
  };
  const Case kCases[] = {
      {"server error", R"({"error":5001,"message":"请稍后再试","data":{}})", "  请稍后再试  ",
       nullptr},
      {"no sid", R"({"error":0,"message":"","data":{}})", "  发起挪车失败，请重试  ", nullptr},
      {"empty sid", R"({"error":0,"message":"","data":{"sid":""}})", "  发起挪车失败，请重试  ",
       nullptr},
      {"blank sid", R"({"error":0,"message":"","data":{"sid":"  "}})", "  发起挪车失败，请重试  ",
       nullptr},
      {"null sid", R"({"error":0,"message":"","data":{"sid":null}})", "  发起挪车失败，请重试  ",
       nullptr},
      {"not a dictionary", R"({"error":0,"message":"","data":["S1"]})", "", nullptr},
      {"numeric sid", R"({"error":0,"message":"","data":{"sid":77}})", "", "77"},
  };
  open();
  typeNumber("A12345");
  typeMessage("谢谢");
  choosePlace();
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    env().fastForwardBy(10s);  // the previous toast is gone
    host_.created.clear();
    server().reply(kApply, c.body);
    submit();
    env().runUntilIdle();
    EXPECT_EQ(toast(), c.toast);
    EXPECT_TRUE(confirmEnabled());
    EXPECT_FALSE(form_->progressHuds()->isShowing());
    EXPECT_EQ(number(), "A12345");
    EXPECT_EQ(form_->extraWordTextField()->text(), "谢谢");
    EXPECT_EQ(form_->locationInfoLabel()->text(), "在天鹅湖");
    if (c.sid) {
      ASSERT_EQ(host_.created.size(), 1u);
      EXPECT_EQ(host_.created[0]->last->sid, c.sid);
    } else {
      EXPECT_TRUE(host_.created.empty());
    }
  }
}

TEST_F(PXMoveCarViewControllerTest, EditStatusSaysWhetherAnythingWasEntered) {
  struct Case {
    const char* name;
    std::function<void(PXMoveCarViewControllerTest&)> steps;
    bool edited;
  };
  const Case kCases[] = {
      {"untouched", [](PXMoveCarViewControllerTest&) {}, false},
      {"yellow with nothing typed",
       [](PXMoveCarViewControllerTest& t) { t.chooseKind(kYellowRow); }, true},
      {"back to blue",
       [](PXMoveCarViewControllerTest& t) {
         t.chooseKind(kOtherRow);
         t.chooseKind(kBlueRow);
       },
       false},
      {"a number", [](PXMoveCarViewControllerTest& t) { t.typeNumber("A"); }, true},
      {"a message", [](PXMoveCarViewControllerTest& t) { t.typeMessage("好"); }, true},
      {"a message of blanks", [](PXMoveCarViewControllerTest& t) { t.typeMessage("   "); }, false},
      {"a place", [](PXMoveCarViewControllerTest& t) { t.choosePlace(); }, true},
      {"a picker closed without a place",
       [](PXMoveCarViewControllerTest& t) { t.form_->didSelectAddress(nullptr); }, false},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    open();
    c.steps(*this);
    EXPECT_EQ(form_->checkEditStatus(), c.edited);
    close();
  }
}

TEST_F(PXMoveCarViewControllerTest, AddCarTitleFollowsTheStateAndTheCarNotices) {
  struct Case {
    const char* name;
    std::shared_ptr<PXMoveCar> state;
    const char* title;
  };
  auto stateOf = [](bool attested, std::string tips) {
    auto state = std::make_shared<PXMoveCar>();
    state->attest_status = attested;
    state->limit_tips = std::move(tips);
    return state;
  };
  const Case kCases[] = {
      {"no state", nullptr, "添加爱车，解除次数使用限制"},
      {"no tips", stateOf(false, ""), "添加爱车，解除次数使用限制"},
      {"server tips", stateOf(false, "还可免费使用2次"), "还可免费使用2次"},
      {"verified car", stateOf(true, "还可免费使用2次"), "继续添加爱车，方便您和他人"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    open(c.state);
    EXPECT_EQ(form_->addCarButton()->currentTitle(), c.title);
    EXPECT_EQ(form_->localServiceLabel(), nullptr);
    close();
  }

  // A user without a verified car, with the server's tips.
  open(stateOf(false, "还可免费使用2次"));
  auto post = [&](const char* name, kit::Value object) {
    kit::NotificationCenter::defaultCenter().post(name, kit::Value(), std::move(object));
    env().runUntilIdle();
    return form_->addCarButton()->currentTitle();
  };
  EXPECT_EQ(post(PXNotification::kAddCarSuccess, 0), "您添加的爱车信息，正在审核中");
  EXPECT_EQ(post(PXNotification::kAddCarSuccess, -1), "您添加的爱车信息，正在审核中");
  EXPECT_EQ(post(PXNotification::kAddCarSuccess, 2), "继续添加爱车，方便您和他人");
  EXPECT_EQ(post(PXNotification::kRemoveCarSuccess, 0), "还可免费使用2次");
  EXPECT_EQ(post(PXNotification::kRemoveCarSuccess, 1), "继续添加爱车，方便您和他人");
  EXPECT_EQ(post(PXNotification::kRemoveCarSuccess, 0), "还可免费使用2次");
  EXPECT_EQ(post(PXNotification::kCarVerifyResult, 1), "继续添加爱车，方便您和他人");
  EXPECT_EQ(server().requestCount(kState), 0u);

  // Any other verification result asks for the state.
  struct Answer {
    const char* name;
    std::string body;
    const char* title;
  };
  const Answer kAnswers[] = {
      {"not verified", stateReply(false), "还可免费使用2次"},
      {"verified", stateReply(true), "继续添加爱车，方便您和他人"},
      {"error", R"({"error":5001,"message":"失败","data":{}})", "继续添加爱车，方便您和他人"},
  };
  for (const Answer& a : kAnswers) {
    SCOPED_TRACE(a.name);
    server().reply(kState, a.body);
    const size_t asked = server().requestCount(kState);
    post(PXNotification::kCarVerifyResult, 2);
    ASSERT_TRUE(env().runUntil(
        [&] { return form_->refreshRequest() && form_->refreshRequest()->isFinished(); }));
    EXPECT_EQ(server().requestCount(kState), asked + 1);
    EXPECT_EQ(server().lastRequest(kState).method, "GET");
    EXPECT_EQ(form_->addCarButton()->currentTitle(), a.title);
  }

  // The button opens the car binding.
  ASSERT_TRUE(tap(form_->addCarButton()));
  env().fastForwardBy(400ms);
  auto* binding = dynamic_cast<PXPlaceholderViewController*>(navigation().topViewController());
  ASSERT_NE(binding, nullptr);
  EXPECT_EQ(binding->screenName(), "PXCarBindingBaseViewController");
}

TEST_F(PXMoveCarViewControllerTest, HelpCardOpensClosesAndGoesWithTheForm) {
  open();
  ASSERT_TRUE(typeText(form_->extraWordTextField(), "好"));
  ASSERT_TRUE(tap(form_->helpButton()));
  EXPECT_FALSE(form_->extraWordTextField()->isFirstResponder());
  PXTipsCardView* card = form_->tipsCard();
  ASSERT_NE(card, nullptr);
  EXPECT_EQ(card->superview(), navigation().view());
  EXPECT_EQ(card->titleLabel()->text(), "车牌的样式");
  EXPECT_EQ(card->cardView()->frame(), (kit::Rect{34, (568 - 287) / 2.0 - 50, 252, 287}));
  // Out of the help button: 38 x 19 at its place, 5 points in on each side.
  EXPECT_EQ(card->sourceRect(), (kit::Rect{282 + 5, 64 + 15 + 5, 28, 9}));
  env().fastForwardBy(800ms);
  EXPECT_TRUE(card->isOpen());
  EXPECT_FALSE(card->cardView()->isHidden());

  ASSERT_TRUE(tap(card));
  env().fastForwardBy(800ms);
  EXPECT_FALSE(card->isOpen());
  EXPECT_TRUE(card->isHidden());

  // Open again, then leave the form: the card goes with it and is built anew.
  ASSERT_TRUE(tap(form_->helpButton()));
  env().fastForwardBy(800ms);
  push(kit::ViewController::create<PXBaseViewController>());
  EXPECT_EQ(form_->tipsCard(), nullptr);
  for (const auto& view : navigation().view()->subviews())
    EXPECT_EQ(dynamic_cast<PXTipsCardView*>(view.get()), nullptr);
  navigation().popViewController(false);
  env().fastForwardBy(400ms);
  ASSERT_TRUE(tap(form_->helpButton()));
  ASSERT_NE(form_->tipsCard(), nullptr);
  EXPECT_TRUE(form_->tipsCard()->isOpen());
}

TEST_F(PXMoveCarViewControllerTest, LooksLikeTheGolden) {
  auto state = std::make_shared<PXMoveCar>();
  state->limit_tips = "还可免费使用2次，添加爱车解除限制";
  state->tips = "本服务目前仅在合肥市区开通，其他地区敬请期待";
  open(state);
  chooseKind(kYellowRow);
  typeNumber("A12345");
  choosePlace("天鹅湖万达广场");
  form_->carNumberTextField()->resignFirstResponder();
  env().fastForwardBy(1s);
  const kit::testing::GoldenResult result =
      kit::testing::matchesGolden(screenshot(), "movecar/move_car_form");
  EXPECT_TRUE(result) << result.message;
}

}  // namespace
