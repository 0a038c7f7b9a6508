// An alarm's evidence through the app's own start and end: the segment that
// records when the app is closed in order is its raiser's recording, handed
// over before the end and sent by then or by the next start, whether or not
// the outbox can be written.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "e2e/TollanEndToEndFixture.h"
#include "kit/base/Files.h"
#include "kit/services/AudioService.h"
#include "reports/PXAlarmEvidence.h"

namespace tollan_e2e {
namespace {

using namespace std::chrono_literals;

constexpr char kEvidenceUpload[] = "move/0/upload";

// The names of the alarm's segments in Caches.
std::set<std::string> evidenceSegmentsInCaches() {
  std::set<std::string> names;
  std::error_code error;
  for (const auto& entry :
       std::filesystem::directory_iterator(kit::AppContext::current().sandbox().cachesPath(), error)) {
    const std::string name = entry.path().filename().string();
    if (name.starts_with("alarmRecord_")) names.insert(name);
  }
  return names;
}

// The text message failed, so the alarm screen records its evidence; the
// server has the alarm and holds every upload. The app is closed in order 3 s
// after 发送, 1.5 s into the first segment: the end stops it, starts no other
// and hands it to the outbox (the spare one when a file stands where the
// outbox goes) before it ends. The next start sends it, once, as the person
// who raised the alarm, and removes it once the server has it; nothing is
// left aside on the phone.
TEST_F(TollanEndToEndTest, TheSegmentRecordingAtAnOrderlyEndGoesAsItsRaisersByTheNextStart) {
  for (const bool outboxWritable : {true, false}) {
    SCOPED_TRACE(outboxWritable ? "outbox" : "a file where the outbox goes");
    restart();
    server_.clearRequests();
    kit::testing::FakeSmsComposer& sms = readyForAnAlarm();
    const std::string outbox =
        PXOwedRequests::folderBesideCaches(kit::AppContext::current().sandbox().cachesPath());
    kit::removeTree(outbox);
    if (!outboxWritable) ASSERT_TRUE(kit::writeFileAtomically(outbox, "in the way"));
    server_.reply("alarm", Reply::envelope(0));
    server_.stall(kEvidenceUpload);
    launch();
    ASSERT_NE(pressSendFromHome(sms), nullptr);
    ASSERT_TRUE(sms.finish(kit::MessageComposeResult::kFailed));
    ASSERT_TRUE(env_.runUntil([] { return PXAlarmEvidence::sharedInstance().pendingAlarmRequests() == 0; }));
    pass(3s);
    ASSERT_TRUE(PXAlarmEvidence::sharedInstance().isRecording());
    auto& audio = dynamic_cast<kit::testing::FakeAudioService&>(kit::AudioService::current());
    const int recorders = audio.recordersCreated();

    bool ended = false;
    PXAppTerminate([&] { ended = true; });
    ASSERT_TRUE(env_.runUntil([&] { return ended; }));
    EXPECT_FALSE(PXAlarmEvidence::sharedInstance().isRecording());
    EXPECT_EQ(audio.recordersCreated(), recorders) << "a segment started after the end";
    const std::set<std::string> segments = evidenceSegmentsInCaches();
    ASSERT_EQ(segments.size(), 1u);
    const std::string segment = *segments.begin();
    // Its first attempt left before the end; the server holds it.
    ASSERT_TRUE(env_.runUntil([&] { return server_.heldRequests() == 1; }));

    restart();  // the process ended
    server_.clearRequests();
    server_.reply(kEvidenceUpload, Reply::envelope(0));
    server_.release(kEvidenceUpload);
    launch();
    ASSERT_TRUE(env_.runUntil([&] {
      return server_.requestCount(kEvidenceUpload) >= 1 && PXOwedRequests::sharedInstance().pendingCount() == 0;
    })) << "the segment was not sent by the next start";
    pass(1min);
    const std::vector<PXFakeAppServer::Request> sent = server_.requestsTo(kEvidenceUpload);
    ASSERT_EQ(sent.size(), 1u);
    ASSERT_NE(sent[0].part("data"), nullptr);
    EXPECT_EQ(sent[0].part("data")->fileName, segment);
    EXPECT_EQ(sent[0].header("uid"), kUserId);
    EXPECT_EQ(sent[0].header("token"), kToken);
    EXPECT_THAT(evidenceSegmentsInCaches(), ::testing::IsEmpty());
    const std::string aside =
        kit::joinPath(kit::AppContext::current().sandbox().documentsPath(), PXAlarmEvidence::kKeptFolder);
    std::error_code error;
    EXPECT_TRUE(!std::filesystem::exists(aside, error) || std::filesystem::is_empty(aside, error))
        << "the segment was set aside on the phone";
    kit::removeTree(outbox);
  }
}

}  // namespace
}  // namespace tollan_e2e
