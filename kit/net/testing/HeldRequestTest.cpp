#include "kit/net/testing/HeldRequest.h"

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <optional>
#include <thread>

#include "kit/base/Timer.h"
#include "kit/net/CurlHttpClient.h"
#include "kit/testing/TestEnvironment.h"
#include "testsupport/PXFakeAppServer.h"

namespace kit::testing {
namespace {

using namespace std::chrono_literals;

// A transfer with a 20 s time-out on the main loop, as the app's requests
// have: whichever comes first, the reply or the time-out, is its outcome.
class TimedTransfer {
 public:
  TimedTransfer(HttpClient& client, const std::string& url) {
    HttpRequest request;
    request.url = url;
    // Safe: the transfer and the timer are members; destroying them cancels both.
    transfer_ = client.start(std::move(request), {[this](HttpResponse response) {
                                                    timeout_.stop();
                                                    outcome_ = response.succeeded ? "answered" : "failed";
                                                  },
                                                  nullptr});
    timeout_.start(20s, [this] {
      transfer_.reset();
      outcome_ = "timed out";
    });
  }
  const std::string& outcome() const { return outcome_; }
  void cancel() {
    timeout_.stop();
    transfer_.reset();
  }

 private:
  std::unique_ptr<HttpTransfer> transfer_;
  OneShotTimer timeout_;
  std::string outcome_;
};

class HeldRequestTest : public ::testing::Test {
 protected:
  HeldRequestTest() {
    // Answers, but only after a while of real time: a reply on its way, not one held.
    server_.replyBy("slow", [](const PXFakeAppServer::Request&) {
      std::this_thread::sleep_for(300ms);
      return PXFakeAppServer::Reply::json(R"({"error":0})");
    });
  }
  std::string url(const char* path) const { return server_.baseUrl() + path; }

  TestEnvironment env_;
  PXFakeAppServer server_;
  CurlHttpClient client_;
};

// Every way of moving virtual time first lets a reply on its way arrive, so
// the time-out cannot overtake it, however slow the machine.
TEST_F(HeldRequestTest, MovingVirtualTimeWaitsForTheReplyOnItsWay) {
  struct Case {
    const char* name;
    std::function<void(TestEnvironment&)> move;
  };
  const Case kCases[] = {
      {"fast forward", [](TestEnvironment& env) { env.fastForwardBy(30s); }},
      {"jump", [](TestEnvironment& env) {
         env.clock().jumpBy(30s);
         env.runUntilIdle();
       }},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    TimedTransfer transfer(client_, url("slow"));
    c.move(env_);
    EXPECT_EQ(transfer.outcome(), "answered");
  }
}

// A request the server holds on purpose times out as it would against a real
// stalled server; other transfers on their way are still waited for.
TEST_F(HeldRequestTest, AHeldRequestTimesOutWhileTheOthersAreAnswered) {
  server_.stall("stalled");
  TimedTransfer held(client_, url("stalled"));
  ASSERT_TRUE(env_.runUntil([&] { return HeldRequest::count() == 1; }));
  TimedTransfer slow(client_, url("slow"));
  env_.fastForwardBy(30s);
  EXPECT_EQ(held.outcome(), "timed out");
  EXPECT_EQ(slow.outcome(), "answered");
  server_.release("stalled");
}

// A held request whose client gave up (its screen gone) is no longer held: it
// must not stand in for another transfer that is on its way.
TEST_F(HeldRequestTest, ARequestItsClientGaveUpIsNoLongerHeld) {
  server_.stall("stalled");
  {
    TimedTransfer abandoned(client_, url("stalled"));
    ASSERT_TRUE(env_.runUntil([&] { return server_.heldRequests() == 1; }));
    abandoned.cancel();
  }
  ASSERT_TRUE(env_.runUntil([&] { return HeldRequest::count() == 0; }));
  EXPECT_EQ(server_.heldRequests(), 0u);
  TimedTransfer slow(client_, url("slow"));
  env_.fastForwardBy(30s);
  EXPECT_EQ(slow.outcome(), "answered");
  server_.release("stalled");
}

}  // namespace
}  // namespace kit::testing
