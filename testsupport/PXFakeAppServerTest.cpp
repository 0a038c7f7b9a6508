#include "testsupport/PXFakeAppServer.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <mutex>
#include <string>
#include <vector>

#include "kit/net/CurlHttpClient.h"
#include "kit/testing/TestEnvironment.h"

namespace {

using namespace std::chrono_literals;

class PXFakeAppServerTest : public ::testing::Test {
 protected:
  kit::HttpResponse get(const std::string& path) {
    kit::HttpRequest request;
    request.url = server_.baseUrl() + path;
    return client_.send(request, 5s);
  }

  kit::testing::TestEnvironment env_;
  PXFakeAppServer server_;
  kit::CurlHttpClient client_;
};

TEST_F(PXFakeAppServerTest, QueuedRepliesGoBeforeTheStandingOneAndUnscriptedPathsAre404) {
  server_.reply("a", PXFakeAppServer::Reply::envelope(0, "", kit::Value{{"n", 1}}));
  server_.replyOnce("a", PXFakeAppServer::Reply::envelope(6002, "kicked"));
  server_.replyOnce("a", PXFakeAppServer::Reply::raw("<html>", "text/html", 502));

  EXPECT_EQ(get("a").body, R"({"error":6002,"message":"kicked"})");
  const kit::HttpResponse second = get("a");
  EXPECT_EQ(second.status, 502);
  EXPECT_EQ(second.body, "<html>");
  EXPECT_EQ(get("a?x=1").body, R"({"error":0,"message":"","data":{"n":1}})");
  EXPECT_EQ(get("a").body, R"({"error":0,"message":"","data":{"n":1}})");
  EXPECT_EQ(get("b").status, 404);

  EXPECT_EQ(server_.requestCount("a"), 4u);
  EXPECT_EQ(server_.requestsTo("a")[2].query, "x=1");
  const std::vector<PXFakeAppServer::Request> taken = server_.takeRequests();
  ASSERT_EQ(taken.size(), 5u);
  EXPECT_EQ(taken.back().path, "b");
  EXPECT_TRUE(server_.requests().empty());
  get("a");
  server_.clearRequests();
  EXPECT_TRUE(server_.requests().empty());
}

// A person reading the server's log sees how each request was answered.
TEST_F(PXFakeAppServerTest, TheAnswerLoggerHearsEachRequestWithItsReply) {
  std::mutex mutex;
  std::vector<std::string> lines;
  server_.setAnswerLogger([&](const PXFakeAppServer::Request& request, const PXFakeAppServer::Reply& reply) {
    std::lock_guard lock(mutex);
    lines.push_back(request.method + " " + request.path + "?" + request.query + " " + std::to_string(reply.status));
  });
  server_.reply("a", PXFakeAppServer::Reply::envelope(0));
  server_.reply("broken", PXFakeAppServer::Reply::raw("busy", "text/plain", 503));
  get("a?x=1");
  get("broken");
  get("none");
  std::lock_guard lock(mutex);
  EXPECT_THAT(lines, ::testing::ElementsAre("GET a?x=1 200", "GET broken? 503", "GET none? 404"));
}

TEST_F(PXFakeAppServerTest, StalledRequestsAreRecordedAndAnsweredOnRelease) {
  server_.reply("slow", R"({"error":0})");
  server_.stall("slow");
  std::thread sender([&] { EXPECT_EQ(get("slow").body, R"({"error":0})"); });
  ASSERT_TRUE(env_.runUntil([&] { return server_.requestCount("slow") == 1; }));
  server_.release("slow");
  sender.join();
}

TEST_F(PXFakeAppServerTest, StoppingReleasesStalledRequests) {
  auto server = std::make_unique<PXFakeAppServer>();
  server->stall("slow");
  kit::HttpRequest request;
  request.url = server->baseUrl() + "slow";
  std::thread sender([&] { client_.send(request, 5s); });
  ASSERT_TRUE(env_.runUntil([&] { return server->requestCount("slow") == 1; }));
  server.reset();
  sender.join();
}

}  // namespace
