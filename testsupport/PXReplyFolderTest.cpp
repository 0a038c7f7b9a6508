#include "testsupport/PXReplyFolder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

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

TEST_F(PXReplyFolderTest, ASequenceStartsOverForANewValueOfItsParameter) {
  write("fraud/phone/result.json", R"({"restartOn":"sid","sequence":[{"n":1},{"n":2},{"n":3}]})");
  ASSERT_EQ(PXReplyFolder::load(server_, folder_), 1);
  const std::pair<const char*, const char*> kSteps[] = {
      {"a", R"({"n":1})"}, {"a", R"({"n":2})"}, {"a", R"({"n":3})"}, {"a", R"({"n":3})"},
      {"b", R"({"n":1})"}, {"b", R"({"n":2})"}, {"a", R"({"n":1})"},
  };
  for (const auto& [sid, body] : kSteps) {
    SCOPED_TRACE(sid);
    EXPECT_EQ(get(std::string("fraud/phone/result?sid=") + sid).body, body);
  }
  // A standing reply replaces the sequence.
  server_.reply("fraud/phone/result", R"({"n":9})");
  EXPECT_EQ(get("fraud/phone/result?sid=c").body, R"({"n":9})");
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
