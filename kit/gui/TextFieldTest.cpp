#include "kit/gui/TextField.h"

#include <gtest/gtest.h>

#include "kit/base/NotificationCenter.h"
#include "kit/gui/AlertView.h"
#include "kit/gui/Keyboard.h"
#include "kit/gui/Renderer.h"
#include "kit/gui/Window.h"
#include "kit/testing/EventInjector.h"
#include "kit/testing/TestEnvironment.h"

namespace kit {
namespace {

class TextFieldTest : public ::testing::Test {
 protected:
  TextFieldTest() {
    window_.makeKeyAndVisible();
    phone_ = window_.addSubview(std::make_unique<TextField>(Rect{10, 100, 300, 40}));
    code_ = window_.addSubview(std::make_unique<TextField>(Rect{10, 160, 300, 40}));
    for (const char* name : {Keyboard::kWillShowNotification, Keyboard::kWillHideNotification,
                             TextField::kTextDidChangeNotification}) {
      tokens_.push_back(NotificationCenter::defaultCenter().addObserver(name, [this](const Notification& n) {
        notices_.push_back(n.name);
        if (n.name == Keyboard::kWillShowNotification) keyboardHeight_ = Keyboard::frameFromUserInfo(n.userInfo).height;
      }));
    }
  }

  testing::TestEnvironment env_;
  Window window_;
  TextField* phone_ = nullptr;
  TextField* code_ = nullptr;
  std::vector<std::string> notices_;
  std::vector<ObserverToken> tokens_;
  double keyboardHeight_ = 0;
};

TEST_F(TextFieldTest, TapFocusesAndTheKeyboardComesAndGoes) {
  EXPECT_TRUE(testing::tap(phone_));
  EXPECT_TRUE(phone_->isFirstResponder());
  EXPECT_EQ(window_.firstResponder(), phone_);
  EXPECT_EQ(keyboardHeight_, 216);
  // Moving to another field keeps the keyboard up.
  EXPECT_TRUE(code_->becomeFirstResponder());
  EXPECT_FALSE(phone_->isFirstResponder());
  window_.endEditing(true);
  EXPECT_EQ(window_.firstResponder(), nullptr);
  EXPECT_EQ(notices_, (std::vector<std::string>{Keyboard::kWillShowNotification, Keyboard::kWillShowNotification,
                                                Keyboard::kWillHideNotification}));
  EXPECT_FALSE(Keyboard::shared().isVisible());
}

TEST_F(TextFieldTest, TypingGoesThroughShouldChangeWithUtf16Ranges) {
  // An 11-digit limit, as a phone field imposes it.
  std::vector<std::pair<size_t, std::string>> asked;
  phone_->shouldChangeCharacters = [&](TextField& f, TextRange range, const std::string& text) {
    asked.emplace_back(range.location, text);
    return utf16Length(f.text()) - range.length + utf16Length(text) <= 11;
  };
  int changed = 0;
  phone_->addAction(ControlEvent::kEditingChanged, [&](Control&) { ++changed; });
  ASSERT_TRUE(testing::typeText(phone_, "138001380001234"));
  EXPECT_EQ(phone_->text(), "13800138000");
  EXPECT_EQ(changed, 11);
  testing::pressDelete(2);
  EXPECT_EQ(phone_->text(), "138001380");
  EXPECT_EQ(asked.back(), (std::pair<size_t, std::string>{9, ""}));

  // A character outside the basic plane counts two units and deletes as one.
  code_->becomeFirstResponder();
  testing::typeText("a😀");
  EXPECT_EQ(utf16Length(code_->text()), 3u);
  testing::pressDelete();
  EXPECT_EQ(code_->text(), "a");
}

// A number longer than its field (a spaced 18-digit licence number) shows its
// end while it is typed: two texts that differ only in their last character
// look different. Once editing ends the text is cut at its end, as before.
TEST_F(TextFieldTest, TheEndOfALongTextShowsWhileTyping) {
  auto picture = [&](const std::string& text) {
    phone_->setText(text);
    return Renderer::renderToImage(*phone_, 1, /*opaque=*/true).pngData();
  };
  const std::string stem = "110101 1990 0101 1234 5678 9012 3456 7890 1234 ";
  phone_->setBackgroundColor(Color::white());
  ASSERT_TRUE(phone_->becomeFirstResponder());
  EXPECT_NE(picture(stem + "1"), picture(stem + "7"));
  window_.endEditing(true);
  EXPECT_EQ(picture(stem + "1"), picture(stem + "7"));
}

TEST_F(TextFieldTest, SetTextIsNoEdit) {
  phone_->setText("123");
  EXPECT_TRUE(notices_.empty());
  phone_->becomeFirstResponder();
  testing::typeText("4");
  EXPECT_EQ(std::count(notices_.begin(), notices_.end(), TextField::kTextDidChangeNotification), 1);
  EXPECT_EQ(phone_->text(), "1234");
}

TEST_F(TextFieldTest, ReturnKeyAndRefusals) {
  int returns = 0;
  phone_->setEnablesReturnKeyAutomatically(true);
  phone_->shouldReturn = [&](TextField&) {
    ++returns;
    return true;
  };
  phone_->becomeFirstResponder();
  testing::pressReturn();
  EXPECT_EQ(returns, 0);  // nothing typed: the key is disabled
  testing::typeText("x");
  testing::pressReturn();
  EXPECT_EQ(returns, 1);

  code_->shouldBeginEditing = [](TextField&) { return false; };
  EXPECT_FALSE(code_->becomeFirstResponder());
  EXPECT_TRUE(phone_->isFirstResponder());
  phone_->setEnabled(false);
  phone_->resignFirstResponder();
  EXPECT_FALSE(testing::tap(phone_));
  EXPECT_FALSE(phone_->isFirstResponder());
}

TEST_F(TextFieldTest, AllCharactersCapitalisationTypesCapitals) {
  code_->setAutocapitalizationType(AutocapitalizationType::kAllCharacters);
  testing::typeText(code_, "a12bc");
  EXPECT_EQ(code_->text(), "A12BC");
}

TEST(AlertViewTest, ButtonsReportTheirIndexAndTheAlertGoes) {
  testing::TestEnvironment env;
  int clicked = -1;
  auto alert = std::make_unique<AlertView>("提示", "正在扫描照片...", "OK", std::vector<std::string>{"设置"});
  alert->onClick = [&](int index) { clicked = index; };
  SystemSheet* shown = SystemSheet::show(std::move(alert));
  ASSERT_EQ(SystemSheet::visibleSheets().size(), 1u);
  EXPECT_EQ(shown->buttonTitleAtIndex(0), "OK");
  EXPECT_TRUE(testing::tap(shown->buttonAtIndex(1)));
  EXPECT_EQ(clicked, 1);
  env.runUntilIdle();
  EXPECT_TRUE(SystemSheet::visibleSheets().empty());

  auto sheet = std::make_unique<ActionSheet>("", "取消", "删除照片", std::vector<std::string>{"拍照"});
  EXPECT_EQ(sheet->destructiveButtonIndex(), 0);
  EXPECT_EQ(sheet->cancelButtonIndex(), 2);
  int dismissed = -1;
  sheet->onDismiss = [&](int index) { dismissed = index; };
  SystemSheet::show(std::move(sheet))->dismissWithClickedButtonIndex(2, false);
  EXPECT_EQ(dismissed, 2);
  env.runUntilIdle();
}

}  // namespace
}  // namespace kit
