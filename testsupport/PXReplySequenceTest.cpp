#include "testsupport/PXReplySequence.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "kit/net/CurlHttpClient.h"
#include "kit/testing/TestEnvironment.h"

namespace {

using namespace std::chrono_literals;
using Reply = PXFakeAppServer::Reply;

class PXReplySequenceTest : public ::testing::Test {
 protected:
  // POST with `vioId` as a form field when it is set.
  std::string get(const std::string& path, const std::string& vioId = "") {
    kit::HttpRequest request;
    request.url = server_.baseUrl() + path;
    if (!vioId.empty()) {
      request.method = kit::HttpMethod::kPost;
      request.formFields.emplace_back("vio_id", vioId);
    }
    return client_.send(request, 5s).body;
  }
  void sequence(const std::string& path, std::vector<Reply> replies) {
    auto shared = std::make_shared<PXReplySequence>(std::move(replies));
    server_.replyBy(path, [shared](const PXFakeAppServer::Request& r) { return shared->next(r); });
  }

  kit::testing::TestEnvironment env_;
  PXFakeAppServer server_;
  kit::CurlHttpClient client_;
};

TEST_F(PXReplySequenceTest, RepliesInOrderThenTheLastStandsAndANewTicketWaitsAgain) {
  sequence("r", {Reply::envelope(60401), Reply::envelope(60401), Reply::envelope(0, "done")});
  const std::string kNotReady = R"({"error":60401,"message":""})";
  const std::string kDone = R"({"error":0,"message":"done"})";
  EXPECT_EQ(get("r?sid=a"), kNotReady);
  EXPECT_EQ(get("r?sid=a"), kNotReady);
  EXPECT_EQ(get("r?sid=a"), kDone);
  EXPECT_EQ(get("r?sid=a"), kDone);
  // Another ticket, in the query or the form, starts again.
  EXPECT_EQ(get("r?sid=b"), kNotReady);
  EXPECT_EQ(get("r"), kNotReady) << "no ticket: the list goes on";
  EXPECT_EQ(get("r"), kDone);
  EXPECT_EQ(get("r", "7"), kNotReady);
  EXPECT_EQ(get("r", "7"), kNotReady);
  EXPECT_EQ(get("r", "7"), kDone);
  // Queued replies still go first; a plain reply takes the path back.
  server_.replyOnce("r", Reply::envelope(6002));
  EXPECT_EQ(get("r?sid=c"), R"({"error":6002,"message":""})");
  server_.reply("r", Reply::envelope(1));
  EXPECT_EQ(get("r?sid=d"), R"({"error":1,"message":""})");
}

TEST_F(PXReplySequenceTest, AReadyTicketIsAnsweredAtOnceAndLeavesTheListAlone) {
  auto shared = std::make_shared<PXReplySequence>(
      std::vector<Reply>{Reply::envelope(60401), Reply::envelope(0)}, std::vector<std::string>{"7"});
  server_.replyBy("r", [shared](const PXFakeAppServer::Request& r) { return shared->next(r); });
  EXPECT_EQ(get("r?vio_id=8"), R"({"error":60401,"message":""})");
  EXPECT_EQ(get("r?vio_id=7"), R"({"error":0,"message":""})");
  EXPECT_EQ(get("r?vio_id=8"), R"({"error":0,"message":""})");
  EXPECT_EQ(get("r?vio_id=7"), R"({"error":0,"message":""})");
  EXPECT_EQ(get("r?vio_id=9"), R"({"error":60401,"message":""})");
}

TEST_F(PXReplySequenceTest, WithoutATicketTheListRunsOnceAndAnEmptyListIs404) {
  sequence("r", {Reply::envelope(60401), Reply::envelope(0)});
  EXPECT_EQ(get("r"), R"({"error":60401,"message":""})");
  EXPECT_EQ(get("r"), R"({"error":0,"message":""})");
  EXPECT_EQ(get("r"), R"({"error":0,"message":""})");
  sequence("e", {});
  EXPECT_EQ(get("e"), "empty reply sequence");
}

}  // namespace
