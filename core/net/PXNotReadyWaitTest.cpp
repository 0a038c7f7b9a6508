#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/net/PXGenericRequest.h"
#include "core/net/PXNotReadyWait.h"
#include "testsupport/PXRequestTest.h"

namespace {

using namespace std::chrono_literals;

constexpr int kOtherError = 601;

class PXNotReadyWaitTest : public PXRequestTest {
 protected:
  // Seconds since the test began at which `ask` ran.
  std::vector<double> asks;
  kit::TimeTicks begin = kit::TimeTicks::now();

  std::unique_ptr<PXNotReadyWait> makeWait(PXNotReadyWait::Policy policy) {
    return std::make_unique<PXNotReadyWait>(std::move(policy), [this] {
      asks.push_back(std::chrono::duration<double>(kit::TimeTicks::now() - begin).count());
    });
  }
};

TEST_F(PXNotReadyWaitTest, AsksAgainAfterTheIntervalWhileNotReadyAndEndsOnAnyOtherAnswer) {
  auto wait = makeWait({.interval = kit::seconds(3)});
  wait->start();
  for (int i = 0; i < 3; ++i) {
    ASSERT_TRUE(wait->askAgainAfter(kPXNotReady));
    EXPECT_TRUE(wait->isWaitingToAskAgain());
    env().fastForwardBy(kit::seconds(3) - 1ms);
    EXPECT_EQ(asks.size(), static_cast<size_t>(i + 1)) << "not before the interval";
    env().fastForwardBy(1ms);
  }
  EXPECT_EQ(asks, (std::vector<double>{0, 3, 6, 9}));
  EXPECT_FALSE(wait->askAgainAfter(kOtherError)) << "another error is the owner's";
  EXPECT_FALSE(wait->isWaitingToAskAgain());
  env().fastForwardBy(1min);
  EXPECT_EQ(asks.size(), 4u);
}

TEST_F(PXNotReadyWaitTest, ALimitEndsTheWaitWithTheLastNotReadyForTheOwner) {
  struct Case {
    const char* name;
    PXNotReadyWait::Policy policy;
    std::vector<double> asks;
  };
  const Case kCases[] = {
      {"no limit", {.interval = kit::seconds(1)}, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9}},
      {"three asks", {.interval = kit::seconds(1), .maxAsks = 3}, {0, 1, 2}},
      {"one ask", {.interval = kit::seconds(1), .maxAsks = 1}, {0}},
      // An ask due after the limit is not made; one due at the limit is.
      {"2.5 s", {.interval = kit::seconds(1), .maxTime = kit::seconds(2.5)}, {0, 1, 2}},
      {"3 s", {.interval = kit::seconds(1), .maxTime = kit::seconds(3)}, {0, 1, 2, 3}},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    asks.clear();
    begin = kit::TimeTicks::now();
    auto wait = makeWait(c.policy);
    wait->start();
    // Each ask is answered "not ready" at once; the tenth one ends the case.
    while (asks.size() < 10 && wait->askAgainAfter(kPXNotReady))
      env().fastForwardBy(kit::seconds(1));
    EXPECT_EQ(asks, c.asks);
    EXPECT_EQ(wait->askCount(), static_cast<int>(c.asks.size()));
    EXPECT_FALSE(wait->isWaitingToAskAgain() && asks.size() < 10);
    wait->stop();
  }
}

TEST_F(PXNotReadyWaitTest, AStartBeginsANewWaitWithItsOwnLimit) {
  auto wait = makeWait({.interval = kit::seconds(1), .maxAsks = 2});
  wait->start();
  ASSERT_TRUE(wait->askAgainAfter(kPXNotReady));
  env().fastForwardBy(kit::seconds(1));
  ASSERT_FALSE(wait->askAgainAfter(kPXNotReady));
  wait->start();
  EXPECT_EQ(wait->askCount(), 1);
  EXPECT_TRUE(wait->askAgainAfter(kPXNotReady));
  // An owner that asks by itself, without start(), begins a wait with that ask.
  auto own = makeWait({.interval = kit::seconds(1), .maxAsks = 2});
  EXPECT_TRUE(own->askAgainAfter(kPXNotReady));
  env().fastForwardBy(kit::seconds(1));
  EXPECT_FALSE(own->askAgainAfter(kPXNotReady));
}

TEST_F(PXNotReadyWaitTest, TheOwnerChoosesWhichErrorsAreAskedAgain) {
  bool bound = false;
  auto wait =
      makeWait({.interval = kit::seconds(1), .askAgainOn = [&bound](int err_no) {
                  return err_no == kPXNotReady || (bound && err_no != PXGenericRequest::kNoNetwork);
                }});
  wait->start();
  EXPECT_TRUE(wait->askAgainAfter(kPXNotReady));
  EXPECT_FALSE(wait->askAgainAfter(kOtherError));
  wait->start();
  bound = true;
  EXPECT_TRUE(wait->askAgainAfter(kOtherError));
  env().fastForwardBy(kit::seconds(1));
  EXPECT_FALSE(wait->askAgainAfter(PXGenericRequest::kNoNetwork));
  EXPECT_EQ(asks, (std::vector<double>{0, 0, 1}));
}

TEST_F(PXNotReadyWaitTest, NoAskFollowsAStopOrTheEndOfItsOwner) {
  auto wait = makeWait({.interval = kit::seconds(1)});
  wait->start();
  ASSERT_TRUE(wait->askAgainAfter(kPXNotReady));
  wait->stop();
  env().fastForwardBy(1min);
  EXPECT_EQ(asks.size(), 1u);

  wait->start();
  ASSERT_TRUE(wait->askAgainAfter(kPXNotReady));
  wait.reset();
  env().fastForwardBy(1min);
  EXPECT_EQ(asks.size(), 2u);
}

// Stands for a screen: it keeps the result request and its wait, and may go first.
struct ResultScreen {
  std::unique_ptr<PXGenericRequest> request;
  std::vector<std::string> heard;
  // Safe: the wait is a member of this screen.
  PXNotReadyWait wait{{.interval = kit::seconds(1)}, [this] { ask(); }};

  void ask() {
    request = PXGenericRequest::create("r/result", PXParams{{"sid", "s1"}});
    // Safe: the request is a member; destroying it cancels it.
    request->onSuccess = [this](const PXResult& result) {
      heard.push_back(result.value()["v"].stringValue());
    };
    request->onError = [this](int err_no, const std::string&) {
      if (!wait.askAgainAfter(err_no)) heard.push_back("error " + std::to_string(err_no));
    };
    request->doGet();
  }
};

TEST_F(PXNotReadyWaitTest, ARequestIsAskedAgainOverTheWireUntilItsResultComes) {
  server().replyOnce("r/result", PXFakeAppServer::Reply::envelope(kPXNotReady));
  server().replyOnce("r/result", PXFakeAppServer::Reply::envelope(kPXNotReady));
  server().reply("r/result", R"({"error":0,"data":{"v":"done"}})");
  ResultScreen screen;
  screen.wait.start();
  for (size_t n = 1; n <= 2; ++n) {
    ASSERT_TRUE(env().runUntil([&] { return screen.wait.isWaitingToAskAgain(); }));
    EXPECT_EQ(server().requestCount("r/result"), n);
    env().fastForwardBy(kit::seconds(1));
  }
  ASSERT_TRUE(env().runUntil([&] { return !screen.heard.empty(); }));
  EXPECT_EQ(screen.heard, std::vector<std::string>{"done"});
  EXPECT_EQ(server().requestCount("r/result"), 3u);
  EXPECT_EQ(server().lastRequest("r/result").queryValue("sid"), "s1");
}

TEST_F(PXNotReadyWaitTest, AScreenLeftWhileWaitingAsksNoMore) {
  server().reply("r/result", PXFakeAppServer::Reply::envelope(kPXNotReady));
  auto screen = std::make_unique<ResultScreen>();
  screen->wait.start();
  ASSERT_TRUE(env().runUntil([&] { return screen->wait.isWaitingToAskAgain(); }));
  screen.reset();
  env().fastForwardBy(1min);
  EXPECT_EQ(server().requestCount("r/result"), 1u);
}

}  // namespace
