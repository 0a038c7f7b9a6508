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
#include "kit/services/testing/FakeAudioService.h"
#include "reports/PXAlarmEvidence.h"
#include "testsupport/PXRetryArchives.h"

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
// server has the alarm. The app is closed in order 3 s after 发送, 1.5 s into
// the first segment: the end stops it, starts no other and hands it to the
// outbox (the spare one when a file stands where the outbox goes), and waits,
// within its bound, for the server's answer to its upload. The process ends
// as soon as the end has run, taking nothing more from the main loop, as the
// app's does. An upload the server accepted during the end is ended by that
// answer: the next start sends nothing. One the server holds past the end's
// bound goes again from the next start, under the same key. Every attempt
// goes as the person who raised the alarm, and the segment goes from the
// phone once the server has it; nothing is left aside on the phone.
TEST_F(TollanEndToEndTest, TheSegmentRecordingAtAnOrderlyEndGoesAsItsRaisersByTheNextStart) {
  struct Case {
    const char* name;
    bool outboxWritable;
    bool acceptedDuringTheEnd;
  };
  const Case kCases[] = {
      {"held past the end", true, false},
      {"held past the end, a file where the outbox goes", false, false},
      {"the server accepts the segment during the end", true, true},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    restart();
    server_.clearRequests();
    kit::testing::FakeSmsComposer& sms = readyForAnAlarm();
    const std::string outbox =
        PXOwedRequests::folderBesideCaches(kit::AppContext::current().sandbox().cachesPath());
    kit::removeTree(outbox);
    if (!c.outboxWritable) ASSERT_TRUE(kit::writeFileAtomically(outbox, "in the way"));
    server_.reply("alarm", Reply::envelope(0));
    server_.reply(kEvidenceUpload, Reply::envelope(0));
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
    // Its first attempt left during the end; the server holds it.
    ASSERT_TRUE(env_.runUntil([&] { return server_.heldRequests() == 1; }));
    if (c.acceptedDuringTheEnd) {
      server_.release(kEvidenceUpload);
      // The process ends once the end has run: its main loop runs nothing after that.
      if (!ended) ASSERT_TRUE(env_.runUntil([&] { return ended; }));
    } else {
      pass(PXAlarmEvidence::kLongestHandOverAtEnd);
    }
    ASSERT_TRUE(ended);
    EXPECT_FALSE(PXAlarmEvidence::sharedInstance().isRecording());
    EXPECT_EQ(audio.recordersCreated(), recorders) << "a segment started after the end";
    ASSERT_EQ(server_.requestCount(kEvidenceUpload), 1u);
    const PXFakeAppServer::Request first = server_.lastRequest(kEvidenceUpload);
    ASSERT_NE(first.part("data"), nullptr);
    const std::string segment = first.part("data")->fileName;

    kill();  // the process ended with the end: nothing more runs, no second end
    server_.release(kEvidenceUpload);
    launch();
    ASSERT_TRUE(env_.runUntil([&] { return PXOwedRequests::sharedInstance().pendingCount() == 0; }))
        << "the next start left the segment's upload unanswered";
    pass(1min);
    const std::vector<PXFakeAppServer::Request> sent = server_.requestsTo(kEvidenceUpload);
    ASSERT_EQ(sent.size(), c.acceptedDuringTheEnd ? 1u : 2u);
    for (const PXFakeAppServer::Request& request : sent) {
      ASSERT_NE(request.part("data"), nullptr);
      EXPECT_EQ(request.part("data")->fileName, segment);
      EXPECT_EQ(request.header("uid"), kUserId);
      EXPECT_EQ(request.header("token"), kToken);
      EXPECT_EQ(request.header(PXGenericRequest::kIdempotencyKeyHeader),
                first.header(PXGenericRequest::kIdempotencyKeyHeader));
    }
    EXPECT_THAT(evidenceSegmentsInCaches(), ::testing::IsEmpty());
    EXPECT_THAT(PXOutboxRecordNames(), ::testing::IsEmpty());
    EXPECT_THAT(PXSpareOutboxRecordNames(), ::testing::IsEmpty());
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
