#include "kit/gui/Application.h"

#include <gtest/gtest.h>

#include "kit/gui/Button.h"
#include "kit/gui/ScrollView.h"
#include "kit/gui/TextField.h"
#include "kit/gui/Window.h"
#include "kit/testing/EventInjector.h"
#include "kit/testing/TestEnvironment.h"

namespace kit {
namespace {

class ApplicationTest : public ::testing::Test {
 protected:
  ApplicationTest() { window_.makeKeyAndVisible(); }

  testing::TestEnvironment env_;
  Window window_{{0, 0, 320, 568}};
};

TEST_F(ApplicationTest, WheelScrollsTheInnermostScrollViewThatCanMove) {
  auto* outer = window_.addSubview(std::make_unique<ScrollView>(Rect{0, 0, 320, 568}));
  outer->setContentSize({320, 1000});
  auto* inner = outer->addSubview(std::make_unique<ScrollView>(Rect{0, 100, 320, 200}));
  inner->setContentSize({320, 260});
  Application& app = Application::shared();

  EXPECT_TRUE(app.sendScroll({160, 150}, {0, 40}));
  EXPECT_EQ(inner->contentOffset(), (Point{0, 40}));
  EXPECT_TRUE(app.sendScroll({160, 150}, {0, 40}));
  EXPECT_EQ(inner->contentOffset(), (Point{0, 60}));  // stops at the end of its content
  EXPECT_EQ(outer->contentOffset(), (Point{0, 0}));
  // At its end, the inner one passes the wheel to the outer one.
  EXPECT_TRUE(app.sendScroll({160, 150}, {0, 40}));
  EXPECT_EQ(outer->contentOffset(), (Point{0, 40}));
  // Up past the top: nothing moves.
  EXPECT_TRUE(app.sendScroll({160, 400}, {0, -400}));
  EXPECT_EQ(outer->contentOffset(), (Point{0, 0}));
  EXPECT_FALSE(app.sendScroll({160, 400}, {0, -40}));

  outer->setScrollEnabled(false);
  EXPECT_FALSE(app.sendScroll({160, 400}, {0, 40}));
}

TEST_F(ApplicationTest, WheelTurnsWholePagesOfAPagingScrollView) {
  auto* book = window_.addSubview(std::make_unique<ScrollView>(Rect{0, 0, 320, 568}));
  book->setPagingEnabled(true);
  book->setContentSize({320 * 4, 568});
  Application& app = Application::shared();
  EXPECT_TRUE(app.sendScroll({160, 300}, {40, 0}));
  EXPECT_EQ(book->contentOffset(), (Point{320, 0}));
  EXPECT_TRUE(app.sendScroll({160, 300}, {-3, 0}));
  EXPECT_EQ(book->contentOffset(), (Point{0, 0}));
}

TEST_F(ApplicationTest, TypingGoesToTheFocusedField) {
  Application& app = Application::shared();
  EXPECT_EQ(app.focusedTextInput(), nullptr);
  auto* field = window_.addSubview(std::make_unique<TextField>(Rect{10, 10, 200, 30}));
  ASSERT_TRUE(field->becomeFirstResponder());
  TextInput* input = app.focusedTextInput();
  ASSERT_EQ(input, static_cast<TextInput*>(field));
  input->insertText("京A");
  input->insertText("12345");
  input->deleteBackward();
  EXPECT_EQ(field->text(), "京A1234");
}

// A quick double tap: the first shows an alert whose button comes up under
// the finger; the second lands while the alert appears and goes nowhere.
TEST_F(ApplicationTest, AModalWindowTakesNoTouchWhileItAppears) {
  Application& app = Application::shared();
  Window alert{{0, 0, 320, 568}};
  alert.setWindowLevel(Window::kLevelAlert);
  alert.setModal(true);
  auto* confirm = alert.addSubview(std::make_unique<Button>(Rect{100, 300, 120, 44}));
  int confirmed = 0;
  confirm->addAction(ControlEvent::kTouchUpInside, [&](Control&) { ++confirmed; });
  auto* send = window_.addSubview(std::make_unique<Button>(Rect{100, 300, 120, 44}));
  int sent = 0;
  send->addAction(ControlEvent::kTouchUpInside, [&](Control&) {
    ++sent;
    alert.setHidden(false);
  });
  const Point finger{160, 322};
  for (int i = 0; i < 2; ++i) {
    app.sendTouch(TouchPhase::kBegan, finger);
    app.sendTouch(TouchPhase::kEnded, finger);
    env_.fastForwardBy(milliseconds(100));
  }
  EXPECT_EQ(sent, 1);
  EXPECT_EQ(confirmed, 0);
  EXPECT_TRUE(alert.isAppearing());

  // A touch that began while it appeared stays nobody's, even when it ends later.
  app.sendTouch(TouchPhase::kBegan, finger);
  env_.fastForwardBy(Window::kModalAppearance);
  app.sendTouch(TouchPhase::kEnded, finger);
  EXPECT_EQ(confirmed, 0);

  app.sendTouch(TouchPhase::kBegan, finger);
  app.sendTouch(TouchPhase::kEnded, finger);
  EXPECT_EQ(confirmed, 1);
  EXPECT_EQ(sent, 1);
}

TEST_F(ApplicationTest, AModalWindowKeepsTheKeysFromTheFieldsBehindIt) {
  Application& app = Application::shared();
  auto* field = window_.addSubview(std::make_unique<TextField>(Rect{10, 10, 200, 30}));
  ASSERT_TRUE(testing::typeText(field, "小"));
  Window toast{{0, 0, 320, 568}};  // a window that is not modal leaves the keys alone
  toast.setWindowLevel(Window::kLevelAlert);
  toast.setHidden(false);
  EXPECT_TRUE(testing::typeText("明"));

  Window alert{{0, 0, 320, 568}};
  alert.setWindowLevel(Window::kLevelAlert);
  alert.setModal(true);
  alert.makeKeyAndVisible();
  window_.makeKey();  // even while the window behind is the key window
  EXPECT_EQ(app.focusedTextInput(), nullptr);
  EXPECT_FALSE(testing::typeText("abc"));
  EXPECT_FALSE(testing::typeText(field, "abc"));
  testing::pressDelete();
  EXPECT_EQ(field->text(), "小明");
  EXPECT_TRUE(field->isFirstResponder());  // it keeps its focus for afterwards

  auto* own = alert.addSubview(std::make_unique<TextField>(Rect{10, 100, 200, 30}));
  EXPECT_TRUE(testing::typeText(own, "1234"));  // the alert's own field takes them
  EXPECT_EQ(own->text(), "1234");

  alert.setHidden(true);
  EXPECT_TRUE(testing::typeText(field, "!"));
  EXPECT_EQ(field->text(), "小明!");
}

TEST_F(ApplicationTest, CanOpenURLAnswersByScheme) {
  Application& app = Application::shared();
  struct Case {
    const char* url;
    bool canOpen;
  };
  const Case kCases[] = {
      {"https://www.example.com/", true}, {"HTTP://www.example.com/", true},
      {"app-settings:", true},            {"tel:0551110", false},
      {"sms:10086", false},               {"no scheme here", false},
      {"", false},                        {":nothing", false},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.url);
    EXPECT_EQ(app.canOpenURL(c.url), c.canOpen);
  }
  app.setCanOpenSchemeForTesting("TEL", true);
  EXPECT_TRUE(app.canOpenURL("tel:0551110"));
  app.setCanOpenSchemeForTesting("https", false);
  EXPECT_FALSE(app.canOpenURL("https://www.example.com/"));
}

TEST_F(ApplicationTest, BackgroundTasksEndByIdOrByTheirExpiry) {
  Application& app = Application::shared();
  int expired = 0;
  const auto ended = app.beginBackgroundTask([&] { ++expired; });
  const auto kept = app.beginBackgroundTask([&] { ++expired; });
  EXPECT_NE(ended, Application::kInvalidBackgroundTask);
  EXPECT_NE(ended, kept);
  app.endBackgroundTask(ended);
  app.endBackgroundTask(ended);  // twice is harmless
  EXPECT_EQ(app.backgroundTaskCount(), 1u);
  app.expireBackgroundTasksForTesting();
  EXPECT_EQ(expired, 1);
  EXPECT_EQ(app.backgroundTaskCount(), 0u);
}

}  // namespace
}  // namespace kit
