#include "core/move/PXUploadManager.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/location/PXUserLocInfo.h"
#include "core/move/PXMoveContext.h"
#include "core/net/PXOwedRequests.h"
#include "core/storage/PXLiteStorage.h"
#include "kit/base/Files.h"
#include "kit/base/Json.h"
#include "kit/base/Time.h"
#include "kit/services/Location.h"
#include "testsupport/PXRequestTest.h"
#include "testsupport/PXRetryArchives.h"

namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;
using ::testing::Pair;
using ::testing::UnorderedElementsAre;
using Reply = PXFakeAppServer::Reply;
using namespace std::chrono_literals;

class PXUploadManagerTest : public PXRequestTest {
 protected:
  PXUploadManagerTest() {
    manager.onComplete = [this](const PXResult& result) { completed.push_back(result.value()); };
    manager.onError = [this](int code, const std::string& message) {
      errors.emplace_back(code, message);
    };
  }

  // A recording on disk, as the recorder leaves it.
  std::string recording(const std::string& name, const std::string& bytes = "#!AMR\n0123456789") {
    const std::string path = kit::joinPath(env().homePath(), name);
    EXPECT_TRUE(kit::writeFileAtomically(path, bytes));
    return path;
  }
  // A trip running where a fix of this run, `age` old, found the phone.
  PXUserLocInfo startTrip(int32_t moveId, kit::TimeDelta age = kit::TimeDelta()) {
    PXMoveContext& context = PXMoveContext::sharedInstance();
    kit::Location fix;
    fix.coordinate = {30.25, 120.16};
    fix.timestamp = kit::Time::now() - age;
    context.setLocation(fix);
    PXUserLocInfo here = PXMoveContext::positionOfFix(fix);
    here.city_name = "杭州市";
    context.setCurr_pos(here);
    context.setMove_id(moveId);
    return here;
  }
  bool answered() const { return !completed.empty() || !errors.empty(); }

  PXUploadManager manager;
  std::vector<kit::Value> completed;
  std::vector<std::pair<int, std::string>> errors;
};

TEST_F(PXUploadManagerTest, VoiceNoteGoesAsMultipartWithWholeSecondsAndIdsOnlyWhenGiven) {
  struct Case {
    const char* name;
    double duration;
    std::optional<std::string> ids;
    std::string sentDuration;
  };
  const Case kCases[] = {
      {"ids of two guardian requests", 7.9, "12,15", "7"},
      {"no ids", 0.4, std::nullopt, "0"},
      {"length not measured", std::nan(""), std::nullopt, "0"},
  };
  server().reply("move/57/upload", Reply::envelope(0, "", kit::Value{{"file_id", 3}}));
  const PXUserLocInfo here = startTrip(57);
  const std::string path = recording("note.amr");
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    completed.clear();
    server().clearRequests();
    manager.uploadAudioWithPath(path, c.duration, c.ids);
    ASSERT_TRUE(env().runUntil([&] { return answered(); }));
    EXPECT_THAT(completed, ElementsAre(kit::Value{{"file_id", 3}}));

    const PXFakeAppServer::Request sent = server().lastRequest("move/57/upload");
    EXPECT_EQ(sent.method, "POST");
    ASSERT_NE(sent.part("data"), nullptr);
    EXPECT_EQ(sent.part("data")->content, "#!AMR\n0123456789");
    // The server library hands the text parts over sorted by name.
    std::vector<std::string> names;
    for (const auto& [name, value] : sent.form) names.push_back(name);
    std::vector<std::string> expected{"duration", "move_id", "pos", "type"};
    if (c.ids) expected.insert(expected.begin() + 2, "msg_ids");
    EXPECT_EQ(names, expected);
    EXPECT_EQ(sent.formValue("move_id"), "57");
    EXPECT_EQ(sent.formValue("type"), "2");
    EXPECT_EQ(sent.formValue("duration"), c.sentDuration);
    EXPECT_EQ(sent.formValue("msg_ids"), c.ids.value_or(""));
    const std::optional<kit::Value> pos = kit::Json::parse(sent.formValue("pos"));
    ASSERT_TRUE(pos);
    EXPECT_EQ((*pos)["city_name"], kit::Value("杭州市"));
    EXPECT_EQ((*pos)["lat"], kit::Value(here.lat));
  }
  EXPECT_THAT(errors, IsEmpty());
}

// A note (an alarm's recording among them) tells where the phone is by a
// fix of this run, as of that fix, only while the fix is recent; after that
// its position is empty, never (0, 0) as of the note.
TEST_F(PXUploadManagerTest, ANoteTellsWhereThePhoneIsOnlyByARecentFix) {
  struct Case {
    const char* name;
    kit::TimeDelta age;
    bool placed;
  };
  const Case kCases[] = {{"fix 30 s old", kit::seconds(30), true},
                         {"fix older than the bound", PXMoveContext::kRecentFixAge + kit::seconds(1), false}};
  server().reply("move/0/upload", Reply::envelope(0));
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    completed.clear();
    const PXUserLocInfo here = startTrip(0, c.age);
    manager.uploadText("车牌 浙A12345");
    ASSERT_TRUE(env().runUntil([&] { return answered(); }));
    const std::optional<kit::Value> pos = kit::Json::parse(server().lastRequest("move/0/upload").formValue("pos"));
    ASSERT_TRUE(pos);
    const int64_t now = kit::Time::now().wholeSecondsSince1970();
    if (c.placed) {
      EXPECT_EQ((*pos)["lat"], kit::Value(here.lat));
      EXPECT_EQ((*pos)["city_name"], kit::Value("杭州市"));
      EXPECT_EQ((*pos)["time"], kit::Value(now - 30)) << "the fix's time";
    } else {
      EXPECT_EQ(*pos, kit::Value::dictionary()) << "no position";
    }
  }
}

TEST_F(PXUploadManagerTest, TextNoteGoesAsFormFieldsToTripZeroWithoutATrip) {
  server().reply("move/0/upload", Reply::envelope(0));
  manager.uploadText("车牌 浙A12345");
  ASSERT_TRUE(env().runUntil([&] { return answered(); }));
  EXPECT_EQ(completed.size(), 1u);

  const PXFakeAppServer::Request sent = server().lastRequest("move/0/upload");
  EXPECT_EQ(sent.method, "POST");
  EXPECT_THAT(sent.parts, IsEmpty());
  ASSERT_EQ(sent.form.size(), 4u);
  EXPECT_EQ(sent.form[0].first, "pos");
  // Without a known position the position is empty.
  EXPECT_EQ(kit::Json::parse(sent.form[0].second), kit::Value::dictionary());
  EXPECT_THAT(std::vector(sent.form.begin() + 1, sent.form.end()),
              ElementsAre(Pair("move_id", "0"), Pair("text", "车牌 浙A12345"), Pair("type", "4")));
}

TEST_F(PXUploadManagerTest, MissingFileSendsAndReportsNothing) {
  EXPECT_FALSE(manager.uploadAudioWithPath(kit::joinPath(env().homePath(), "gone.amr"), 3, std::nullopt));
  // A folder is no recording.
  EXPECT_FALSE(manager.uploadAudioWithPath(env().homePath(), 3, std::nullopt));
  env().runUntilIdle();
  EXPECT_THAT(server().requests(), IsEmpty());
  EXPECT_FALSE(answered());
  EXPECT_THAT(PXRetryArchiveNames(), IsEmpty());
}

// A note is owed to the guardians: on disk before its first attempt, told
// as failed when that attempt may not have arrived, and sent again, silently,
// until an answer proves the server had it; a refusal ends it.
TEST_F(PXUploadManagerTest, ANoteIsStoredFirstAndSentAgainUntilTheServerHasIt) {
  struct Case {
    const char* name;
    bool networkOff;
    Reply reply;
    int code;
    bool refused;
  };
  const Case kCases[] = {
      {"no network", true, Reply::envelope(0), PXGenericRequest::kNoNetwork, false},
      {"reply not JSON", false, Reply::raw("<html>", "text/html"), PXGenericRequest::kUnreadableReply, false},
      {"reset", false, Reply::reset(), PXGenericRequest::kTransportFailure, false},
      {"502 page", false, Reply::raw("<html>bad gateway</html>", "text/html", 502),
       PXGenericRequest::kUnreadableReply, false},
      {"server error", false, Reply::envelope(60001, "不可上传"), 60001, true},
      {"403 page", false, Reply::raw("<html>forbidden</html>", "text/html", 403), PXGenericRequest::kUnreadableReply,
       true},
  };
  const PXUserLocInfo here = startTrip(57);
  const std::string path = recording("note.amr");
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    errors.clear();
    server().clearRequests();
    server().reply("move/57/upload", c.reply);
    network().setStatus(c.networkOff ? kit::NetworkStatus::kNotReachable : kit::NetworkStatus::kReachableViaWiFi);
    server().stall("move/57/upload");
    manager.uploadAudioWithPath(path, 5, "9");
    // In the retry store, whole, before its first attempt has an answer.
    ASSERT_THAT(PXRetryArchiveLevels(), ElementsAre(PXUploadManager::kRetryLevel));
    auto archived = PXRetryArchive(PXRetryArchiveNames()[0]);
    ASSERT_TRUE(archived);
    EXPECT_EQ(archived->url(), "move/57/upload");
    EXPECT_EQ(archived->uploadKey(), "data");
    EXPECT_EQ(archived->uploadObject(), kit::Value(path));
    EXPECT_EQ(*archived->params()->find("msg_ids"), kit::Value("9"));
    if (!c.networkOff) ASSERT_TRUE(env().runUntil([&] { return server().requestCount("move/57/upload") == 1; }));
    server().release("move/57/upload");
    ASSERT_TRUE(env().runUntil([&] { return answered(); }));
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0].first, c.code);
    ASSERT_TRUE(env().waitForReplies());
    env().runUntilIdle();
    if (c.refused) {
      EXPECT_THAT(PXRetryArchiveNames(), IsEmpty());
      env().fastForwardBy(5min);
      EXPECT_EQ(server().requestCount("move/57/upload"), 1u);
      continue;
    }
    // Sent again once the server can take it; the manager has been told.
    EXPECT_EQ(PXRetryArchiveNames().size(), 1u);
    network().setStatus(kit::NetworkStatus::kReachableViaWiFi);
    server().reply("move/57/upload", Reply::envelope(0));
    env().fastForwardBy(5s);
    ASSERT_TRUE(env().runUntil([&] { return PXOwedRequests::sharedInstance().pendingCount() == 0; }));
    const size_t attempts = c.networkOff ? 1 : 2;
    ASSERT_EQ(server().requestCount("move/57/upload"), attempts);
    ASSERT_NE(server().lastRequest("move/57/upload").part("data"), nullptr);
    EXPECT_EQ(server().lastRequest("move/57/upload").part("data")->content, "#!AMR\n0123456789");
    EXPECT_THAT(PXRetryArchiveNames(), IsEmpty());
    EXPECT_EQ(errors.size(), 1u);
    env().fastForwardBy(5min);
    EXPECT_EQ(server().requestCount("move/57/upload"), attempts);
  }
  EXPECT_THAT(completed, IsEmpty());
  // A trip's note stays where the recorder left it.
  EXPECT_TRUE(kit::fileExists(path));
}

// The note goes as the person who recorded it, whoever is signed in when it
// finally reaches the server; a file nothing else keeps goes once it has.
TEST_F(PXUploadManagerTest, ANoteSentAgainGoesAsItsMakerAndItsFileStaysUntilTheEnd) {
  PXLiteStorage& store = PXLiteStorage::sharedInstance();
  store.setUser_id("L1001");
  store.setToken("t-1001");
  startTrip(57);
  const std::string path = recording("evidence.amr");
  manager.removesFileWhenAccepted = true;
  server().reply("move/57/upload", Reply::reset());
  manager.uploadAudioWithPath(path, 5, std::nullopt);
  ASSERT_TRUE(env().runUntil([&] { return answered(); }));
  store.endSignIn();
  store.setUser_id("L2002");
  store.setToken("t-2002");
  EXPECT_TRUE(kit::fileExists(path));
  server().reply("move/57/upload", Reply::envelope(0));
  env().fastForwardBy(5s);
  ASSERT_TRUE(env().runUntil([&] { return PXOwedRequests::sharedInstance().pendingCount() == 0; }));
  const auto sent = server().requestsTo("move/57/upload");
  ASSERT_EQ(sent.size(), 2u);
  for (const auto& request : sent) {
    EXPECT_EQ(request.header("uid"), "L1001");
    EXPECT_EQ(request.header("token"), "t-1001");
    ASSERT_NE(request.part("data"), nullptr);
  }
  EXPECT_FALSE(kit::fileExists(path));
}

// A note refused because its maker's sign-in was lost meanwhile has not
// failed: it waits for their next sign-in. A manager that listens for that
// hears it there, one that does not hears it as an error; either way it goes
// with the maker's new token once they sign in again.
TEST_F(PXUploadManagerTest, ANoteRefusedForItsMakersLostSignInIsToldAsKeptWhereTheManagerListens) {
  PXLiteStorage& store = PXLiteStorage::sharedInstance();
  server().replyBy("move/57/upload", [](const PXFakeAppServer::Request& request) {
    return request.header("token") == "t-new" ? Reply::envelope(0) : Reply::envelope(6002, "登录已失效");
  });
  for (const bool listens : {true, false}) {
    SCOPED_TRACE(listens ? "listens" : "does not listen");
    server().clearRequests();
    errors.clear();
    store.setUser_id("L1001");
    store.setToken("t-1001");
    std::vector<int> kept;
    manager.onKeptForSignIn = nullptr;
    if (listens) manager.onKeptForSignIn = [&kept](int code, const std::string&) { kept.push_back(code); };
    manager.maker = PXGenericRequest::Identity::signedIn();
    store.endSignIn();
    // To the trip it was recorded in, which ended with the sign-in.
    ASSERT_TRUE(manager.uploadAudioWithPath(recording("kept.amr"), 5, std::nullopt, 57));
    ASSERT_TRUE(env().runUntil([&] { return !kept.empty() || !errors.empty(); }));
    EXPECT_EQ(kept, listens ? std::vector<int>{6002} : std::vector<int>{});
    EXPECT_EQ(errors.size(), listens ? 0u : 1u);
    EXPECT_EQ(PXOwedRequests::sharedInstance().keptForSignInCountForTesting(), 1u);

    store.setToken("t-new");
    store.setUser_id("L1001");
    ASSERT_TRUE(env().runUntil([&] { return PXOwedRequests::sharedInstance().pendingCount() == 0; }));
    EXPECT_EQ(server().lastRequest("move/57/upload").header("token"), "t-new");
    EXPECT_TRUE(completed.empty());
  }
}

// A recording whose file has gone while its upload is owed can never be
// delivered: the upload ends instead of being sent again for ever.
TEST_F(PXUploadManagerTest, AnUploadWhoseFileHasGoneEnds) {
  startTrip(57);
  const std::string path = recording("gone.amr");
  server().reply("move/57/upload", Reply::reset());
  manager.uploadAudioWithPath(path, 5, std::nullopt);
  ASSERT_TRUE(env().runUntil([&] { return answered(); }));
  ASSERT_TRUE(env().waitForReplies());
  ASSERT_TRUE(kit::removeFile(path));
  server().reply("move/57/upload", Reply::envelope(0));
  env().fastForwardBy(5s);
  env().runUntilIdle();
  EXPECT_EQ(PXOwedRequests::sharedInstance().pendingCount(), 0u);
  env().fastForwardBy(5min);
  EXPECT_EQ(server().requestCount("move/57/upload"), 1u);
  EXPECT_THAT(PXRetryArchiveNames(), IsEmpty());
}

TEST_F(PXUploadManagerTest, OnlyTheNewestUploadReportsButNoNoteIsDropped) {
  server().reply("move/0/upload", Reply::envelope(0, "", kit::Value("answer")));
  // The second starts before the first has left: both notes reach the server.
  manager.uploadText("first");
  manager.uploadText("second");
  auto texts = [&] {
    std::vector<std::string> sent;
    for (const auto& request : server().requestsTo("move/0/upload")) sent.push_back(request.formValue("text"));
    return sent;
  };
  auto allAnswered = [&](size_t count) {
    return env().runUntil([&] {
      env().runUntilIdle();
      return server().requestCount("move/0/upload") == count && PXOwedRequests::sharedInstance().pendingCount() == 0;
    });
  };
  ASSERT_TRUE(allAnswered(2));
  EXPECT_THAT(texts(), UnorderedElementsAre("first", "second"));
  EXPECT_THAT(completed, ElementsAre(kit::Value("answer")));

  // A manager that goes (its screen left) as its upload starts: the note still
  // goes, and its answer reaches nobody.
  bool heard = false;
  {
    PXUploadManager gone;
    gone.onComplete = [&](const PXResult&) { heard = true; };
    gone.onError = [&](int, const std::string&) { heard = true; };
    gone.uploadText("third");
  }
  ASSERT_TRUE(allAnswered(3));
  EXPECT_THAT(texts(), UnorderedElementsAre("first", "second", "third"));
  EXPECT_FALSE(heard);
  EXPECT_EQ(completed.size(), 1u);
}

}  // namespace
