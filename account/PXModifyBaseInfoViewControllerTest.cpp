#include "account/PXModifyBaseInfoViewController.h"

#include <gtest/gtest.h>

#include "core/storage/PXLiteStorage.h"
#include "kit/testing/EventInjector.h"
#include "testsupport/screen/PXScreenTest.h"
#include "ui/alerts/PXMaskAlertView.h"

namespace {

using namespace std::chrono_literals;

constexpr char kPath[] = "user/profile/update";

class PXModifyBaseInfoViewControllerTest : public PXScreenTest {
 protected:
  PXModifyBaseInfoViewControllerTest() {
    store().setUser_id("L1");
    store().setUser_name("张三");
    store().setGender(0);
    root_ = push(kit::ViewController::create<PXBaseViewController>());
  }
  PXLiteStorage& store() { return PXLiteStorage::sharedInstance(); }
  PXModifyBaseInfoViewController* open() { return push(kit::ViewController::create<PXModifyBaseInfoViewController>()); }
  bool submitAndWait(PXModifyBaseInfoViewController* editor) {
    const size_t before = server().requestCount(kPath);
    if (!tap(editor->confirmButton())) return false;
    return env().runUntil([&] { return server().requestCount(kPath) > before && editor->progressHub() &&
                                       editor->progressHub()->labelText() != "  加载中  "; });
  }

  PXBaseViewController* root_ = nullptr;
};

// Typing while "昵称不能为空" is up reaches no field; once it is closed, the
// name field (which kept its focus) takes the keys again.
TEST_F(PXModifyBaseInfoViewControllerTest, TheBlankNameAlertKeepsTheKeysFromTheField) {
  PXModifyBaseInfoViewController* editor = open();
  kit::TextField* name = editor->nickNameTextField();
  name->setText("");
  ASSERT_TRUE(name->becomeFirstResponder());
  ASSERT_TRUE(tap(editor->confirmButton()));
  ASSERT_FALSE(alerts().empty());
  ASSERT_EQ(alerts().back()->message(), "昵称不能为空");
  ASSERT_TRUE(name->isFirstResponder());
  EXPECT_FALSE(kit::testing::typeText("abc"));
  EXPECT_EQ(name->text(), "");
  ASSERT_TRUE(tapAlertButton(0));
  EXPECT_TRUE(kit::testing::typeText("小明"));
  EXPECT_EQ(name->text(), "小明");
}

TEST_F(PXModifyBaseInfoViewControllerTest, BlankNamesAreRefusedAndTheNameIsSentUntrimmed) {
  PXModifyBaseInfoViewController* editor = open();
  EXPECT_EQ(editor->nickNameTextField()->text(), "张三");
  EXPECT_TRUE(editor->femaleButton()->isSelected());  // gender never set
  for (const char* blank : {"", "   ", " \n "}) {
    SCOPED_TRACE(blank);
    editor->nickNameTextField()->setText(blank);
    ASSERT_TRUE(tap(editor->confirmButton()));
    ASSERT_FALSE(alerts().empty());
    EXPECT_EQ(alerts().back()->message(), "昵称不能为空");
    ASSERT_TRUE(tapAlertButton(0));
  }
  EXPECT_EQ(server().requestCount(kPath), 0u);

  struct Case {
    bool male;
    const char* gender;
  };
  server().reply(kPath, PXFakeAppServer::Reply::envelope(1, "稍后再试"));
  for (const Case& c : {Case{false, "2"}, Case{true, "1"}}) {
    SCOPED_TRACE(c.gender);
    editor->nickNameTextField()->setText(" 李 四 ");
    ASSERT_TRUE(tap(c.male ? editor->maleButton() : editor->femaleButton()));
    ASSERT_TRUE(submitAndWait(editor));
    EXPECT_EQ(server().lastRequest(kPath).method, "POST");
    EXPECT_EQ(server().lastRequest(kPath).formValue("user_name"), " 李 四 ");
    EXPECT_EQ(server().lastRequest(kPath).formValue("gender"), c.gender);
    env().fastForwardBy(2s);
  }
}

TEST_F(PXModifyBaseInfoViewControllerTest, AnErrorStaysThenASecondSubmissionLoadsAndSucceeds) {
  PXModifyBaseInfoViewController* editor = open();
  editor->nickNameTextField()->setText("李四");
  ASSERT_TRUE(tap(editor->maleButton()));
  server().reply(kPath, PXFakeAppServer::Reply::envelope(1, "稍后再试"));
  ASSERT_TRUE(submitAndWait(editor));
  EXPECT_EQ(editor->progressHub()->labelText(), "稍后再试");
  env().fastForwardBy(2s);
  EXPECT_EQ(navigation().topViewController(), editor);
  EXPECT_EQ(store().user_name(), "张三");

  server().reply(kPath, PXFakeAppServer::Reply::envelope(0, "", kit::Value{{"uid", "L2"}}));
  server().stall(kPath);
  ASSERT_TRUE(tap(editor->confirmButton()));
  EXPECT_EQ(editor->progressHub()->labelText(), "  加载中  ");
  EXPECT_TRUE(editor->progressHub()->isShowing());
  server().release(kPath);
  ASSERT_TRUE(env().runUntil([&] { return editor->progressHub()->labelText() == "修改成功"; }));
  EXPECT_EQ(store().user_name(), "李四");
  EXPECT_EQ(store().gender(), 1);
  EXPECT_EQ(store().user_id(), "L2");
  env().fastForwardBy(1s);
  EXPECT_EQ(navigation().topViewController(), editor);
  env().fastForwardBy(1s);
  EXPECT_EQ(navigation().topViewController(), root_);
}

TEST_F(PXModifyBaseInfoViewControllerTest, AnAnswerAfterTheUserLeftIsStillStored) {
  PXModifyBaseInfoViewController* editor = open();
  editor->nickNameTextField()->setText("王五");
  server().reply(kPath, PXFakeAppServer::Reply::envelope(0));
  server().stall(kPath);
  ASSERT_TRUE(tap(editor->confirmButton()));
  navigation().popViewController(false);
  env().runUntilIdle();
  server().release(kPath);
  ASSERT_TRUE(env().runUntil([&] { return store().user_name() == "王五"; }));
  EXPECT_EQ(store().gender(), 2);
  EXPECT_EQ(store().user_id(), "L1");
}

}  // namespace
