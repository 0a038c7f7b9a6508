#include "core/net/PXGenericRequest.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <optional>

#include "core/PXNotification.h"
#include "core/net/PXReplyEnvelope.h"
#include "core/system/PXSystemService.h"
#include "kit/base/Files.h"
#include "kit/base/Json.h"
#include "kit/base/Log.h"
#include "testsupport/PXRawHttpRecorder.h"
#include "testsupport/PXRequestTest.h"

namespace {

using ::testing::ElementsAre;
using ::testing::Pair;
using namespace std::chrono_literals;

struct PXTestRecord : PXJSONModel {
  std::string name;
  int64_t count = 0;
  const PXFieldTable& fieldTable() const override {
    static const PXFieldTable table = PXFieldTable::of<PXTestRecord>({{"name", &PXTestRecord::name},
                                                                     {"count", &PXTestRecord::count}});
    return table;
  }
};

std::vector<std::string> headerNames(const kit::HttpRequest& request) {
  std::vector<std::string> names;
  for (const kit::HttpHeader& header : request.headers) names.push_back(header.name);
  return names;
}

TEST(PXGenericRequestTest, BuildsGetAddress) {
  struct Case {
    const char* name;
    std::string path;
    std::optional<PXParams> params;
    std::string expected;
  };
  const Case kCases[] = {
      {"one parameter", "fraud/phone/result", PXParams{{"sid", 15}}, "http://h/fraud/phone/result?sid=15"},
      {"path has a query", "track?last_move_id=7", PXParams{{"page", 2}}, "http://h/track?last_move_id=7&page=2"},
      {"empty dictionary", "a/b", PXParams{}, "http://h/a/b?"},
      {"no dictionary", "a/b", std::nullopt, "http://h/a/b"},
      {"values encoded, names not", "s", PXParams{{"q", "a b&c=d+e/你"}, {"k", true}},
       "http://h/s?q=a%20b%26c%3Dd%2Be%2F%E4%BD%A0&k=1"},
      {"dictionary as encoded JSON", "p", PXParams{{"pos", kit::Value{{"lat", 30.5}, {"lng", 120}}}},
       "http://h/p?pos=%7B%22lat%22%3A30.5%2C%22lng%22%3A120%7D"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(PXGenericRequest::getAddress("http://h/", c.path, c.params), c.expected);
  }
}

TEST(PXGenericRequestTest, ParameterValuesAsSent) {
  struct Case {
    kit::Value value;
    std::string expected;
  };
  const Case kCases[] = {
      {"text", "text"}, {15, "15"}, {2.5, "2.5"}, {false, "0"}, {kit::Value(), "<null>"},
      {kit::Value{{"a", 1}, {"b", "x"}}, R"({"a":1,"b":"x"})"},
      {kit::Value(kit::Value::Data{0x01, 0xab, 0, 0, 0xff}), "<01ab0000 ff>"},
      // Arrays in the platform's description, not as JSON; texts in them bare
      // only when letters and digits, else quoted and escaped.
      {kit::Value(kit::Value::Array{}), "(\n)"},
      {kit::Value(kit::Value::Array{12, 13}), "(\n    12,\n    13\n)"},
      {kit::Value(kit::Value::Array{"abc1", "a_b", "", "中\"\n", kit::Value()}),
       "(\n    abc1,\n    \"a_b\",\n    \"\",\n    \"\\U4e2d\\\"\\n\",\n    <null>\n)"},
      {kit::Value(kit::Value::Array{kit::Value(kit::Value::Array{1}), kit::Value{{"b", 1}, {"a", "x y"}}}),
       "(\n    (\n        1\n    ),\n    {\n        a = \"x y\";\n        b = 1;\n    }\n)"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.expected);
    EXPECT_EQ(PXGenericRequest::getParamValue(c.value), c.expected);
  }
}

TEST(PXGenericRequestTest, IdentifierIsSecondsAndAHashOfThePath) {
  const std::string id = PXGenericRequest::uniqueIdentifierFor("move/3/end", 1765500000);
  EXPECT_TRUE(id.starts_with("1765500000_")) << id;
  EXPECT_EQ(id, PXGenericRequest::uniqueIdentifierFor("move/3/end", 1765500000));
  EXPECT_NE(id, PXGenericRequest::uniqueIdentifierFor("move/4/end", 1765500000));
  // Seconds beyond 32 bits wrap like the signed 32-bit number they are.
  EXPECT_TRUE(PXGenericRequest::uniqueIdentifierFor("x", 4294967296LL + 5).starts_with("5_"));
}

class PXGenericRequestServerTest : public PXRequestTest {
 protected:
  struct Outcome {
    bool done = false;
    int code = -1;
    std::string message;
    PXResult result;
  };
  // Sends with `send` and waits for onComplete.
  Outcome run(PXGenericRequest& request, const std::function<void(PXGenericRequest&)>& send) {
    Outcome outcome;
    request.onComplete = [&](const PXResult& result, int code, const std::string& message) {
      outcome = {true, code, message, result};
    };
    send(request);
    EXPECT_TRUE(env().runUntil([&] { return outcome.done; }));
    return outcome;
  }
  Outcome get(const std::string& path, const std::string& body, int status = 200) {
    server().reply(path, body, status);
    auto request = PXGenericRequest::create(path);
    return run(*request, [](PXGenericRequest& r) { r.doGet(); });
  }
  std::string homeFile(const std::string& name) { return kit::joinPath(env().homePath(), name); }
  PXLiteStorage& store() { return PXLiteStorage::sharedInstance(); }
};

TEST_F(PXGenericRequestServerTest, HeadersOfASignedInClientWithADeviceId) {
  store().setUser_id("L1001");
  store().setToken("tk");
  store().setUdid("dev-1");
  auto request = PXGenericRequest::create("a");
  std::optional<kit::HttpRequest> http = request->buildHttpRequest();
  ASSERT_TRUE(http);
  EXPECT_THAT(headerNames(*http), ElementsAre("User-Agent", "pid", "uid", "token", "signature", "nettype"));
  EXPECT_EQ(http->headers[0].value, PXSystemService::sharedInstance().userAgent());
  EXPECT_EQ(http->headers[1].value, "appstore");
  EXPECT_EQ(http->headers[2].value, "L1001");
  EXPECT_EQ(http->headers[3].value, "tk");
  EXPECT_EQ(http->headers[4].value.size(), 40u);
  EXPECT_EQ(http->headers[5].value, "WIFI");

  // Signed out, with an empty device id: no uid or token; the signature of nothing.
  store().setUser_id(std::nullopt);
  store().setToken(std::nullopt);
  store().setUdid("  ");
  http = request->buildHttpRequest();
  EXPECT_THAT(headerNames(*http), ElementsAre("User-Agent", "pid", "signature", "nettype"));
  EXPECT_EQ(http->headers[2].value, "da39a3ee5e6b4b0d3255bfef95601890afd80709");
  store().setUdid(std::nullopt);
  EXPECT_THAT(headerNames(*request->buildHttpRequest()), ElementsAre("User-Agent", "pid", "nettype"));
}

TEST_F(PXGenericRequestServerTest, HeadersReachTheWireInOrder) {
  PXRawHttpRecorder recorder;
  store().setDomain_server(recorder.baseUrl());
  store().setUser_id("L1001");
  store().setToken("tk");
  store().setUdid("dev-1");
  auto request = PXGenericRequest::create("common/active");
  const Outcome outcome = run(*request, [](PXGenericRequest& r) { r.doGet(); });
  EXPECT_EQ(outcome.code, 0);
  std::vector<std::string> ours;
  for (const std::string& line : recorder.headerLines(0)) {
    const std::string name = line.substr(0, line.find(':'));
    if (name == "User-Agent" || name == "pid" || name == "uid" || name == "token" || name == "signature" ||
        name == "nettype") {
      ours.push_back(name);
    }
  }
  EXPECT_THAT(ours, ElementsAre("User-Agent", "pid", "uid", "token", "signature", "nettype"));
  EXPECT_TRUE(recorder.rawRequests()[0].starts_with("GET /common/active HTTP/1.1\r\n"));
}

TEST_F(PXGenericRequestServerTest, GetAndPostCarryTheParameters) {
  server().reply("fraud/phone/result", R"({"error":0})");
  server().reply("move/report", R"({"error":0})");
  const kit::Value pos{{"lat", 30.5}, {"lng", 120}};
  auto get = PXGenericRequest::create("fraud/phone/result", PXParams{{"sid", 15}, {"pos", pos}});
  run(*get, [](PXGenericRequest& r) { r.doGet(); });
  auto post = PXGenericRequest::create("move/report", PXParams{{"sid", 15}, {"pos", pos}, {"note", "a&b c"}});
  run(*post, [](PXGenericRequest& r) { r.doPost(); });

  const PXFakeAppServer::Request sentGet = server().lastRequest("fraud/phone/result");
  EXPECT_EQ(sentGet.method, "GET");
  EXPECT_EQ(sentGet.query, "sid=15&pos=%7B%22lat%22%3A30.5%2C%22lng%22%3A120%7D");
  EXPECT_THAT(sentGet.queryParams, ElementsAre(Pair("sid", "15"), Pair("pos", R"({"lat":30.5,"lng":120})")));
  const PXFakeAppServer::Request sentPost = server().lastRequest("move/report");
  EXPECT_EQ(sentPost.method, "POST");
  EXPECT_FALSE(sentPost.hasQueryMark);
  EXPECT_THAT(sentPost.form, ElementsAre(Pair("sid", "15"), Pair("pos", R"({"lat":30.5,"lng":120})"),
                                         Pair("note", "a&b c")));
}

TEST_F(PXGenericRequestServerTest, QueryMarksReachTheServerAsBuilt) {
  struct Case {
    const char* name;
    std::string url;
    std::optional<PXParams> params;
    bool hasQueryMark;
    std::string query;
  };
  const Case kCases[] = {
      {"path with a query", "move/track?last_move_id=7", PXParams{{"page", 2}}, true, "last_move_id=7&page=2"},
      {"empty dictionary", "move/track", PXParams{}, true, ""},
      {"no dictionary", "move/track", std::nullopt, false, ""},
  };
  server().reply("move/track", R"({"error":0})");
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    auto request = PXGenericRequest::create(c.url, c.params);
    run(*request, [](PXGenericRequest& r) { r.doGet(); });
    const PXFakeAppServer::Request sent = server().lastRequest("move/track");
    EXPECT_EQ(sent.hasQueryMark, c.hasQueryMark);
    EXPECT_EQ(sent.query, c.query);
  }
}

TEST_F(PXGenericRequestServerTest, AnObjectIsSentOnceUntilCancelled) {
  server().stall("a");
  auto request = PXGenericRequest::create("a");
  request->doGet();
  request->doGet();
  ASSERT_TRUE(env().runUntil([&] { return server().requestCount("a") == 1; }));
  request->cancel();
  EXPECT_TRUE(request->isFinished());
  server().reply("a", R"({"error":0})");
  server().release("a");
  const Outcome outcome = run(*request, [](PXGenericRequest& r) { r.doGet(); });
  EXPECT_EQ(outcome.code, 0);
  EXPECT_EQ(server().requestCount("a"), 2u);
}

struct EnvelopeCase {
  const char* name;  // letters only: it becomes part of the test name
  std::string body;
  int status;
  int expectedCode;
  std::string expectedMessage;
  kit::Value expectedData;
};

class PXReplyEnvelopeTest : public PXGenericRequestServerTest, public ::testing::WithParamInterface<EnvelopeCase> {};

TEST_P(PXReplyEnvelopeTest, ReportsCodeMessageAndData) {
  const EnvelopeCase& c = GetParam();
  const Outcome outcome = get("x/y", c.body, c.status);
  EXPECT_EQ(outcome.code, c.expectedCode);
  EXPECT_EQ(outcome.message, c.expectedMessage);
  EXPECT_EQ(outcome.result.value(), c.expectedData);
}

INSTANTIATE_TEST_SUITE_P(
    Envelope, PXReplyEnvelopeTest,
    ::testing::Values(
        EnvelopeCase{"SuccessWithoutData", R"({"error":0})", 200, 0, "", kit::Value()},
        EnvelopeCase{"DataWithoutError", R"({"data":{"a":1}})", 200, 0, "", kit::Value{{"a", 1}}},
        EnvelopeCase{"ServerCode", R"({"error":60401,"message":"not ready","data":[1]})", 200, 60401, "not ready",
                     kit::Value(kit::Value::Array{1})},
        EnvelopeCase{"CodeAsText", R"({"error":"6003","message":"m","data":{"xtoken":"x1"}})", 200, 6003, "m",
                     kit::Value{{"xtoken", "x1"}}},
        EnvelopeCase{"ErrorStatusWithEnvelope", R"({"error":500,"message":"oops"})", 500, 500, "oops",
                     kit::Value()},
        EnvelopeCase{"NotJson", "<html></html>", 502, 89998, kPXUnreadableReplyMessage, kit::Value()},
        EnvelopeCase{"EmptyBody", "", 200, 89998, kPXUnreadableReplyMessage, kit::Value()},
        EnvelopeCase{"TopLevelArray", R"([{"error":0}])", 200, 89998, kPXUnreadableReplyMessage, kit::Value()},
        EnvelopeCase{"TopLevelNumber", "0", 200, 89998, kPXUnreadableReplyMessage, kit::Value()}),
    [](const ::testing::TestParamInfo<EnvelopeCase>& param) { return std::string(param.param.name); });

// A reply refused whole leaves a trace: one line with the path and the
// reader's reason, and nothing of the body or the sign-in token.
TEST_F(PXGenericRequestServerTest, AnUnreadableReplyIsLoggedOnceWithItsPathAndReason) {
  store().setToken("SECRET-TOKEN");
  struct Case {
    const char* name;
    std::string body;
    const char* logged;
  };
  const Case kCases[] = {
      {"lone surrogate", R"({"error":0,"data":[{"msg_id":1,"content":"SECRET\ud800"}]})",
       "unreadable reply to messages (HTTP 200, 58 bytes): invalid string: surrogate U+D800..U+DBFF must be "
       "followed by U+DC00..U+DFFF at byte 55"},
      {"invalid UTF-8", "{\"error\":0,\"data\":\"SECRET\xc3\x28\"}",
       "unreadable reply to messages (HTTP 200, 29 bytes): invalid string: ill-formed UTF-8 byte at byte 27"},
      {"top-level array", R"([{"error":0,"message":"SECRET"}])",
       "unreadable reply to messages (HTTP 200, 32 bytes): the top level is not an object"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    std::vector<std::string> lines;
    const int sink = kit::Log::addSink([&](kit::LogLevel, const std::string& line) { lines.push_back(line); });
    const Outcome outcome = get("messages", c.body);
    kit::Log::removeSink(sink);
    EXPECT_EQ(outcome.code, PXGenericRequest::kUnreadableReply);
    EXPECT_THAT(lines, ElementsAre(c.logged));
  }
}

TEST_F(PXGenericRequestServerTest, TransportFailuresAnswer810000) {
  server().reply("reset", PXFakeAppServer::Reply::reset());
  server().reply("cut", PXFakeAppServer::Reply::truncated(R"({"error":0,"message":"","data":{"a":1}})"));
  for (const char* path : {"reset", "cut"}) {
    SCOPED_TRACE(path);
    auto request = PXGenericRequest::create(path);
    const Outcome outcome = run(*request, [](PXGenericRequest& r) { r.doGet(); });
    EXPECT_EQ(outcome.code, PXGenericRequest::kTransportFailure);
    EXPECT_FALSE(outcome.message.empty());
    // A request that failed in transport is not sent again.
    request->doGet();
    env().runUntilIdle();
    EXPECT_EQ(server().requestCount(path), 1u);
  }
}

TEST_F(PXGenericRequestServerTest, StalledServerTimesOutOnTheVirtualClock) {
  server().stall("slow");
  auto request = PXGenericRequest::create("slow");
  std::optional<int> code;
  std::string message;
  request->onError = [&](int c, const std::string& m) {
    code = c;
    message = m;
  };
  request->doGet();
  ASSERT_TRUE(env().runUntil([&] { return server().requestCount("slow") == 1; }));
  env().fastForwardBy(19s);
  EXPECT_FALSE(code);
  env().fastForwardBy(1s);
  EXPECT_EQ(code, PXGenericRequest::kTransportFailure);
  EXPECT_EQ(message, kit::kHttpTimedOutError);
  server().release("slow");
}

// Each byte restarts the time-out, but a reply trickling in below the floor
// on the speed for as long as the time-out still ends as one.
TEST_F(PXGenericRequestServerTest, AReplyTricklingInTimesOutAllTheSame) {
  server().reply("trickle", PXFakeAppServer::Reply::trickle(R"({"error":0,"message":"","data":{}})", 300ms));
  auto request = PXGenericRequest::create("trickle");
  request->setTimeOutSeconds(1);
  const Outcome outcome = run(*request, [](PXGenericRequest& r) { r.doGet(); });
  EXPECT_EQ(outcome.code, PXGenericRequest::kTransportFailure);
  EXPECT_EQ(outcome.message, kit::kHttpTimedOutError);
}

TEST_F(PXGenericRequestServerTest, NoNetworkAnswers89999BeforeTheSendReturns) {
  network().setStatus(kit::NetworkStatus::kNotReachable);
  auto request = PXGenericRequest::create("a");
  std::vector<std::pair<int, std::string>> errors;
  request->onError = [&](int code, const std::string& message) { errors.emplace_back(code, message); };
  request->doPost();
  EXPECT_THAT(errors, ElementsAre(Pair(89999, "无可用网络")));
  EXPECT_EQ(server().requests().size(), 0u);

  // The refused object may be sent again.
  network().setStatus(kit::NetworkStatus::kReachableViaWWAN);
  server().reply("a", R"({"error":0})");
  const Outcome outcome = run(*request, [](PXGenericRequest& r) { r.doPost(); });
  EXPECT_EQ(outcome.code, 0);
  EXPECT_EQ(server().lastRequest("a").header("nettype"), "3G");
}

TEST_F(PXGenericRequestServerTest, CancelledAndReleasedRequestsAreSilent) {
  server().stall("a");
  server().reply("a", R"({"error":0})");
  int calls = 0;
  auto cancelled = PXGenericRequest::create("a");
  auto released = PXGenericRequest::create("a");
  for (auto* request : {cancelled.get(), released.get()}) {
    request->onSuccess = [&](const PXResult&) { ++calls; };
    request->onError = [&](int, const std::string&) { ++calls; };
    request->doGet();
  }
  ASSERT_TRUE(env().runUntil([&] { return server().requestCount("a") == 2; }));
  cancelled->cancel();
  released.reset();
  server().release("a");
  EXPECT_EQ(get("b", R"({"error":0})").code, 0);  // a later reply has had the time to arrive
  env().fastForwardBy(30s);
  EXPECT_EQ(calls, 0);
}

class RecordingDelegate final : public PXRequestDelegate {
 public:
  void requestOnSuccess(PXGenericRequest&, const PXResult&) override { log->push_back("delegate success"); }
  void requestOnError(PXGenericRequest&, int code, const std::string&) override {
    log->push_back("delegate error " + std::to_string(code));
  }
  void requestOnComplete(PXGenericRequest&, const PXResult& result, int code, const std::string&) override {
    log->push_back("delegate complete " + std::to_string(code) + " " + kit::Json::write(result.value()));
  }
  std::vector<std::string>* log = nullptr;
  kit::WeakPtrFactory<RecordingDelegate> weakFactory{this};
};

TEST_F(PXGenericRequestServerTest, DelegateHearsFirstThenTheBlocks) {
  std::vector<std::string> log;
  auto delegate = std::make_unique<RecordingDelegate>();
  delegate->log = &log;
  server().reply("ok", R"({"error":0,"data":"fine"})");
  server().reply("bad", R"({"error":6003,"message":"m","data":{"xtoken":"x1"}})");
  for (const char* path : {"ok", "bad"}) {
    auto request = PXGenericRequest::create(path, std::nullopt, delegate->weakFactory.weakPtr(), std::nullopt);
    request->onSuccess = [&](const PXResult& r) { log.push_back("success " + r.value().asString()); };
    request->onError = [&](int code, const std::string& m) { log.push_back("error " + std::to_string(code) + m); };
    run(*request, [](PXGenericRequest& r) { r.doGet(); });
  }
  EXPECT_THAT(log, ElementsAre("delegate success", "delegate complete 0 \"fine\"", "success fine",
                               "delegate error 6003", R"(delegate complete 6003 {"xtoken":"x1"})", "error 6003m"));

  // A delegate that has gone is skipped; the blocks still run.
  log.clear();
  auto request = PXGenericRequest::create("ok", std::nullopt, delegate->weakFactory.weakPtr(), std::nullopt);
  request->onSuccess = [&](const PXResult&) { log.push_back("success"); };
  delegate.reset();
  run(*request, [](PXGenericRequest& r) { r.doGet(); });
  EXPECT_THAT(log, ElementsAre("success"));
}

TEST_F(PXGenericRequestServerTest, ACallbackMayDestroyItsRequest) {
  server().reply("a", R"({"error":0})");
  auto request = PXGenericRequest::create("a");
  bool completed = false;
  request->onSuccess = [&](const PXResult&) { request.reset(); };
  request->onComplete = [&](const PXResult&, int, const std::string&) { completed = true; };
  request->doGet();
  ASSERT_TRUE(env().runUntil([&] { return !request; }));
  EXPECT_FALSE(completed);
}

TEST_F(PXGenericRequestServerTest, RecordClassMapsDictionariesAndArrays) {
  const PXRecordClass clz = PXRecordClass::of<PXTestRecord>("PXTestRecord");
  struct Case {
    const char* name;
    std::string body;
  };
  server().reply("one", R"({"error":0,"data":{"name":"a","count":3}})");
  server().reply("list", R"({"error":0,"data":[{"name":"a"},7,{"name":"c"},"x"]})");
  server().reply("text", R"({"error":0,"data":"plain"})");

  auto one = PXGenericRequest::create("one", clz);
  const PXResult record = run(*one, [](PXGenericRequest& r) { r.doGet(); }).result;
  ASSERT_NE(record.recordAs<PXTestRecord>(), nullptr);
  EXPECT_EQ(record.recordAs<PXTestRecord>()->name, "a");
  EXPECT_EQ(record.recordAs<PXTestRecord>()->count, 3);

  auto list = PXGenericRequest::create("list", clz);
  const PXResult records = run(*list, [](PXGenericRequest& r) { r.doGet(); }).result;
  ASSERT_TRUE(records.hasRecords());
  const std::vector<const PXTestRecord*> items = records.recordsAs<PXTestRecord>();
  ASSERT_EQ(items.size(), 4u);
  EXPECT_EQ(items[0]->name, "a");
  EXPECT_EQ(items[1]->name, "");
  EXPECT_EQ(items[2]->name, "c");
  EXPECT_EQ(items[1], items[3]);  // one empty record for every element that is not an object

  auto text = PXGenericRequest::create("text", clz);
  const PXResult passed = run(*text, [](PXGenericRequest& r) { r.doGet(); }).result;
  EXPECT_EQ(passed.value(), kit::Value("plain"));
  EXPECT_EQ(passed.record(), nullptr);
}

TEST_F(PXGenericRequestServerTest, DownloadsKeepOnlyCompleteSuccessfulReplies) {
  server().reply("voice/1", PXFakeAppServer::Reply::raw("#!AMR\n", "audio/amr"));
  server().reply("voice/2", PXFakeAppServer::Reply::raw("<html>missing</html>", "text/html", 404));
  const std::string path = homeFile("1.amr");
  auto ok = PXGenericRequest::create("voice/1");
  const Outcome done = run(*ok, [&](PXGenericRequest& r) { r.doDownloadFile(path); });
  EXPECT_EQ(done.code, 0);
  EXPECT_EQ(done.result.value(), kit::Value(path));
  EXPECT_EQ(kit::readFile(path), "#!AMR\n");
  EXPECT_EQ(ok->timeOutSeconds(), 120);

  const std::string missing = homeFile("2.amr");
  auto notFound = PXGenericRequest::create("voice/2");
  const Outcome failed = run(*notFound, [&](PXGenericRequest& r) { r.doDownloadFile(missing); });
  EXPECT_EQ(failed.code, PXGenericRequest::kTransportFailure);
  EXPECT_EQ(failed.message, "HTTP 404");
  EXPECT_FALSE(kit::fileExists(missing));
  EXPECT_FALSE(kit::fileExists(missing + ".part"));
}

TEST_F(PXGenericRequestServerTest, CacheableDownloadOfAnExistingFileCompletesAtOnce) {
  const std::string path = homeFile("cached.amr");
  ASSERT_TRUE(kit::writeFileAtomically(path, "old"));
  network().setStatus(kit::NetworkStatus::kNotReachable);
  auto request = PXGenericRequest::create("voice/1");
  std::optional<PXResult> result;
  request->onSuccess = [&](const PXResult& r) { result = r; };
  request->doDownloadFile(path, true);
  ASSERT_TRUE(result);  // before the call returned
  EXPECT_EQ(result->value(), kit::Value(path));

  network().setStatus(kit::NetworkStatus::kReachableViaWiFi);
  server().reply("voice/1", PXFakeAppServer::Reply::raw("new", "audio/amr"));
  auto again = PXGenericRequest::create("voice/1");
  run(*again, [&](PXGenericRequest& r) { r.doDownloadFile(path, false); });
  EXPECT_EQ(kit::readFile(path), "new");
}

TEST_F(PXGenericRequestServerTest, UploadsNumberThePartsOfAnArray) {
  server().reply("upload", R"({"error":0})");
  const std::string a = homeFile("a.jpg");
  const std::string b = homeFile("b.amr");
  ASSERT_TRUE(kit::writeFileAtomically(a, "A"));
  ASSERT_TRUE(kit::writeFileAtomically(b, "B"));

  auto two = PXGenericRequest::create("upload", PXParams{{"move_id", 9}});
  run(*two, [&](PXGenericRequest& r) { r.doUploadMultiFiles({a, b}, "data"); });
  PXFakeAppServer::Request sent = server().lastRequest("upload");
  EXPECT_THAT(sent.form, ElementsAre(Pair("move_id", "9")));
  ASSERT_EQ(sent.parts.size(), 2u);
  EXPECT_EQ(sent.part("data1")->fileName, "a.jpg");
  EXPECT_EQ(sent.part("data1")->contentType, "image/jpeg");
  EXPECT_EQ(sent.part("data2")->content, "B");
  EXPECT_EQ(two->timeOutSeconds(), 120);

  auto mixed = PXGenericRequest::create("upload");
  run(*mixed, [&](PXGenericRequest& r) {
    r.doUploadMultiFiles({a, 42, kit::Value(kit::Value::Data{'d'})}, "data");
  });
  sent = server().lastRequest("upload");
  ASSERT_EQ(sent.parts.size(), 2u);
  EXPECT_NE(sent.part("data1"), nullptr);
  EXPECT_EQ(sent.part("data2"), nullptr);
  ASSERT_NE(sent.part("data3"), nullptr);
  EXPECT_EQ(sent.part("data3")->fileName, "file");
  EXPECT_EQ(sent.part("data3")->contentType, "application/octet-stream");

  auto missingFile = PXGenericRequest::create("upload");
  const Outcome failed =
      run(*missingFile, [&](PXGenericRequest& r) { r.doUploadFile(homeFile("none.jpg"), "img"); });
  EXPECT_EQ(failed.code, PXGenericRequest::kTransportFailure);
}

TEST_F(PXGenericRequestServerTest, ArchiveKeepsWhatAReplayNeeds) {
  auto request = PXGenericRequest::create("move/3/end", PXParams{{"lat", 30.25}, {"note", "x"}});
  request->setMethod(PXGenericRequest::kPost);
  request->setTimeOutSeconds(45);
  std::unique_ptr<PXGenericRequest> copy = PXGenericRequest::unarchive(request->archive());
  ASSERT_TRUE(copy);
  EXPECT_EQ(copy->url(), "move/3/end");
  EXPECT_EQ(copy->params(), request->params());
  EXPECT_EQ(copy->method(), PXGenericRequest::kPost);
  EXPECT_EQ(copy->timeOutSeconds(), 45);
  EXPECT_FALSE(copy->sync());
  EXPECT_FALSE(copy->clz());

  auto upload = PXGenericRequest::create("upload", PXRecordClass::of<PXTestRecord>("PXTestRecord"));
  network().setStatus(kit::NetworkStatus::kNotReachable);
  upload->doUploadMultiFiles({"a.jpg", kit::Value(kit::Value::Data{1, 2})}, "img");  // refused
  copy = PXGenericRequest::unarchive(upload->archive());
  ASSERT_TRUE(copy);
  EXPECT_EQ(copy->uploadKey(), "img");
  EXPECT_EQ(copy->uploadObject(), upload->uploadObject());
  EXPECT_EQ(copy->timeOutSeconds(), 120);  // its own time-out, not that of a transfer it never had
  ASSERT_TRUE(copy->clz());
  EXPECT_EQ(copy->clz()->name(), "PXTestRecord");

  for (const char* bad : {"", "not an archive", "[]", R"({"params":{}})"}) {
    EXPECT_EQ(PXGenericRequest::unarchive(bad), nullptr) << bad;
  }
  kit::Value wrongKinds = request->encode();
  wrongKinds.set("params", "text");
  EXPECT_EQ(PXGenericRequest::decode(wrongKinds), nullptr);
}

class PXSignInLossTest : public PXGenericRequestServerTest {
 protected:
  void signIn() {
    store().setUser_id("L1001");
    store().setToken("tk");
    store().setIs_user_kicked(false);
  }
  int mustLoginPosts() const { return mustLogin_; }

 private:
  int mustLogin_ = 0;
  kit::ObserverToken token_ = kit::NotificationCenter::defaultCenter().addObserver(
      PXNotification::kUserMustLogin, [this](const kit::Notification&) { ++mustLogin_; });
};

TEST_F(PXSignInLossTest, TwoKicksShowOneAlertAndSignOutOnce) {
  signIn();
  EXPECT_EQ(get("a", R"({"error":6002,"message":"x"})").code, 6002);
  EXPECT_EQ(get("b", R"({"error":"6002"})").code, 6002);
  ASSERT_EQ(alerts().size(), 1u);
  EXPECT_EQ(alerts()[0].message, "登陆已失效，请重新登陆");
  EXPECT_EQ(alerts()[0].buttonTitle, "确定");
  EXPECT_TRUE(store().is_user_kicked());
  EXPECT_FALSE(store().user_id());
  EXPECT_FALSE(store().token());

  // The button posts even though both requests are gone.
  PXSignInAlert::buttonPressed();
  EXPECT_EQ(mustLoginPosts(), 1);
}

TEST_F(PXSignInLossTest, KickWithoutANavigationRootSignsOutWithoutAlert) {
  signIn();
  setRootIsNavigationStack(false);
  EXPECT_EQ(get("a", R"({"error":6002})").code, 6002);
  EXPECT_TRUE(alerts().empty());
  EXPECT_TRUE(store().is_user_kicked());
  EXPECT_FALSE(store().token());
}

TEST_F(PXSignInLossTest, TokenExpiryNeedsAStoredToken) {
  store().setUser_id("L1001");
  EXPECT_EQ(get("a", R"({"error":6015,"message":"expired"})").code, 6015);
  EXPECT_TRUE(alerts().empty());
  EXPECT_FALSE(store().is_user_kicked());
  EXPECT_EQ(store().user_id(), "L1001");

  signIn();
  EXPECT_EQ(get("b", R"({"error":6015,"message":"expired"})").message, "expired");
  ASSERT_EQ(alerts().size(), 1u);
  EXPECT_EQ(alerts()[0].message, "expired");
  EXPECT_FALSE(store().user_id());
}

TEST_F(PXSignInLossTest, InvalidUserPostsOnlyANotification) {
  signIn();
  int invalid = 0;
  kit::ObserverToken token = kit::NotificationCenter::defaultCenter().addObserver(
      PXNotification::kUserInvalid, [&](const kit::Notification&) { ++invalid; });
  EXPECT_EQ(get("a", R"({"error":6001})").code, 6001);
  EXPECT_EQ(invalid, 1);
  EXPECT_TRUE(alerts().empty());
  EXPECT_EQ(store().token(), "tk");
}

}  // namespace
