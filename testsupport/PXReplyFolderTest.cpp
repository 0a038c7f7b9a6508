#include "testsupport/PXReplyFolder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <ctime>
#include <fstream>
#include <string>
#include <vector>

#include "kit/base/Json.h"
#include "kit/net/CurlHttpClient.h"
#include "kit/testing/TestEnvironment.h"

namespace {

using namespace std::chrono_literals;

class PXReplyFolderTest : public ::testing::Test {
 protected:
  void write(const std::string& path, const std::string& text) {
    const std::filesystem::path full = std::filesystem::path(folder_) / path;
    std::filesystem::create_directories(full.parent_path());
    std::ofstream(full) << text;
  }
  kit::HttpResponse get(const std::string& path) {
    kit::HttpRequest request;
    request.url = server_.baseUrl() + path;
    return client_.send(request, 5s);
  }

  kit::testing::TestEnvironment env_;
  std::string folder_ = env_.homePath() + "/replies";
  PXFakeAppServer server_;
  kit::CurlHttpClient client_;
};

TEST_F(PXReplyFolderTest, FilesAnswerTheirPathsAndASequenceStopsAtItsLastReply) {
  write("common/smscode.json", R"({"error":0,"message":"","data":{}})");
  write("v2/status.json", R"({"sequence":[{"error":0,"data":{"n":1}},)"
                          R"({"status":503,"raw":"busy"},)"
                          R"({"error":0,"data":{"n":3,"at":"{server}/x"}}]})");
  write("notes.txt", "not a reply");
  std::string error;
  ASSERT_EQ(PXReplyFolder::load(server_, folder_, &error), 2) << error;

  EXPECT_EQ(get("common/smscode").body, R"({"error":0,"message":"","data":{}})");
  EXPECT_EQ(get("v2/status?sid=1").body, R"({"error":0,"data":{"n":1}})");
  const kit::HttpResponse second = get("v2/status");
  EXPECT_EQ(second.status, 503);
  EXPECT_EQ(second.body, "busy");
  std::string address = server_.baseUrl();
  address.pop_back();
  const std::string last = R"({"error":0,"data":{"n":3,"at":")" + address + R"(/x"}})";
  EXPECT_EQ(get("v2/status").body, last);
  EXPECT_EQ(get("v2/status").body, last);
  EXPECT_EQ(get("notes").status, 404);
}

// A wait as the demo plays it: each start hands out a new ticket, and the
// new ticket waits again.
TEST_F(PXReplyFolderTest, NumberedTicketsStartTheirSequenceAgain) {
  write("bind.json", R"({"error":0,"data":{"sid":"b-{count}"}})");
  write("bind/result.json", R"({"sequence":[{"error":60401},{"error":0}]})");
  write("record.json", R"({"sequence":[{"error":60401},{"error":0}],"ready":[7]})");
  std::string error;
  ASSERT_EQ(PXReplyFolder::load(server_, folder_, &error), 3) << error;
  EXPECT_EQ(get("record?vio_id=7").body, R"({"error":0})") << "a ticket the server knows";
  EXPECT_EQ(get("record?vio_id=8").body, R"({"error":60401})");
  for (const char* sid : {"b-1", "b-2"}) {
    SCOPED_TRACE(sid);
    EXPECT_EQ(get("bind").body, std::string(R"({"error":0,"data":{"sid":")") + sid + R"("}})");
    EXPECT_EQ(get(std::string("bind/result?sid=") + sid).body, R"({"error":60401})");
    EXPECT_EQ(get(std::string("bind/result?sid=") + sid).body, R"({"error":0})");
  }
}

// A track that grows a part per poll, and grows again from its first part
// when it is asked for from its beginning.
TEST_F(PXReplyFolderTest, ARestartFieldStartsTheSequenceAgain) {
  write("move/7/locs.json", R"({"sequence":[{"n":1},{"n":2},{"n":0}],"restart":{"from_time":"-1"}})");
  std::string error;
  ASSERT_EQ(PXReplyFolder::load(server_, folder_, &error), 1) << error;
  std::vector<std::string> bodies;
  for (const char* from : {"-1", "10", "20", "30", "-1", "10"}) bodies.push_back(get(std::string("move/7/locs?from_time=") + from).body);
  EXPECT_EQ(bodies, (std::vector<std::string>{R"({"n":1})", R"({"n":2})", R"({"n":0})", R"({"n":0})", R"({"n":1})",
                                              R"({"n":2})"}));
}

// Canned trips run at the time they are asked for: a quoted time mark
// becomes a number, in plain replies and in sequences.
TEST_F(PXReplyFolderTest, TimeMarksBecomeTheSecondsOfTheRequest) {
  write("trip.json", R"({"start":"{now-600}","end":"{now+900}","at":"{now}","name":"{nowhere}"})");
  write("steps.json", R"({"sequence":[{"t":"{now-60}"}]})");
  std::string error;
  ASSERT_EQ(PXReplyFolder::load(server_, folder_, &error), 2) << error;
  const long long before = static_cast<long long>(std::time(nullptr));
  const std::optional<kit::Value> trip = kit::Json::parse(get("trip").body);
  const std::optional<kit::Value> step = kit::Json::parse(get("steps").body);
  const long long after = static_cast<long long>(std::time(nullptr));
  ASSERT_TRUE(trip && step);
  EXPECT_EQ((*trip)["name"], kit::Value("{nowhere}"));
  for (const auto& [value, offset] : {std::pair{(*trip)["start"], -600}, {(*trip)["end"], 900}, {(*trip)["at"], 0},
                                      {(*step)["t"], -60}}) {
    ASSERT_TRUE(value.isInt()) << kit::Json::write(value);
    EXPECT_GE(value.intValue(), before + offset);
    EXPECT_LE(value.intValue(), after + offset);
  }
}

TEST_F(PXReplyFolderTest, AWrongFileOrFolderIsNamedInTheError) {
  struct Case {
    const char* name;
    const char* text;
    const char* error;
  };
  for (const Case& c : {Case{"not JSON", "{\"error\":", ": not JSON"},
                        Case{"empty sequence", R"({"sequence":[]})", "\"sequence\" must list at least one reply"},
                        Case{"sequence of no list", R"({"sequence":{"error":0}})", "\"sequence\" must list"},
                        Case{"restart of no fields", R"({"sequence":[{}],"restart":["-1"]})", "\"restart\" must map"},
                        Case{"missing file", R"({"file":"gone.png"})", "cannot read "}}) {
    SCOPED_TRACE(c.name);
    std::filesystem::remove_all(folder_);
    write("a/bad.json", c.text);
    std::string error;
    EXPECT_EQ(PXReplyFolder::load(server_, folder_, &error), std::nullopt);
    EXPECT_NE(error.find(c.error), std::string::npos) << error;
  }
  std::string error;
  EXPECT_EQ(PXReplyFolder::load(server_, folder_ + "/none", &error), std::nullopt);
  EXPECT_EQ(error, "cannot read " + folder_ + "/none");
}

}  // namespace
