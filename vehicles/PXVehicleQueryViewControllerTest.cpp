#include "vehicles/PXVehicleQueryViewController.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "core/PXNotification.h"
#include "core/db/PXDBManager.h"
#include "core/kit/KFExtension.h"
#include "core/move/PXMoveContext.h"
#include "core/storage/PXLiteStorage.h"
#include "kit/base/NotificationCenter.h"
#include "kit/net/testing/FakeReachability.h"
#include "kit/testing/EventInjector.h"
#include "testsupport/screen/PXScreenTest.h"
#include "ui/base/PXBaseViewController.h"
#include "ui/province/PXPlateProvinceList.h"
#include "ui/province/PXSelectProvinceViewController.h"
#include "vehicles/PXBindResultCheck.h"
#include "vehicles/PXVehicleDetailViewController.h"

namespace {

using ::testing::Contains;
using ::testing::HasSubstr;
using ::testing::Not;
using ::testing::Pair;
using namespace std::chrono_literals;

constexpr char kNotReady[] = R"({"error":60401,"message":"校验中"})";
constexpr char kBound[] = R"({"error":0,"message":"","data":{"sid":"t-1"}})";
constexpr char kChecked[] = R"({"error":0,"message":"","data":{"vio_id":"501"}})";

class PXVehicleQueryViewControllerTest : public PXScreenTest {
 protected:
  PXVehicleQueryViewControllerTest() {
    // A binding and its check are the signed-in person's.
    PXLiteStorage::sharedInstance().setUser_id("u-1");
    PXLiteStorage::sharedInstance().setToken("tk-1");
    push(kit::ViewController::create<PXBaseViewController>());  // the list it is opened from
    refreshes_ = kit::NotificationCenter::defaultCenter().addObserver(
        PXNotification::kVehicleListRefresh, [this](const kit::Notification&) { ++listRefreshes_; });
    server().reply("violation/user/bind", kBound);
  }

  PXVehicleQueryViewController* open(const std::string& desc = "") {
    auto form = kit::ViewController::create<PXVehicleQueryViewController>();
    form->setDesc(desc);
    return push(std::move(form));
  }
  // A plate number and the identity digits typed, ready to send.
  void fill(PXVehicleQueryViewController* form, const std::string& plate = "A12345") {
    ASSERT_TRUE(typeText(form->carNumberField(), plate));
    ASSERT_TRUE(typeText(form->idField(), "123X"));
  }
  void chooseOwner(PXVehicleQueryViewController* form, int row) {
    ASSERT_TRUE(tap(form->holderTypeButton()));
    env().fastForwardBy(300ms);
    form->pickerSheet()->pickerView()->selectRow(row, false);
    ASSERT_TRUE(tap(form->pickerSheet()->confirmButton()));
    env().fastForwardBy(1s);
  }
  void waitForAsks(const std::string& path, size_t n) {
    ASSERT_TRUE(env().runUntil([&] { return server().requestCount(path) >= n; })) << path << " " << n;
  }
  // Waits for the check to have had its `n`th answer: the next ask is then due a second later.
  void waitForCheckAnswer(size_t n) {
    ASSERT_TRUE(env().runUntil([&] {
      return server().requestCount("violation/user/bindstatus") >= n && PXBindResultCheck::askingCount() == 0;
    }));
  }
  bool overlayShowing(PXVehicleQueryViewController* form) {
    return form->progressHuds() && form->progressHuds()->isShowing();
  }

  kit::ObserverToken refreshes_;
  int listRefreshes_ = 0;
};

TEST_F(PXVehicleQueryViewControllerTest, InputRules) {
  enum class Field { kPlate, kIdentity, kEngine };
  enum class Edit { kType, kPaste, kDelete };
  struct Case {
    const char* name;
    Field field;
    std::string before;
    Edit edit;
    std::string text;
    std::string after;
  };
  const Case kCases[] = {
      {"lower case pasted is upper-cased", Field::kPlate, "A1", Edit::kPaste, "bc9", "A1BC9"},
      {"lower case typed is upper-cased", Field::kEngine, "", Edit::kType, "x7", "X7"},
      {"a fifth identity character has no effect", Field::kIdentity, "1234", Edit::kType, "5", "1234"},
      {"a fifth engine character has no effect", Field::kEngine, "A123", Edit::kPaste, "9", "A123"},
      {"a single blank is never taken", Field::kPlate, "A1", Edit::kType, " ", "A1"},
      {"a single blank in an empty field", Field::kIdentity, "", Edit::kPaste, " ", ""},
      {"deleting at the limit works", Field::kIdentity, "1234", Edit::kDelete, "", "123"},
      {"a full plate takes nothing more", Field::kPlate, "A1234567", Edit::kType, "8", "A1234567"},
      {"a paste into a shorter plate goes in whole", Field::kPlate, "A123456", Edit::kPaste, "789", "A123456789"},
      {"a full plate still deletes", Field::kPlate, "A1234567", Edit::kDelete, "", "A123456"},
      {"the newline is never inserted", Field::kPlate, "A1", Edit::kPaste, "\n", "A1"},
  };
  PXVehicleQueryViewController* form = open();
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    kit::TextField* field = c.field == Field::kPlate      ? form->carNumberField()
                            : c.field == Field::kIdentity ? form->idField()
                                                          : form->engineField();
    field->setText(c.before);
    ASSERT_TRUE(field->becomeFirstResponder());
    switch (c.edit) {
      case Edit::kType: field->insertText(c.text); break;
      case Edit::kPaste: field->replaceRange({kit::utf16Length(c.before), 0}, c.text); break;
      case Edit::kDelete: field->deleteBackward(); break;
    }
    EXPECT_EQ(field->text(), c.after);
  }
  EXPECT_EQ(server().requestCount("violation/user/bind"), 0u);
}

TEST_F(PXVehicleQueryViewControllerTest, TheButtonFollowsTheFieldOfTheCurrentOwnerType) {
  PXVehicleQueryViewController* form = open("每天可查三次");
  EXPECT_EQ(form->descLabel()->text(), "每天可查三次");
  EXPECT_FALSE(form->queryButton()->isEnabled());
  ASSERT_TRUE(typeText(form->carNumberField(), "A12345"));
  ASSERT_TRUE(typeText(form->engineField(), "0931"));
  EXPECT_FALSE(form->queryButton()->isEnabled()) << "the engine number is not the person's field";
  ASSERT_TRUE(typeText(form->idField(), "1"));
  EXPECT_TRUE(form->queryButton()->isEnabled());
  kit::testing::pressDelete();
  EXPECT_FALSE(form->queryButton()->isEnabled());

  // A company: the engine row fades in, and its text counts now.
  chooseOwner(form, 1);
  EXPECT_EQ(form->currentHolderType(), PXVehicleQueryViewController::kCompany);
  EXPECT_EQ(form->holderTypeLabel()->text(), "企业");
  EXPECT_TRUE(form->idRow()->isHidden());
  EXPECT_FALSE(form->engineRow()->isHidden());
  EXPECT_TRUE(form->queryButton()->isEnabled());
  // And back: both fields kept their texts.
  ASSERT_TRUE(typeText(form->idField(), "7"));
  chooseOwner(form, 0);
  EXPECT_EQ(form->holderTypeLabel()->text(), "个人");
  EXPECT_FALSE(form->idRow()->isHidden());
  EXPECT_TRUE(form->engineRow()->isHidden());
  EXPECT_EQ(form->engineField()->text(), "0931");
  EXPECT_EQ(form->idField()->text(), "7");
  EXPECT_TRUE(form->queryButton()->isEnabled());
}

TEST_F(PXVehicleQueryViewControllerTest, OnlyTheCurrentOwnerFieldIsSentAsTyped) {
  server().reply("violation/user/bind", R"({"error":0,"message":"","data":{}})");  // no check to run
  PXVehicleQueryViewController* form = open();
  fill(form);
  ASSERT_TRUE(typeText(form->engineField(), "0931"));
  ASSERT_TRUE(tap(form->queryButton()));
  EXPECT_TRUE(overlayShowing(form));
  waitForAsks("violation/user/bind", 1);
  PXFakeAppServer::Request bind = server().lastRequest("violation/user/bind");
  EXPECT_EQ(bind.method, "POST");
  EXPECT_THAT(bind.form, Contains(Pair("pos", "{}")));
  EXPECT_THAT(bind.form, Contains(Pair("hphm", "京A12345")));
  EXPECT_THAT(bind.form, Contains(Pair("sfzh4", "123X")));
  EXPECT_THAT(bind.form, Not(Contains(Pair("fdjh4", ::testing::_))));
  // An answer without a ticket ends it without a word.
  ASSERT_TRUE(env().runUntil([&] { return !overlayShowing(form); }));
  EXPECT_EQ(server().requestCount("violation/user/bindstatus"), 0u);
  EXPECT_EQ(toast(), "");

  chooseOwner(form, 1);
  ASSERT_TRUE(tap(form->queryButton()));
  waitForAsks("violation/user/bind", 2);
  bind = server().lastRequest("violation/user/bind");
  EXPECT_THAT(bind.form, Contains(Pair("fdjh4", "0931")));
  EXPECT_THAT(bind.form, Not(Contains(Pair("sfzh4", ::testing::_))));
}

TEST_F(PXVehicleQueryViewControllerTest, ReturnKeys) {
  PXVehicleQueryViewController* form = open();
  ASSERT_TRUE(typeText(form->carNumberField(), "A1"));
  kit::testing::pressReturn();
  EXPECT_TRUE(form->idField()->isFirstResponder());
  chooseOwner(form, 1);
  ASSERT_TRUE(form->carNumberField()->becomeFirstResponder());
  kit::testing::pressReturn();
  EXPECT_TRUE(form->engineField()->isFirstResponder());
  EXPECT_EQ(form->carNumberField()->text(), "A1");

  // With the plate empty, the return key of a full field says what is wrong and sends nothing.
  form->carNumberField()->setText("");
  ASSERT_TRUE(typeText(form->engineField(), "0931"));
  EXPECT_FALSE(form->queryButton()->isEnabled());
  kit::testing::pressReturn();
  env().runUntilIdle();
  EXPECT_EQ(trim(toast()), PXVehicleQueryViewController::kPlateInvalidText);
  EXPECT_EQ(server().requestCount("violation/user/bind"), 0u);
}

// A plate one character short, or an owner end that no identity number has,
// is refused with what is wrong; nothing goes to the server.
TEST_F(PXVehicleQueryViewControllerTest, RefusesAPlateOrOwnerEndTheServerWouldRefuseAndSaysWhich) {
  struct Case {
    const char* name;
    const char* plate;
    const char* owner;
    bool company;
    const char* toast;  // "" when sent
  };
  const Case kCases[] = {
      {"one character short", "B8888", "1234", false, PXVehicleQueryViewController::kPlateInvalidText},
      {"a digit first", "88888B", "1234", false, PXVehicleQueryViewController::kPlateInvalidText},
      {"a use character inside", "A12学34", "1234", false, PXVehicleQueryViewController::kPlateInvalidText},
      {"a use character after seven", "AD12345学", "1234", false, PXVehicleQueryViewController::kPlateInvalidText},
      {"a blank inside", "A12 345", "1234", false, PXVehicleQueryViewController::kPlateInvalidText},
      {"not a use character", "A1234中", "1234", false, PXVehicleQueryViewController::kPlateInvalidText},
      {"letters in an identity end", "B88888", "12AB", false, PXVehicleQueryViewController::kIdEndCharactersText},
      {"an identity end too short", "B88888", "123", false, PXVehicleQueryViewController::kIdEndInvalidText},
      {"an engine end too short", "B88888", "A1", true, PXVehicleQueryViewController::kEngineEndInvalidText},
      {"six characters", "B88888", "123X", false, ""},
      {"a new-energy plate", "AD12345", "1234", false, ""},
      {"an engine end of letters", "B88888", "AB1C", true, ""},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    const std::string refusal = c.toast;
    const unsigned holder = c.company ? PXVehicleQueryViewController::kCompany : PXVehicleQueryViewController::kPerson;
    EXPECT_EQ(PXVehicleQueryViewController::isPlateAfterPrefix(c.plate),
              refusal != PXVehicleQueryViewController::kPlateInvalidText);
    EXPECT_EQ(PXVehicleQueryViewController::isOwnerEnd(c.owner, holder),
              refusal.empty() || refusal == PXVehicleQueryViewController::kPlateInvalidText);
  }
  // Through the form: the toast, and no request.
  PXVehicleQueryViewController* form = open();
  ASSERT_TRUE(typeText(form->carNumberField(), "B8888"));
  ASSERT_TRUE(typeText(form->idField(), "1234"));
  ASSERT_TRUE(tap(form->queryButton()));
  EXPECT_EQ(trim(toast()), PXVehicleQueryViewController::kPlateInvalidText);
  EXPECT_FALSE(overlayShowing(form));
  env().runUntilIdle();
  EXPECT_EQ(server().requestCount("violation/user/bind"), 0u);
}

TEST_F(PXVehicleQueryViewControllerTest, AnOwnerEndOfTheWrongCharactersIsToldWhichItMayHold) {
  struct Case {
    const char* name;
    const char* owner;
    bool company;
    const char* toast;
  };
  const Case kCases[] = {
      {"letters in an identity end", "12AB", false, PXVehicleQueryViewController::kIdEndCharactersText},
      {"an identity end too short", "123", false, PXVehicleQueryViewController::kIdEndInvalidText},
      {"a sign in an engine end", "A1-B", true, PXVehicleQueryViewController::kEngineEndCharactersText},
      {"an engine end too short", "A1", true, PXVehicleQueryViewController::kEngineEndInvalidText},
  };
  PXVehicleQueryViewController* form = open();
  ASSERT_TRUE(typeText(form->carNumberField(), "B88888"));
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    env().fastForwardBy(10s);  // the last toast gone
    chooseOwner(form, c.company ? 1 : 0);
    env().fastForwardBy(1s);  // the rows' fade
    kit::TextField* field = c.company ? form->engineField() : form->idField();
    field->setText("");
    ASSERT_TRUE(typeText(field, c.owner));
    ASSERT_EQ(field->text(), c.owner);
    ASSERT_TRUE(tap(form->queryButton()));
    EXPECT_EQ(trim(toast()), c.toast);
  }
  env().runUntilIdle();
  EXPECT_EQ(server().requestCount("violation/user/bind"), 0u);
}

// Plates of real cars go to the server: those that end in the character of
// their use, and one pasted with a blank around it (which is not sent).
TEST_F(PXVehicleQueryViewControllerTest, RealPlatesAreSentWithoutBlanks) {
  server().reply("violation/user/bind", R"({"error":0,"message":"","data":{}})");  // no check to run
  struct Case {
    const char* name;
    const char* pasted;
    const char* sent;
  };
  const Case kCases[] = {
      {"a driving school's car", "A1234学", "京A1234学"},
      {"a trailer", "A1234挂", "京A1234挂"},
      {"Hong Kong", "Z1234港", "京Z1234港"},
      {"Macao", "Z1234澳", "京Z1234澳"},
      {"a trailing blank", "A12345 ", "京A12345"},
      {"a new-energy plate with blanks", " AD12345 ", "京AD12345"},
  };
  PXVehicleQueryViewController* form = open();
  ASSERT_TRUE(typeText(form->idField(), "123X"));
  size_t sent = 0;
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    form->carNumberField()->setText("");
    ASSERT_TRUE(form->carNumberField()->becomeFirstResponder());
    ASSERT_TRUE(kit::testing::paste(c.pasted));
    ASSERT_EQ(form->carNumberField()->text(), c.pasted);
    ASSERT_TRUE(tap(form->queryButton()));
    waitForAsks("violation/user/bind", ++sent);
    if (HasFatalFailure()) return;
    EXPECT_THAT(server().lastRequest("violation/user/bind").form, Contains(Pair("hphm", c.sent)));
    ASSERT_TRUE(env().runUntil([&] { return !overlayShowing(form); }));
  }
  EXPECT_EQ(toast(), "");
}

TEST_F(PXVehicleQueryViewControllerTest, ThePrefixComesFromTheCityThenFromThePicker) {
  PXDBManager::configInstance().setupDatabase();
  PXUserLocInfo here;
  here.city_name = "重庆市渝中区";
  PXMoveContext::sharedInstance().setCurr_pos(here);
  PXVehicleQueryViewController* form = open();
  EXPECT_EQ(form->provinceLabel()->text(), "渝");  // a character, not a byte

  ASSERT_TRUE(tap(form->provinceButton()));
  env().fastForwardBy(1s);
  auto* picker = dynamic_cast<PXSelectProvinceViewController*>(
      dynamic_cast<kit::NavigationController*>(navigation().presentedViewController())->topViewController());
  ASSERT_NE(picker, nullptr);
  EXPECT_EQ(picker->selectProvince(), "渝");
  const std::vector<PXPlateProvince>& list = plateProvinceList();
  const auto shanghai = std::find_if(list.begin(), list.end(), [](const auto& p) { return p.simple == "沪"; });
  ASSERT_NE(shanghai, list.end());
  ASSERT_TRUE(tap(picker->scrollView()->viewWithTag(PXSelectProvinceViewController::kFirstTag +
                                                    static_cast<int>(shanghai - list.begin()))));
  env().fastForwardBy(1s);
  EXPECT_EQ(navigation().presentedViewController(), nullptr);
  EXPECT_EQ(form->provinceLabel()->text(), "沪");

  fill(form, "B20000");
  ASSERT_TRUE(tap(form->queryButton()));
  waitForAsks("violation/user/bind", 1);
  EXPECT_THAT(server().lastRequest("violation/user/bind").form, Contains(Pair("hphm", "沪B20000")));
  // The saved city picks the prefix; with no fix of this run the request names no position.
  EXPECT_THAT(server().lastRequest("violation/user/bind").form, Contains(Pair("pos", "{}")));
}

TEST_F(PXVehicleQueryViewControllerTest, NotReadyThriceThenTheViolationsScreenTakesItsPlace) {
  for (int i = 0; i < 3; ++i) server().replyOnce("violation/user/bindstatus", PXFakeAppServer::Reply::json(kNotReady));
  server().reply("violation/user/bindstatus", kChecked);
  server().stall("violation/record/result");
  PXVehicleQueryViewController* form = open();
  fill(form);
  ASSERT_TRUE(tap(form->queryButton()));
  waitForAsks("violation/user/bindstatus", 1);
  EXPECT_THAT(server().lastRequest("violation/user/bindstatus").queryParams, Contains(Pair("sid", "t-1")));
  for (size_t n = 1; n <= 3; ++n) {
    waitForCheckAnswer(n);
    EXPECT_TRUE(overlayShowing(form));
    env().fastForwardBy(999ms);
    EXPECT_EQ(server().requestCount("violation/user/bindstatus"), n) << "asked before the second was over";
    env().fastForwardBy(1ms);
  }
  waitForAsks("violation/user/bindstatus", 4);
  ASSERT_TRUE(env().runUntil([&] { return topScreenAs<PXVehicleDetailViewController>() != nullptr; }));
  EXPECT_EQ(listRefreshes_, 1);
  auto* screen = topScreenAs<PXVehicleDetailViewController>();
  EXPECT_EQ(screen->title(), "京A12345");
  EXPECT_EQ(screen->page_source(), 0);
  EXPECT_EQ(navigation().viewControllers().size(), 2u) << "the form gave its place";
  waitForAsks("violation/record/result", 1);
  EXPECT_EQ(server().requestCount("violation/record/queryid"), 0u);
  EXPECT_THAT(server().lastRequest("violation/record/result").queryParams, Contains(Pair("vio_id", "501")));
  env().fastForwardBy(5s);
  EXPECT_EQ(server().requestCount("violation/user/bindstatus"), 4u);
  EXPECT_EQ(PXBindResultCheck::runningCount(), 0u);
  server().release("violation/record/result");
}

TEST_F(PXVehicleQueryViewControllerTest, ALeftFormsCheckGoesOnWithoutIt) {
  struct Case {
    const char* name;
    std::string finalAnswer;
    int refreshes;
    const char* toast;
  };
  const Case kCases[] = {
      {"success", kChecked, 1, ""},
      {"wrong details", R"({"error":60402,"message":"x"})", 0, "信息有误，请重新填写"},
      {"other failure", R"({"error":7001,"message":"查询服务繁忙"})", 0, "查询服务繁忙"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    listRefreshes_ = 0;
    server().clearRequests();
    for (int i = 0; i < 2; ++i) server().replyOnce("violation/user/bindstatus", PXFakeAppServer::Reply::json(kNotReady));
    server().reply("violation/user/bindstatus", c.finalAnswer);
    PXVehicleQueryViewController* form = open();
    fill(form);
    ASSERT_TRUE(tap(form->queryButton()));
    waitForCheckAnswer(1);
    // Back while the server is still checking: the form goes at once.
    ASSERT_TRUE(tap(form->navigationItem().leftBarButtonItem()->customView()));
    env().fastForwardBy(1s);
    EXPECT_EQ(navigation().viewControllers().size(), 1u);
    waitForCheckAnswer(2);
    env().fastForwardBy(1s);
    waitForAsks("violation/user/bindstatus", 3);
    ASSERT_TRUE(env().runUntil([] { return PXBindResultCheck::runningCount() == 0; }));
    env().fastForwardBy(1s);
    EXPECT_EQ(listRefreshes_, c.refreshes);
    EXPECT_EQ(navigation().viewControllers().size(), 1u) << "nothing opened";
    if (*c.toast) {
      EXPECT_THAT(toast(), HasSubstr(c.toast));
    } else {
      EXPECT_EQ(toast(), "");
    }
    env().fastForwardBy(10s);
    EXPECT_EQ(server().requestCount("violation/user/bindstatus"), 3u);
  }
}

TEST_F(PXVehicleQueryViewControllerTest, FailuresHideTheOverlayAndToast) {
  struct Case {
    const char* name;
    std::string bind;
    std::string status;
    const char* toast;
  };
  const Case kCases[] = {
      {"binding refused", R"({"error":7002,"message":"车辆信息不存在"})", kChecked, "车辆信息不存在"},
      {"wrong details", kBound, R"({"error":60402,"message":"x"})", "信息有误，请重新填写"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    server().reply("violation/user/bind", c.bind);
    server().reply("violation/user/bindstatus", c.status);
    PXVehicleQueryViewController* form = open();
    fill(form);
    ASSERT_TRUE(tap(form->queryButton()));
    ASSERT_TRUE(env().runUntil([&] { return !overlayShowing(form) && PXBindResultCheck::runningCount() == 0; }));
    EXPECT_THAT(toast(), HasSubstr(c.toast));
    EXPECT_EQ(topScreenAs<PXVehicleQueryViewController>(), form) << "the form stays, its values kept";
    EXPECT_EQ(form->carNumberField()->text(), "A12345");
    navigation().popViewController(false);
    env().fastForwardBy(10s);
  }

  // Without a network the binding fails before anything is sent.
  network().setStatus(kit::NetworkStatus::kNotReachable);
  PXVehicleQueryViewController* form = open();
  fill(form);
  ASSERT_TRUE(tap(form->queryButton()));
  EXPECT_FALSE(overlayShowing(form));
  EXPECT_THAT(toast(), HasSubstr("无可用网络"));
  EXPECT_EQ(listRefreshes_, 0);
}

TEST_F(PXVehicleQueryViewControllerTest, TheHelpCardAndTheWheelLiveOverTheBarAndGoWithTheForm) {
  PXVehicleQueryViewController* form = open();
  chooseOwner(form, 1);
  ASSERT_TRUE(tap(form->tipsButton()));
  env().fastForwardBy(1s);
  PXTipsCardView* card = form->tipsCard();
  ASSERT_NE(card, nullptr);
  EXPECT_EQ(card->superview(), navigation().view());
  EXPECT_EQ(card->titleLabel()->text(), "证件示意图");
  EXPECT_FALSE(card->cardView()->isHidden());
  EXPECT_EQ(card->cardView()->frame(), (kit::Rect{24, 120, 272, 228}));
  // It grew out of the help button.
  const kit::Rect button = form->tipsButton()->convertRectToView(form->tipsButton()->bounds(), card);
  EXPECT_TRUE(button.contains(card->sourceRect().center()));
  EXPECT_EQ(card->sourceRect(), (kit::Rect{320 - 57, 155 + 84, 38, 19}.insetBy(5, 5)));
  ASSERT_TRUE(tap(card));
  env().fastForwardBy(1s);
  EXPECT_TRUE(card->isHidden());

  ASSERT_NE(form->pickerSheet(), nullptr);
  EXPECT_EQ(form->pickerSheet()->superview(), navigation().view());
  navigation().popViewController(false);
  env().fastForwardBy(1s);
  EXPECT_EQ(kit::testing::findView<PXTipsCardView>(navigation().view()), nullptr);
  EXPECT_EQ(kit::testing::findView<PXPickerSheetView>(navigation().view()), nullptr);
}

}  // namespace
