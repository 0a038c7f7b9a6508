#include "identity/PXMyIdentityRecognizeViewController.h"

#include <gtest/gtest.h>

#include "core/PXNotification.h"
#include "core/storage/PXLiteStorage.h"
#include "identity/PXMyIDUploadFacePicViewController.h"
#include "kit/gui/Keyboard.h"
#include "kit/testing/EventInjector.h"
#include "kit/testing/GoldenImage.h"
#include "testsupport/screen/PXScreenTest.h"
#include "ui/alerts/PXFastServiceAlertView.h"

namespace {

using namespace std::chrono_literals;

constexpr char kState[] = "user/status/idcard";
constexpr char kUnbind[] = "user/idcard/unbind";
constexpr char kValidNumber[] = "11010519491231002X";

PXIdentityItem record(int64_t status, std::optional<std::string> reason = std::nullopt) {
  PXIdentityItem item;
  item.status = status;
  item.failure_desc = std::move(reason);
  if (status == 1) {
    PXIdentityUserItem user;
    user.name = "张三";
    user.idcard = "110105********002X";
    user.phone_number = "139****5678";
    item.user_info = user;
  }
  return item;
}

class PXMyIdentityRecognizeViewControllerTest : public PXScreenTest {
 protected:
  PXMyIdentityRecognizeViewControllerTest() { push(kit::ViewController::create<kit::ViewController>()); }

  PXMyIdentityRecognizeViewController* open(std::optional<PXIdentityItem> item, bool fromResult = false) {
    auto screen = kit::ViewController::create<PXMyIdentityRecognizeViewController>(std::move(item));
    screen->setIsFromResultView(fromResult);
    card_ = push(std::move(screen));
    env().fastForwardBy(1s);
    return card_;
  }
  bool banner(const char* name) const {
    return card_->statusImageView()->image().isSameObject(kit::Image::named(name));
  }
  kit::View* find(const std::string& text) const { return kit::testing::findViewWithText(card_->view(), text); }
  PXMaskAlertView* topAlert() const { return alerts().empty() ? nullptr : alerts().back(); }

  PXMyIdentityRecognizeViewController* card_ = nullptr;
};

TEST_F(PXMyIdentityRecognizeViewControllerTest, EachStateShowsItsView) {
  struct Case {
    const char* name;
    PXIdentityItem item;
    bool fromResult;
    const char* banner;  // null: none
    const char* shows;   // a text only that view has; null: nothing
  };
  const Case kCases[] = {
      {"not verified", record(-1), false, "idReco_status_not_reco", "下一步"},
      {"not verified, from the result", record(-1), true, "idReco_status_not_reco", "下一步"},
      {"under review", record(0), false, "idReco_status_recoing", "请耐心等待审核结果"},
      {"verified", record(1), false, "idReco_status_recoed", "110105********002X"},
      {"failed with a reason", record(2, "照片模糊"), false, nullptr, "理由：照片模糊"},
      {"failed without a reason", record(2, "  "), false, nullptr, "重新认证"},
      {"failed, from the result", record(2, "照片模糊"), true, "idReco_status_not_reco", "下一步"},
      {"unknown", record(7), false, nullptr, nullptr},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    open(c.item, c.fromResult);
    if (c.banner) {
      EXPECT_TRUE(banner(c.banner));
    } else {
      EXPECT_FALSE(card_->statusImageView()->image());
    }
    if (c.shows) {
      EXPECT_NE(find(c.shows), nullptr);
    } else {
      EXPECT_EQ(card_->recoView(), nullptr);
    }
    navigation().popViewController(false);
    env().fastForwardBy(1s);
  }
  EXPECT_EQ(server().requestCount(kState), 0u);
}

TEST_F(PXMyIdentityRecognizeViewControllerTest, AFailedReviewStartsAgainOnTheFormWithoutAReasonLine) {
  open(record(2));
  EXPECT_EQ(find("理由："), nullptr);
  kit::View* title = find("审核失败");
  ASSERT_NE(title, nullptr);
  EXPECT_EQ(card_->reRecognizeButton()->frame().y, title->frame().maxY() + 20);
  ASSERT_TRUE(tap(card_->reRecognizeButton()));
  env().fastForwardBy(1s);
  EXPECT_TRUE(banner("idReco_status_not_reco"));
  EXPECT_NE(card_->submitApplyButton(), nullptr);
}

TEST_F(PXMyIdentityRecognizeViewControllerTest, WithoutARecordTheStateIsAsked) {
  server().reply(kState, PXFakeAppServer::Reply::envelope(0, "", {{"status", 0}}));
  open(std::nullopt);
  ASSERT_TRUE(env().runUntil([&] { return card_->dataModel().has_value(); }));
  env().fastForwardBy(1s);
  EXPECT_EQ(server().requestCount(kState), 1u);
  EXPECT_TRUE(banner("idReco_status_recoing"));
}

TEST_F(PXMyIdentityRecognizeViewControllerTest, TheFormAlertsInOrderThenStoresTheNameAndPushesThePhotoStep) {
  PXLiteStorage::sharedInstance().setUser_real_name(std::string("  "));
  open(record(-1));
  EXPECT_EQ(card_->realNameTextField()->text(), "");
  struct Case {
    const char* number;
    const char* name;
    const char* alert;
  };
  const Case kCases[] = {
      {"", "", "身份证号码不能为空"},
      {"  ", "张三", "身份证号码不能为空"},
      {kValidNumber, "   ", "真实姓名不能为空"},
      {"11010519491231002A", "张三", "身份证号码不合法"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.alert);
    card_->idNumberTextField()->setText(c.number);
    card_->realNameTextField()->setText(c.name);
    ASSERT_TRUE(tap(card_->submitApplyButton()));
    ASSERT_NE(topAlert(), nullptr);
    EXPECT_EQ(topAlert()->message(), c.alert);
    ASSERT_TRUE(tapAlertButton(0));
  }
  EXPECT_EQ(PXLiteStorage::sharedInstance().user_real_name().value_or(""), "  ");

  // The number is typed in groups, the return key goes on to the name, whose return key submits.
  card_->idNumberTextField()->setText("");
  typeText(card_->idNumberTextField(), "11010519491231002x");
  EXPECT_EQ(card_->idNumberTextField()->text(), "110105 1949 1231 002X");
  kit::testing::pressReturn();
  EXPECT_TRUE(card_->realNameTextField()->isFirstResponder());
  card_->realNameTextField()->setText(" 张三 ");
  kit::testing::pressReturn();
  env().fastForwardBy(1s);
  auto* step = topScreenAs<PXMyIDUploadFacePicViewController>();
  ASSERT_NE(step, nullptr);
  EXPECT_EQ(step->userName(), " 张三 ");
  EXPECT_EQ(step->userIDNumber(), kValidNumber);
  EXPECT_EQ(PXLiteStorage::sharedInstance().user_real_name().value_or(""), " 张三 ");
}

TEST_F(PXMyIdentityRecognizeViewControllerTest, ATapOutsideTheFieldsClosesTheKeyboard) {
  open(record(-1));
  for (kit::TextField* field : {card_->idNumberTextField(), card_->realNameTextField()}) {
    ASSERT_TRUE(typeText(field, "1"));
    ASSERT_TRUE(field->isFirstResponder());
    kit::testing::tapAt({160, 500});  // the empty page under the form
    EXPECT_FALSE(field->isFirstResponder());
  }
}

TEST_F(PXMyIdentityRecognizeViewControllerTest, TheButtonRestsTenPointsAboveTheKeyboard) {
  kit::Keyboard::shared().setHeight(216);
  open(record(-1));
  ASSERT_TRUE(tap(card_->idNumberTextField()));
  env().fastForwardBy(1s);
  const double keyboardTop = 568 - 64 - 216;
  EXPECT_EQ(card_->keyBoardOriginY(), keyboardTop);
  const kit::Rect button = card_->submitApplyButton()->convertRectToView(card_->submitApplyButton()->bounds(),
                                                                          card_->baseView());
  EXPECT_DOUBLE_EQ(button.maxY(), keyboardTop - 10);
  card_->idNumberTextField()->resignFirstResponder();
  env().fastForwardBy(1s);
  EXPECT_EQ(card_->scrollView()->contentOffset().y, 0);
  EXPECT_EQ(card_->keyBoardOriginY(), 0);
}

TEST_F(PXMyIdentityRecognizeViewControllerTest, UnbindingAsksSendsOnceAndFallsBackToTheForm) {
  server().reply(kUnbind, PXFakeAppServer::Reply::envelope(0));
  open(record(1));
  int announced = 0;
  kit::ObserverToken token = kit::NotificationCenter::defaultCenter().addObserver(
      PXNotification::kIdAuthSuccess, [&](const kit::Notification&) { ++announced; });
  ASSERT_TRUE(tap(card_->unbindButton()));
  ASSERT_NE(card_->unbindAlertView(), nullptr);
  EXPECT_EQ(topAlert()->message(), "解绑后，您将无法使用身份证验证功能。确定解绑吗？");
  ASSERT_TRUE(tapAlertButton(0));  // "取消"
  env().fastForwardBy(1s);
  EXPECT_EQ(server().requestCount(kUnbind), 0u);

  ASSERT_TRUE(tap(card_->unbindButton()));
  ASSERT_TRUE(tapAlertButton(1));  // "解绑"
  ASSERT_TRUE(env().runUntil([&] { return announced == 1; }));
  env().fastForwardBy(1s);
  EXPECT_EQ(server().requestCount(kUnbind), 1u);
  EXPECT_EQ(server().lastRequest(kUnbind).method, "GET");
  EXPECT_TRUE(banner("idReco_status_not_reco"));
  EXPECT_NE(card_->submitApplyButton(), nullptr);
  EXPECT_EQ(card_->dataModel()->status, -1);
  EXPECT_FALSE(card_->dataModel()->user_info.has_value());
}

TEST_F(PXMyIdentityRecognizeViewControllerTest, AFailedUnbindingToastsAndKeepsTheCard) {
  server().reply(kUnbind, PXFakeAppServer::Reply::envelope(30001, "解绑失败"));
  open(record(1));
  ASSERT_TRUE(tap(card_->unbindButton()));
  ASSERT_TRUE(tapAlertButton(1));
  ASSERT_TRUE(env().runUntil([&] { return server().requestCount(kUnbind) == 1; }));
  ASSERT_TRUE(env().runUntil(
      [&] { return PXFastServiceAlertView::sharedInstance().visibleText().find("解绑失败") != std::string::npos; }));
  EXPECT_TRUE(banner("idReco_status_recoed"));
  EXPECT_NE(card_->unbindButton(), nullptr);
  EXPECT_EQ(card_->dataModel()->status, 1);
}

TEST_F(PXMyIdentityRecognizeViewControllerTest, AfterUnbindingARebuiltPageShowsTheFormNotTheOldIdentity) {
  server().reply(kUnbind, PXFakeAppServer::Reply::envelope(0));
  open(record(1));
  ASSERT_TRUE(tap(card_->unbindButton()));
  ASSERT_TRUE(tapAlertButton(1));
  ASSERT_TRUE(env().runUntil([&] { return card_->submitApplyButton() != nullptr; }));
  env().fastForwardBy(1s);
  // Covered by the photo step, the card loses its view; back on top it is built again.
  card_->idNumberTextField()->setText(kValidNumber);
  card_->realNameTextField()->setText("张三");
  ASSERT_TRUE(tap(card_->submitApplyButton()));
  env().fastForwardBy(1s);
  ASSERT_NE(topScreenAs<PXMyIDUploadFacePicViewController>(), nullptr);
  card_->didReceiveMemoryWarning();
  EXPECT_EQ(card_->recoView(), nullptr);
  navigation().popViewController(false);
  env().fastForwardBy(1s);
  EXPECT_TRUE(banner("idReco_status_not_reco"));
  EXPECT_NE(card_->submitApplyButton(), nullptr);
  EXPECT_EQ(find("110105********002X"), nullptr);
}

TEST_F(PXMyIdentityRecognizeViewControllerTest, VerifiedCardLooksLikeTheGolden) {
  open(record(1));
  const kit::testing::GoldenResult result = kit::testing::matchesGolden(screenshot(), "identity/my_identity_verified");
  EXPECT_TRUE(result) << result.message;
}

}  // namespace
