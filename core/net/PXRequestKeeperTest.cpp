#include "core/net/PXRequestKeeper.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "kit/base/WeakPtr.h"
#include "testsupport/PXRequestTest.h"

namespace {

using namespace std::chrono_literals;

// Stands for a screen: it sends, keeps the request, and may go first.
struct Sender {
  std::unique_ptr<PXGenericRequest> request;
  std::vector<int>* heard = nullptr;
  kit::WeakPtrFactory<Sender> weakFactory{this};

  void send(const std::string& path) {
    request = PXGenericRequest::create(path, PXParams{{"k", 1}});
    request->onComplete = [weak = weakFactory.weakPtr()](const PXResult&, int errNo, const std::string&) {
      if (Sender* self = weak.get()) self->heard->push_back(errNo);
    };
    request->doPost();
  }
  ~Sender() { PXRequestKeeper::keep(std::move(request)); }
};

class PXRequestKeeperTest : public PXRequestTest {
 protected:
  size_t pending() { return PXRequestKeeper::sharedInstance().pendingCount(); }
};

TEST_F(PXRequestKeeperTest, AKeptRequestReachesTheServerAfterItsSenderHasGone) {
  server().stall("a");
  server().reply("a", R"({"error":0})");
  std::vector<int> heard;
  auto sender = std::make_unique<Sender>();
  sender->heard = &heard;
  sender->send("a");
  sender.reset();  // gone in the same task as the send
  EXPECT_EQ(pending(), 1u);
  ASSERT_TRUE(env().runUntil([&] { return server().requestCount("a") == 1; }));
  EXPECT_EQ(server().lastRequest("a").formValue("k"), "1");
  server().release("a");
  ASSERT_TRUE(env().runUntil([&] { return pending() == 0; }));
  env().runUntilIdle();
  EXPECT_TRUE(heard.empty()) << "the answer reaches nobody";
}

TEST_F(PXRequestKeeperTest, ItsOwnBlocksStillHearTheAnswer) {
  server().reply("ok", R"({"error":0})");
  server().reply("bad", R"({"error":601,"message":"m"})");
  std::vector<std::string> heard;
  for (const char* path : {"ok", "bad"}) {
    auto request = PXGenericRequest::create(path);
    request->onSuccess = [&heard](const PXResult&) { heard.push_back("success"); };
    request->onError = [&heard](int code, const std::string&) { heard.push_back("error " + std::to_string(code)); };
    request->onComplete = [&heard](const PXResult&, int code, const std::string&) {
      heard.push_back("complete " + std::to_string(code));
    };
    PXRequestKeeper::sendPost(std::move(request));
    ASSERT_TRUE(env().runUntil([&] { return pending() == 0; }));
  }
  env().runUntilIdle();
  EXPECT_EQ(heard, (std::vector<std::string>{"success", "complete 0", "error 601", "complete 601"}));
}

TEST_F(PXRequestKeeperTest, OnlyARequestInFlightIsKept) {
  server().reply("done", R"({"error":0})");
  struct Case {
    const char* name;
    std::function<std::unique_ptr<PXGenericRequest>()> make;
  };
  const Case kCases[] = {
      {"never sent", [] { return PXGenericRequest::create("never"); }},
      {"answered",
       [this] {
         auto request = PXGenericRequest::create("done");
         bool done = false;
         request->onComplete = [&done](const PXResult&, int, const std::string&) { done = true; };
         request->doGet();
         EXPECT_TRUE(env().runUntil([&] { return done; }));
         request->onComplete = nullptr;
         return request;
       }},
      {"cancelled",
       [] {
         auto request = PXGenericRequest::create("cancelled");
         request->doGet();
         request->cancel();
         return request;
       }},
      {"refused without a network",
       [this] {
         network().setStatus(kit::NetworkStatus::kNotReachable);
         auto request = PXGenericRequest::create("refused");
         request->doGet();
         network().setStatus(kit::NetworkStatus::kReachableViaWiFi);
         return request;
       }},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    PXRequestKeeper::keep(c.make());
    EXPECT_EQ(pending(), 0u);
    env().runUntilIdle();
  }
  EXPECT_EQ(server().requestCount("never"), 0u);
}

}  // namespace
