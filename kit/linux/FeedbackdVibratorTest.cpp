#include "kit/linux/FeedbackdVibrator.h"

#include <gio/gio.h>
#include <gtest/gtest.h>

#include "kit/base/Log.h"
#include "kit/linux/testing/PrivateBusTestBase.h"

namespace kit {
namespace {

constexpr char kFeedbackdName[] = "org.sigxcpu.Feedback";

class FeedbackdVibratorTest : public testing::PrivateBusTestBase {};

TEST_F(FeedbackdVibratorTest, VibratesThroughFeedbackdAndOnlyLogsWithoutIt) {
  int missing = 0;
  int logged = 0;
  const int sink = Log::addSink([&](LogLevel, const std::string& line) {
    if (line.find("no feedbackd") != std::string::npos) ++missing;
    if (line.find("vibrate (system sound 4095)") != std::string::npos) ++logged;
  });
  FeedbackdVibrator vibrator(connectTo(DBusConnection::Bus::kSession), "tollan");

  vibrator.vibrate();
  vibrator.vibrate();
  ASSERT_TRUE(env_.runUntil([&] { return logged == 2; }));
  EXPECT_EQ(missing, 1);

  auto feedbackd = std::make_unique<testing::MockBusService>(kFeedbackdName);
  feedbackd->on(kFeedbackdName, "TriggerFeedback",
                [](const DBusConnection::MethodCall& call) { call.reply(g_variant_new("(u)", 1u)); });
  waitUntilOwned(*feedbackd);
  vibrator.vibrate();
  ASSERT_TRUE(env_.runUntil([&] { return !feedbackd->calls().empty(); }));
  EXPECT_EQ(feedbackd->calls()[0].path, "/org/sigxcpu/Feedback");
  EXPECT_EQ(feedbackd->calls()[0].parameters, "('tollan', 'message-new-instant', {}, -1)");

  // Gone mid-way: back to the log, said once more.
  ASSERT_NO_FATAL_FAILURE(leave(*feedbackd));
  vibrator.vibrate();
  ASSERT_TRUE(env_.runUntil([&] { return logged == 3; }));
  EXPECT_EQ(missing, 2);

  // Back again: vibrations go to it, not to the log.
  feedbackd = std::make_unique<testing::MockBusService>(kFeedbackdName);
  feedbackd->on(kFeedbackdName, "TriggerFeedback",
                [](const DBusConnection::MethodCall& call) { call.reply(g_variant_new("(u)", 2u)); });
  waitUntilOwned(*feedbackd);
  vibrator.vibrate();
  ASSERT_TRUE(env_.runUntil([&] { return !feedbackd->calls().empty(); }));
  env_.runUntilIdle();
  EXPECT_EQ(logged, 3);
  Log::removeSink(sink);
}

}  // namespace
}  // namespace kit
