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

// A folder's "_other.json" answers what its folder has no file for, as a
// server answers a name it does not know; what has a file, and what lies
// outside the folder, is not its business.
TEST_F(PXReplyFolderTest, AFoldersOtherFileAnswersThePathsWithoutAFileOfTheirOwn) {
  write("guardian/K7Q2XD/connect.json", R"({"error":0,"message":"","data":{}})");
  write("guardian/_other.json", R"({"error":40010,"message":"unknown","data":{}})");
  std::string error;
  ASSERT_EQ(PXReplyFolder::load(server_, folder_, &error), 2) << error;
  EXPECT_EQ(get("guardian/K7Q2XD/connect").body, R"({"error":0,"message":"","data":{}})");
  const kit::HttpResponse unknown = get("guardian/ABC123/connect");
  EXPECT_EQ(unknown.status, 200);
  EXPECT_EQ(unknown.body, R"({"error":40010,"message":"unknown","data":{}})");
  EXPECT_EQ(get("guardians").status, 404);
  EXPECT_EQ(get("common/active").status, 404);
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

// A sign-in that answers one number otherwise, and a list narrowed by
// what was asked for, as a real server's would be.
TEST_F(PXReplyFolderTest, RepliesAreChosenAndListsSelectedByTheRequestsFields) {
  write("login.json", R"({"choose":[{"when":{"phone":["139","138"]},"reply":{"error":6003}},)"
                      R"({"when":{"phone":""},"reply":{"status":400,"raw":"no phone"}},{"reply":{"error":0}}]})");
  write("people.json", R"({"body":{"data":{"count":3,"list":[{"n":"Li Lei","rank":3},{"n":"Wang","rank":1},)"
                       R"({"n":"Liu","rank":"3"}]}},"select":{"list":"data.list","match":{"rank":"rank"},)"
                       R"("search":{"q":["n"]},"count":"data.count"}})");
  std::string error;
  ASSERT_EQ(PXReplyFolder::load(server_, folder_, &error), 2) << error;
  EXPECT_EQ(get("login?phone=138").body, R"({"error":6003})");
  EXPECT_EQ(get("login?phone=137").body, R"({"error":0})");
  EXPECT_EQ(get("login").status, 400);

  struct Case {
    const char* query;
    const char* names;
  };
  for (const Case& c : {Case{"", R"("Li Lei","Wang","Liu")"}, Case{"?rank=3", R"("Li Lei","Liu")"},
                        Case{"?q=%20LEI%20", R"("Li Lei")"}, Case{"?rank=1&q=LI", ""}}) {
    SCOPED_TRACE(c.query);
    const std::optional<kit::Value> body = kit::Json::parse(get(std::string("people") + c.query).body);
    ASSERT_TRUE(body);
    std::string names;
    for (const kit::Value& item : (*body)["data"]["list"].asArray()) names += (names.empty() ? "\"" : ",\"") + item["n"].stringValue() + "\"";
    EXPECT_EQ(names, c.names);
    EXPECT_EQ((*body)["data"]["count"].intValue(), static_cast<int64_t>((*body)["data"]["list"].size()));
  }
}

// Chances that each check uses up: the count goes down with every check and
// stops at nothing.
TEST_F(PXReplyFolderTest, ALessRuleLowersANumberForEveryRequestToItsPath) {
  write("check.json", R"({"error":0,"data":{}})");
  write("times.json", R"({"body":{"error":0,"data":{"times":2}},"after":[{"path":"check","less":{"data.times":1}}]})");
  std::string error;
  ASSERT_EQ(PXReplyFolder::load(server_, folder_, &error), 2) << error;
  std::vector<int64_t> times;
  for (int checks = 0; checks < 4; ++checks) {
    const std::optional<kit::Value> body = kit::Json::parse(get("times").body);
    ASSERT_TRUE(body);
    times.push_back((*body)["data"]["times"].intValue());
    get("check");
  }
  EXPECT_EQ(times, (std::vector<int64_t>{2, 1, 0, 0}));
}

// A conversation that lists what the user sent for its ticket, a status that
// names the plate of the last request and turns once the user urged.
TEST_F(PXReplyFolderTest, RepliesEchoWhatWasSentBefore) {
  write("apply.json", R"({"error":0,"data":{"sid":"s-{count}"}})");
  write("comment.json", R"({"error":0})");
  write("press.json", R"({"error":0})");
  write("comments.json", R"({"error":0,"data":{"comments":[{"each":"apply","last":true,"item":{"content":"{field:comment}","me":1}},)"
                         R"({"content":"ok","me":0},{"each":"comment","same":"sid","item":{"content":"{field:text}","at":"{at}"}}]}})");
  write("status.json", R"({"sequence":[{"error":0,"data":{"car":"{last:apply:carno}","status":0,"new":1}}],)"
                       R"("after":[{"path":"press","reply":{"error":0,"data":{"car":"{last:apply:carno}","status":4,"new":1}}},)"
                       R"({"path":"comments","set":{"data.new":0}}]})");
  std::string error;
  ASSERT_EQ(PXReplyFolder::load(server_, folder_, &error), 5) << error;
  using Fields = std::vector<std::pair<std::string, std::string>>;
  auto post = [&](const std::string& path, Fields fields) {
    kit::HttpRequest request;
    request.method = kit::HttpMethod::kPost;
    request.url = server_.baseUrl() + path;
    request.formFields = std::move(fields);
    return client_.send(request, 5s).body;
  };
  EXPECT_EQ(post("apply", {{"carno", "苏B99999"}, {"comment", "hurry"}}), R"({"error":0,"data":{"sid":"s-1"}})");
  EXPECT_EQ(get("status?sid=s-1").body, R"({"error":0,"data":{"car":"苏B99999","status":0,"new":1}})");
  post("comment", {{"sid", "s-1"}, {"text", "谢谢"}});
  post("comment", {{"sid", "s-0"}, {"text", "other"}});
  const std::optional<kit::Value> talk = kit::Json::parse(get("comments?sid=s-1").body);
  ASSERT_TRUE(talk);
  const kit::Value& comments = (*talk)["data"]["comments"];
  ASSERT_EQ(comments.size(), 3u) << kit::Json::write(*talk);
  EXPECT_EQ(comments.at(0)["content"].stringValue(), "hurry");
  EXPECT_EQ(comments.at(2)["content"].stringValue(), "谢谢");
  EXPECT_TRUE(comments.at(2)["at"].isInt());
  EXPECT_EQ(get("status?sid=s-1").body, R"({"error":0,"data":{"car":"苏B99999","status":0,"new":0}})");
  post("press", {{"sid", "s-1"}});
  EXPECT_EQ(get("status?sid=s-1").body, R"({"error":0,"data":{"car":"苏B99999","status":4,"new":0}})");

  // A second request without a message starts without the first one's talk.
  EXPECT_EQ(post("apply", {{"carno", "WJ12345"}}), R"({"error":0,"data":{"sid":"s-2"}})");
  EXPECT_EQ(get("status?sid=s-2").body, R"({"error":0,"data":{"car":"WJ12345","status":0,"new":1}})");
  EXPECT_EQ(kit::Json::write((*kit::Json::parse(get("comments?sid=s-2").body))["data"]["comments"]),
            R"([{"content":"ok","me":0}])");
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
                        Case{"missing file", R"({"file":"gone.png"})", "cannot read "},
                        Case{"choice without reply", R"({"choose":[{"when":{"a":"1"}}]})", "needs a \"reply\""},
                        Case{"after of no list", R"({"body":{},"after":{"path":"a"}})", "\"after\" must list"}}) {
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
