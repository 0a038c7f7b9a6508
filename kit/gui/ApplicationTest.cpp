#include "kit/gui/Application.h"

#include <gtest/gtest.h>

#include "kit/gui/ScrollView.h"
#include "kit/gui/TextField.h"
#include "kit/gui/Window.h"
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
