// tollan-fake-server: the fake application server as a program, so a person
// can point the app at canned replies and try it by hand.

#include <signal.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <optional>
#include <string>

#include "kit/base/Json.h"
#include "testsupport/PXFakeAppServer.h"
#include "testsupport/PXReplyFolder.h"

namespace {

constexpr char kHelp[] = R"(Usage: tollan-fake-server [--port N] [--replies DIR]

Answers the app's requests on http://127.0.0.1:N/ (N = 0 or no --port: a free
port, printed at start) with canned replies, until interrupted.

DIR holds one JSON file per server path; the path is the file's place under
DIR without ".json", so DIR/common/smscode.json answers "common/smscode" and
DIR/news/list/0/1.json answers "news/list/0/1"; a folder's "_other.json"
answers every path under the folder that has no file of its own
(DIR/guardian/_other.json answers "guardian/ABC123/connect"). A file is either
  - the reply body itself, sent as it is with status 200, usually an envelope:
      {"error": 0, "message": "", "data": {...}}
  - or a script object with a "body", "raw" or "file" member:
      {"status": 200,            optional, default 200
       "body": <any JSON>,       sent as JSON text
       "raw": "<text>",          sent as it is instead of "body"
       "file": "<path>",         the bytes of a file instead (a picture), its
                                 path relative to the script's folder
       "contentType": "<type>",  optional, default application/json (text/plain for
                                 "raw", application/octet-stream for "file")
       "outcome": "reset"        optional: "reset" drops the connection,
                                 "truncated" sends half the body, then closes
      }
  - or a scripted sequence of such replies, for a server that makes you wait:
      {"sequence": [<reply>, <reply>, ...]}
    each request to the path takes the next one; the last one stays and
    answers every request after it. A request with another ticket than the
    one before ("sid" or "vio_id" in its query or form) starts the list
    again, so a second try waits again; otherwise restart the server.
    {"sequence": [...], "ready": ["7"]} answers the tickets listed (ones the
    server has long known) with the last reply at once, and
    {"sequence": [...], "restart": {"from_time": "-1"}} starts the list again
    for a request carrying that field (a track asked for from its start).
  - or a choice by the request's fields (query or form):
      {"choose": [{"when": {"phone_number": "15012345678"}, "reply": <file>},
                  {"reply": <file>}]}
    the first entry whose "when" fields the request carries answers, with
    any of these forms ("when" values: a text, a list of texts of which one,
    or "" for a field the request does not carry; no "when": any request).
A script or sequence may add
  "select": {"list": "data.warrants", "match": {"rank": "rank"},
             "search": {"q": ["target_name"]}, "count": "data.count"}
    the list keeps the items whose "rank" equals the request's "rank" (when
    it sends one) and whose "target_name" contains its "q" (ASCII letters in
    any case), and "count" becomes the number kept;
  "after": [{"path": "car/shift/press", "reply": <reply>},
            {"path": "car/shift/comments", "set": {"data.talk.n": 0}}]
    once a request to that path came with this request's ticket, the reply
    is "reply" and/or has the "set" fields changed; "less": {"data.n": 1}
    lowers the number data.n by 1 for every request to that path so far,
    down to 0.
"{server}" anywhere in a file stands for the server's own address
(http://127.0.0.1:N), so replies can link to pages it serves. "{count}" in a
reply stands for how many requests that path has had, this one included, so
each start of a wait hands out a new ticket ("sid": "b-{count}").
A quoted "{now}", "{now-N}" or "{now+N}" stands for the number of seconds
since 1970 at the request, N seconds earlier or later, so that a canned trip
runs now ("start_time": "{now-600}" becomes "start_time": 1765...).
Replies can echo what was sent: in JSON texts "{field:NAME}" is the
request's field NAME, "{last:PATH:NAME}" the field NAME of the last request to
PATH; an array element
  {"each": "car/shift/comment", "same": "sid", "item": {"content": "{field:text}", "time": "{at}"}}
stands for an item per request to that path (with this request's "sid";
only the last one with "last": true) that carries every field the item
names, and "{at}" for when that request came.
Paths without a file (and no "_other.json" above them) answer 404. Every
request is logged to standard output as it is answered: method, path and
query, HTTP status, and " error N" when the reply's envelope carries an error
code other than 0.
resources/demo holds replies for the launch, sign-in (any number and any
code sign in as the demo user 10001; 15012345678 is new and registers as user
10009), account, home, news, message, move-car (the plate and messages sent
come back; an urge is answered at the next poll) and violation-query screens,
the user's cars, licence points and the own licence, identity checks, the
fraud lookup, the wanted persons (filtered and searched by what is asked),
the alarm, and safe travel: a night walk or car ride (trip 9001), friends'
trips (王小明's walk, trip 201, grows a point a poll; 李阿姨's car ride, trip
202, is finished), the guardian circle, its requests (陈静, user 10005, asks
to watch the user) and invitation codes (K7Q2XD is known; any other is
refused as the server refuses an unknown code).
)";

// "GET /news/list/3201/5?last_id=0 200", with " error N" when the reply's
// envelope reports an error, "reset" or "truncated" for a broken answer.
std::string logLine(const PXFakeAppServer::Request& request, const PXFakeAppServer::Reply& reply) {
  std::string line = request.method + " /" + request.path + (request.hasQueryMark ? "?" + request.query : "") + " ";
  switch (reply.outcome) {
    case PXFakeAppServer::Outcome::kReset:
      return line + "reset";
    case PXFakeAppServer::Outcome::kTruncated:
      return line + std::to_string(reply.status) + " truncated";
    case PXFakeAppServer::Outcome::kAnswer:
    case PXFakeAppServer::Outcome::kTrickle:
      break;
  }
  line += std::to_string(reply.status);
  if (reply.contentType.starts_with("application/json")) {
    const std::optional<kit::Value> body = kit::Json::parse(reply.body);
    if (body && body->isDictionary() && (*body)["error"].isNumber() && (*body)["error"].intValue() != 0) {
      line += " error " + std::to_string((*body)["error"].intValue());
    }
  }
  return line;
}

volatile sig_atomic_t g_stop = 0;

void onSignal(int) { g_stop = 1; }

}  // namespace

int main(int argc, char** argv) {
  int port = 0;
  std::string replies;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--help" || arg == "-h") {
      std::cout << kHelp;
      return 0;
    }
    if ((arg == "--port" || arg == "--replies") && i + 1 < argc) {
      const std::string value = argv[++i];
      if (arg == "--replies") {
        replies = value;
        continue;
      }
      char* end = nullptr;
      const long number = std::strtol(value.c_str(), &end, 10);
      if (*end != '\0' || number < 0 || number > 65535) {
        std::cerr << "bad port: " << value << "\n";
        return 2;
      }
      port = static_cast<int>(number);
      continue;
    }
    std::cerr << "unknown argument: " << arg << "\n\n" << kHelp;
    return 2;
  }

  PXFakeAppServer server(port);
  if (server.port() <= 0) {
    std::cerr << "cannot listen on 127.0.0.1:" << port << "\n";
    return 1;
  }
  if (!replies.empty()) {
    std::string error;
    const std::optional<int> loaded = PXReplyFolder::load(server, replies, &error);
    if (!loaded) {
      std::cerr << error << "\n";
      return 1;
    }
    std::cout << "loaded " << *loaded << " replies from " << replies << "\n";
  }
  server.setAnswerLogger([](const PXFakeAppServer::Request& r, const PXFakeAppServer::Reply& reply) {
    std::cout << logLine(r, reply) << std::endl;
  });
  std::cout << "listening on " << server.baseUrl() << std::endl;

  struct sigaction action {};
  action.sa_handler = onSignal;
  sigaction(SIGINT, &action, nullptr);
  sigaction(SIGTERM, &action, nullptr);
  while (!g_stop) {
    // The log is written as requests are answered; the recorded requests
    // are only dropped, so that a long session with uploads does not keep
    // every body ever received.
    server.takeRequests();
    struct timespec pause {0, 100 * 1000 * 1000};
    nanosleep(&pause, nullptr);
  }
  return 0;
}
