#include "kit/net/testing/HeldRequest.h"

#include <arpa/inet.h>
#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>

#include "kit/base/Timer.h"
#include "kit/net/CurlHttpClient.h"
#include "kit/testing/ReplyGuard.h"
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

// A request held on a connection that is no transfer of ours (another
// program's, or one whose client just gave up), and a transfer on its way at
// the same time: the held one must not stand in for it, or the clock would
// move before its reply and time it out.
TEST_F(HeldRequestTest, AHeldRequestNeverStandsInForAnotherTransfer) {
  server_.stall("stalled");
  struct Case {
    const char* name;
    std::function<void()> holdOne;
  };
  int rawSocket = -1;
  std::unique_ptr<TimedTransfer> abandoned;
  size_t held = 0;
  const Case kCases[] = {
      {"a request from a client that is no transfer",
       [&] {
         rawSocket = socket(AF_INET, SOCK_STREAM, 0);
         sockaddr_in address{};
         address.sin_family = AF_INET;
         address.sin_port = htons(static_cast<uint16_t>(server_.port()));
         address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
         ASSERT_EQ(connect(rawSocket, reinterpret_cast<sockaddr*>(&address), sizeof(address)), 0);
         const std::string request = "GET /stalled HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n";
         ASSERT_EQ(send(rawSocket, request.data(), request.size(), 0), static_cast<ssize_t>(request.size()));
         ASSERT_TRUE(env_.runUntil([&] { return HeldRequest::count() == held + 1; }));
       }},
      {"a request whose client has just given up",
       [&] {
         abandoned = std::make_unique<TimedTransfer>(client_, url("stalled"));
         ASSERT_TRUE(env_.runUntil([&] { return HeldRequest::count() == held + 1; }));
         // The retry below goes at once, before the server can see the client gone.
         abandoned->cancel();
       }},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    held = HeldRequest::count();
    c.holdOne();
    TimedTransfer slow(client_, url("slow"));
    env_.fastForwardBy(20s);
    EXPECT_EQ(slow.outcome(), "answered");
  }
  if (rawSocket >= 0) close(rawSocket);
  server_.release("stalled");
}

// A reply that never comes fails the running test, naming its path, instead
// of letting the clock move on and the client's time-out pass for a server's
// doing; the transfer is then not waited for again.
TEST(HeldRequestGuardTest, AReplyThatNeverComesFailsTheTestOnce) {
  const ScopedReplyGuardForTesting shortGuard(200ms);
  // Before the server: its handler may still be waking on them while the
  // server stops.
  std::mutex mutex;
  std::condition_variable opened;
  bool open = false;
  TestEnvironment env;
  PXFakeAppServer server;
  // Not held: the server means to answer, just never in time.
  server.replyBy("late/reply", [&](const PXFakeAppServer::Request&) {
    std::unique_lock lock(mutex);
    opened.wait_for(lock, 10s, [&] { return open; });
    return PXFakeAppServer::Reply::json(R"({"error":0})");
  });
  {
    CurlHttpClient client;
    TimedTransfer transfer(client, server.baseUrl() + "late/reply");
    EXPECT_NONFATAL_FAILURE(
        {
          env.fastForwardBy(5s);
          env.fastForwardBy(5s);
          env.clock().jumpBy(1s);
        },
        "late/reply");
    env.fastForwardBy(20s);
    EXPECT_EQ(transfer.outcome(), "timed out");
  }
  {
    std::lock_guard lock(mutex);
    open = true;
  }
  opened.notify_all();
}

}  // namespace
}  // namespace kit::testing
