#include "core/net/PXOwedRequests.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <string>

#include "core/net/PXFastServiceRequest.h"
#include "kit/base/Files.h"
#include "testsupport/PXRequestTest.h"
#include "testsupport/PXRetryArchives.h"

namespace {

using namespace std::chrono_literals;
using Reply = PXFakeAppServer::Reply;

class PXOwedRequestsTest : public PXRequestTest {
 protected:
  PXOwedRequests& owed() { return PXOwedRequests::sharedInstance(); }

  static std::unique_ptr<PXGenericRequest> post(const std::string& path, PXParams params = {}) {
    auto request = PXGenericRequest::create(path, std::move(params));
    request->setMethod(PXGenericRequest::kPost);
    return request;
  }
  // An archive as an earlier run left it at level 1.
  std::string leave(const std::string& name, const std::string& text) {
    const std::string path = kit::joinPath(PXFastServiceRequest::sharedInstance().cacheDirectoryName(), name);
    EXPECT_TRUE(kit::writeFileAtomically(path, text));
    return path;
  }
};

// What an earlier run left is read on the worker queue, and only what is
// small enough and readable is taken up; the rest stays where it is.
TEST_F(PXOwedRequestsTest, ArchivesLeftByAnEarlierRunAreReadOffTheMainLoopAndOddOnesLeftAside) {
  server().reply("move/57/delay", Reply::envelope(0));
  server().reply("move/58/delay", Reply::envelope(0));
  leave("1_1700000000_11_1.110", post("move/57/delay", {{"delay", 600}})->archive());
  const std::string huge = leave(
      "1_1700000001_12_1.110",
      post("move/58/delay", {{"pad", std::string(PXFastServiceRequest::kLargestArchive, 'x')}})->archive());
  const std::string garbage = leave("1_1700000002_13_1.110", "{not an archive");
  const std::string otherLevel = leave("2_1700000003_14_1.110", post("move/57/end")->archive());

  std::optional<size_t> adopted;
  owed().adopt(1, [](const PXGenericRequest&) { return true; }, {}, [&](size_t n) { adopted = n; });
  // Nothing was read on the main loop: the launch goes on at once.
  EXPECT_EQ(owed().pendingCount(), 0u);
  ASSERT_TRUE(env().runUntil([&] { return adopted.has_value(); }));
  EXPECT_EQ(*adopted, 1u);
  ASSERT_TRUE(env().runUntil([&] { return owed().pendingCount() == 0; }));
  EXPECT_EQ(server().requestCount("move/57/delay"), 1u);
  EXPECT_EQ(server().requestCount("move/58/delay"), 0u);
  EXPECT_THAT(PXRetryArchiveNames(),
              ::testing::ElementsAre("1_1700000001_12_1.110", "1_1700000002_13_1.110", "2_1700000003_14_1.110"));
  EXPECT_TRUE(kit::fileExists(huge) && kit::fileExists(garbage) && kit::fileExists(otherLevel));
}

// A request waiting for its next attempt goes as soon as the network is back,
// not when its (by then long) wait is over.
TEST_F(PXOwedRequestsTest, WaitingRequestsGoAtOnceWhenTheNetworkComesBack) {
  server().reply("move/57/end", Reply::envelope(0));
  network().setStatus(kit::NetworkStatus::kNotReachable);
  env().runUntilIdle();
  owed().send(post("move/57/end"), 2);
  // Failed at once, and again after 5, 10 and 20 s: the next wait is 40 s.
  env().fastForwardBy(36s);
  EXPECT_EQ(owed().pendingCount(), 1u);
  network().setStatus(kit::NetworkStatus::kReachableViaWiFi);
  ASSERT_TRUE(env().runUntil([&] { return owed().pendingCount() == 0; }, 5s));
  EXPECT_EQ(server().requestCount("move/57/end"), 1u);
  EXPECT_THAT(PXRetryArchiveNames(), ::testing::IsEmpty());
}

}  // namespace
