#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cstring>

#include "kit/base/AppContext.h"
#include "kit/base/Files.h"
#include "kit/base/NotificationCenter.h"
#include "kit/base/Json.h"
#include "kit/gui/Screen.h"
#include "kit/gui/Window.h"
#include "kit/linux/LinuxMessageComposeSheet.h"
#include "kit/base/Log.h"
#include "kit/linux/LinuxSmsComposer.h"
#include "kit/linux/SmsOutbox.h"
#include "kit/services/testing/ComposeResults.h"
#include "kit/testing/EventInjector.h"
#include "kit/testing/TestEnvironment.h"

namespace kit {
namespace {

using Listener = kit::testing::ComposeResults;

class LinuxSmsComposerTest : public ::testing::Test {
 protected:
  LinuxSmsComposerTest() {
    Screen::main().configure({320, 568}, 2);
    SmsComposer::install(std::make_unique<LinuxSmsComposer>(env_.homePath()));
  }

  // The composer shown as the window's screen, with one recipient and a body.
  LinuxMessageComposeSheet* show() {
    std::unique_ptr<MessageComposeViewController> composer = MessageComposeViewController::create();
    auto* sheet = dynamic_cast<LinuxMessageComposeSheet*>(composer.get());
    EXPECT_NE(sheet, nullptr);
    composer->setRecipients({"12110"});
    composer->setBody("求助，\n遇到危险。");
    composer->messageComposeDelegate = listener_.weakFactory.weakPtr();
    window_.setRootViewController(std::move(composer));
    window_.makeKeyAndVisible();
    env_.runUntilIdle();
    return sheet;
  }
  std::string outbox() const {
    return readFile(LinuxSmsComposer::outboxPath(env_.homePath())).value_or("");
  }

  testing::TestEnvironment env_;
  Window window_{Rect{0, 0, 320, 568}};
  Listener listener_;
};

TEST_F(LinuxSmsComposerTest, SendingAppendsOneLinePerMessageAndAnswersOnce) {
  ASSERT_TRUE(MessageComposeViewController::canSendText());
  LinuxMessageComposeSheet* sheet = show();
  EXPECT_EQ(sheet->recipientsLabel()->text(), "收件人：12110");
  EXPECT_EQ(sheet->bodyLabel()->text(), "求助，\n遇到危险。");

  env_.clock().jumpBy(seconds(5));
  const double sentAt = Time::now().secondsSince1970();
  ASSERT_TRUE(testing::tap(sheet->sendButton()));
  ASSERT_TRUE(testing::tap(sheet->sendButton()));  // answered already: no second line
  EXPECT_EQ(listener_.results, std::vector<MessageComposeResult>{MessageComposeResult::kSent});
  // Kept in the outbox, nothing went out: no caller may take it for sent.
  EXPECT_EQ(listener_.deliveries, std::vector<MessageDelivery>{MessageDelivery::kNotSent});
  const std::string text = outbox();
  ASSERT_EQ(std::count(text.begin(), text.end(), '\n'), 1);
  const std::optional<Value> line = Json::parse(text.substr(0, text.size() - 1));
  ASSERT_TRUE(line);
  EXPECT_DOUBLE_EQ((*line)["time"].doubleValue(), sentAt);
  EXPECT_EQ((*line)["recipients"], Value(Value::Array{Value("12110")}));
  EXPECT_EQ((*line)["body"].stringValue(), "求助，\n遇到危险。");

  // A second message goes below the first.
  show();
  ASSERT_TRUE(testing::tap(
      dynamic_cast<LinuxMessageComposeSheet*>(window_.rootViewController())->sendButton()));
  const std::string both = outbox();
  EXPECT_EQ(std::count(both.begin(), both.end(), '\n'), 2);
  EXPECT_TRUE(both.starts_with(text));
}

TEST_F(LinuxSmsComposerTest, CancelWritesNothingAndAnOutboxThatCannotBeWrittenAnswersFailed) {
  LinuxMessageComposeSheet* sheet = show();
  ASSERT_TRUE(testing::tap(sheet->cancelButton()));
  EXPECT_EQ(listener_.results, std::vector<MessageComposeResult>{MessageComposeResult::kCancelled});
  EXPECT_FALSE(fileExists(LinuxSmsComposer::outboxPath(env_.homePath())));

  // A folder where the outbox should be.
  ASSERT_TRUE(makeDirectories(LinuxSmsComposer::outboxPath(env_.homePath())));
  listener_.results.clear();
  sheet = show();
  ASSERT_TRUE(testing::tap(sheet->sendButton()));
  EXPECT_EQ(listener_.results, std::vector<MessageComposeResult>{MessageComposeResult::kFailed});
}

// A disk that fills up in the middle of a message, made portably with the
// file size limit.
TEST_F(LinuxSmsComposerTest, AFullDiskLeavesTheOutboxAsItWasAndTheNextMessageOnALineOfItsOwn) {
  const std::string path = LinuxSmsComposer::outboxPath(env_.homePath());
  ASSERT_TRUE(appendToOutbox(path, R"({"body":"first"})"));
  const std::string before = outbox();

  std::string log;
  const int sink = Log::addSink([&](LogLevel, const std::string& line) { log += line; });
  // The file-size limit stands in for a full disk: a short write, then EFBIG.
  // It is set in this process (a forked child may not start the threads the
  // sheet needs under every sanitizer) and lifted before anything else runs.
  const auto oldHandler = ::signal(SIGXFSZ, SIG_IGN);
  rlimit limit{};
  ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &limit), 0);
  const rlim_t unlimited = limit.rlim_cur;
  limit.rlim_cur = before.size() + 8;
  ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &limit), 0);
  LinuxMessageComposeSheet* sheet = show();
  testing::tap(sheet->sendButton());
  limit.rlim_cur = unlimited;
  ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &limit), 0);
  ::signal(SIGXFSZ, oldHandler);
  Log::removeSink(sink);

  EXPECT_EQ(listener_.results, std::vector<MessageComposeResult>{MessageComposeResult::kFailed});
  EXPECT_NE(log.find(std::strerror(EFBIG)), std::string::npos) << log;
  EXPECT_EQ(outbox(), before);
  // Space again: the next message is whole and on its own line.
  ASSERT_TRUE(appendToOutbox(path, R"({"body":"second"})"));
  EXPECT_EQ(outbox(), before + R"({"body":"second"})" "\n");
}

// A message nobody waits for any more (the modem answered late that there
// is none) while the outbox cannot be written: kept, and appended at the
// app's orderly end once it can, as the end begins or as it ends.
TEST_F(LinuxSmsComposerTest, ALineTheOutboxCannotTakeIsKeptAndAppendedAtTheOrderlyEnd) {
  const std::string path = LinuxSmsComposer::outboxPath(env_.homePath());
  for (const char* end : {ApplicationNotification::kShouldSaveBeforeTerminate,
                          ApplicationNotification::kWillTerminate}) {
    SCOPED_TRACE(end);
    removeFile(path);
    ASSERT_TRUE(makeDirectories(path));  // a folder where the outbox should be
    EXPECT_FALSE(appendOrKeepInOutbox(path, R"({"body":"late"})"));
    EXPECT_EQ(keptOutboxLineCount(), 1u);
    NotificationCenter::defaultCenter().post(end);
    EXPECT_EQ(keptOutboxLineCount(), 1u) << "still no file to take it";
    ASSERT_TRUE(removeTree(path));
    NotificationCenter::defaultCenter().post(end);
    EXPECT_EQ(keptOutboxLineCount(), 0u);
    EXPECT_EQ(outbox(), R"({"body":"late"})" "\n");
  }
}

TEST_F(LinuxSmsComposerTest, ALineLeftUnfinishedIsClosedBeforeTheNextMessage) {
  const std::string path = LinuxSmsComposer::outboxPath(env_.homePath());
  ASSERT_TRUE(writeFileAtomically(path, "{\"body\":\"fi"));
  ASSERT_TRUE(appendToOutbox(path, R"({"body":"next"})"));
  EXPECT_EQ(outbox(), "{\"body\":\"fi\n{\"body\":\"next\"}\n");
}

}  // namespace
}  // namespace kit
