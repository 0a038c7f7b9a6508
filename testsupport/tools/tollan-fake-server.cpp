// tollan-fake-server: the fake application server as a program, so a person
// can point the app at canned replies and try it by hand.

#include <dirent.h>
#include <signal.h>
#include <sys/stat.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "kit/base/Files.h"
#include "kit/base/Json.h"
#include "testsupport/PXFakeAppServer.h"
#include "testsupport/PXReplySequence.h"

namespace {

constexpr char kHelp[] = R"(Usage: tollan-fake-server [--port N] [--replies DIR]

Answers the app's requests on http://127.0.0.1:N/ (N = 0 or no --port: a free
port, printed at start) with canned replies, until interrupted.

DIR holds one JSON file per server path; the path is the file's place under
DIR without ".json", so DIR/common/smscode.json answers "common/smscode" and
DIR/news/list/0/1.json answers "news/list/0/1". A file is either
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
A file may also list replies in order, for a server that makes you wait:
  {"sequence": [<reply>, <reply>, ...]}
each <reply> a body or a script object as above. Each request gets the next
one and the last one then stands. A request with another ticket than the one
before ("sid" or "vio_id" in its query or form) starts the list again, so a
second try waits again.
"{server}" anywhere in a file stands for the server's own address
(http://127.0.0.1:N), so replies can link to pages it serves. "{count}" in a
plain reply stands for how many requests that path has had, this one
included, so each start of a wait hands out a new ticket ("sid": "b-{count}").
Paths without a file answer 404. Every request is logged to standard output.
resources/demo holds replies for the launch, home, news, message and
violation-query screens, the user's cars, licence points and the own
licence, the wanted persons and the alarm.
)";

volatile sig_atomic_t g_stop = 0;

void onSignal(int) { g_stop = 1; }

// Null when the script names a file that cannot be read.
std::optional<PXFakeAppServer::Reply> replyFromFile(const kit::Value& file, const std::string& folder) {
  if (!file.isDictionary() || (!file.contains("body") && !file.contains("raw") && !file.contains("file"))) {
    return PXFakeAppServer::Reply::json(kit::Json::write(file));
  }
  PXFakeAppServer::Reply reply;
  if (file.contains("file")) {
    const std::string path = kit::joinPath(folder, file["file"].stringValue());
    std::optional<std::string> bytes = kit::readFile(path);
    if (!bytes) {
      std::cerr << "cannot read " << path << "\n";
      return std::nullopt;
    }
    reply = PXFakeAppServer::Reply::raw(std::move(*bytes), "application/octet-stream");
  } else if (file.contains("raw")) {
    reply = PXFakeAppServer::Reply::raw(file["raw"].stringValue(), "text/plain; charset=utf-8");
  } else {
    reply = PXFakeAppServer::Reply::json(kit::Json::write(file["body"]));
  }
  if (file.contains("status")) reply.status = static_cast<int>(file["status"].intValue());
  if (file.contains("contentType")) reply.contentType = file["contentType"].stringValue();
  const std::string outcome = file["outcome"].stringValue();
  if (outcome == "reset") reply.outcome = PXFakeAppServer::Outcome::kReset;
  if (outcome == "truncated") reply.outcome = PXFakeAppServer::Outcome::kTruncated;
  return reply;
}

// A "sequence" file: the server answers `path` from the list. False when an
// entry names a file that cannot be read.
bool scriptSequence(PXFakeAppServer& server, const std::string& path, const kit::Value& list,
                    const std::string& folder) {
  std::vector<PXFakeAppServer::Reply> replies;
  for (const kit::Value& entry : list.asArray()) {
    std::optional<PXFakeAppServer::Reply> reply = replyFromFile(entry, folder);
    if (!reply) return false;
    replies.push_back(std::move(*reply));
  }
  auto sequence = std::make_shared<PXReplySequence>(std::move(replies));
  server.replyBy(path, [sequence](const PXFakeAppServer::Request& request) { return sequence->next(request); });
  return true;
}

// `text` with every `mark` replaced by `value`.
std::string withValue(std::string text, std::string_view mark, const std::string& value) {
  for (size_t at = text.find(mark); at != std::string::npos; at = text.find(mark, at + value.size())) {
    text.replace(at, mark.size(), value);
  }
  return text;
}

// A reply whose body carries "{count}": each request gets the body with its own number.
void scriptCounted(PXFakeAppServer& server, const std::string& path, PXFakeAppServer::Reply reply) {
  auto count = std::make_shared<std::atomic<long>>(0);
  server.replyBy(path, [reply, count](const PXFakeAppServer::Request&) {
    PXFakeAppServer::Reply numbered = reply;
    numbered.body = withValue(numbered.body, "{count}", std::to_string(++*count));
    return numbered;
  });
}

// Loads every *.json below `folder`; returns the number loaded, -1 on an error.
int loadReplies(PXFakeAppServer& server, const std::string& folder, const std::string& prefix) {
  DIR* dir = opendir(folder.c_str());
  if (!dir) {
    std::cerr << "cannot read " << folder << "\n";
    return -1;
  }
  int loaded = 0;
  while (dirent* entry = readdir(dir)) {
    const std::string name = entry->d_name;
    if (name == "." || name == "..") continue;
    const std::string full = kit::joinPath(folder, name);
    if (kit::isDirectory(full)) {
      const int inner = loadReplies(server, full, prefix + name + "/");
      if (inner < 0) {
        loaded = -1;
        break;
      }
      loaded += inner;
      continue;
    }
    if (name.size() <= 5 || name.substr(name.size() - 5) != ".json") continue;
    std::optional<std::string> text = kit::readFile(full);
    if (text) {
      std::string address = server.baseUrl();
      address.pop_back();  // the trailing slash
      text = withValue(std::move(*text), "{server}", address);
    }
    const std::optional<kit::Value> json = text ? kit::Json::parse(*text) : std::nullopt;
    if (!json) {
      std::cerr << full << ": not JSON\n";
      loaded = -1;
      break;
    }
    const std::string path = prefix + name.substr(0, name.size() - 5);
    if (json->isDictionary() && (*json)["sequence"].isArray()) {
      if (!scriptSequence(server, path, (*json)["sequence"], folder)) {
        loaded = -1;
        break;
      }
      ++loaded;
      continue;
    }
    std::optional<PXFakeAppServer::Reply> reply = replyFromFile(*json, folder);
    if (!reply) {
      loaded = -1;
      break;
    }
    if (reply->body.find("{count}") != std::string::npos) {
      scriptCounted(server, path, std::move(*reply));
    } else {
      server.reply(path, std::move(*reply));
    }
    ++loaded;
  }
  closedir(dir);
  return loaded;
}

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
    const int loaded = loadReplies(server, replies, "");
    if (loaded < 0) return 1;
    std::cout << "loaded " << loaded << " replies from " << replies << "\n";
  }
  std::cout << "listening on " << server.baseUrl() << std::endl;

  struct sigaction action {};
  action.sa_handler = onSignal;
  sigaction(SIGINT, &action, nullptr);
  sigaction(SIGTERM, &action, nullptr);
  while (!g_stop) {
    // Taken, not copied: a long session with uploads would otherwise copy
    // every body ever received on each round.
    for (const PXFakeAppServer::Request& r : server.takeRequests()) {
      std::cout << r.method << " /" << r.path << (r.hasQueryMark ? "?" + r.query : "") << std::endl;
    }
    struct timespec pause {0, 100 * 1000 * 1000};
    nanosleep(&pause, nullptr);
  }
  return 0;
}
