#include "testsupport/PXReplyFolder.h"

#include <dirent.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <ctime>
#include <memory>
#include <string_view>
#include <utility>
#include <vector>

#include "kit/base/Files.h"
#include "kit/base/Json.h"
#include "testsupport/PXReplySequence.h"

namespace {

void setError(std::string* error, std::string text) {
  if (error) *error = std::move(text);
}

// `text` with every `mark` replaced by `with`.
std::string replaceAll(std::string text, std::string_view mark, const std::string& with) {
  for (size_t at = text.find(mark); at != std::string::npos; at = text.find(mark, at + with.size())) {
    text.replace(at, mark.size(), with);
  }
  return text;
}

// `text` with every "{server}" replaced by `address`.
std::string withServerAddress(std::string text, const std::string& address) {
  return replaceAll(std::move(text), "{server}", address);
}

constexpr std::string_view kCountMark = "{count}";
constexpr std::string_view kNowMark = "\"{now";

// `body` with every quoted "{now}", "{now-N}" or "{now+N}" replaced by the
// number of seconds since 1970, N seconds before or after this request, so
// that canned trips run now whenever the server is asked.
std::string withTimes(std::string body) {
  for (size_t at = body.find(kNowMark); at != std::string::npos; at = body.find(kNowMark, at + 1)) {
    const size_t close = body.find("}\"", at);
    if (close == std::string::npos) break;
    const std::string offset = body.substr(at + kNowMark.size(), close - at - kNowMark.size());
    long long seconds = 0;
    if (!offset.empty()) {
      char* end = nullptr;
      seconds = std::strtoll(offset.c_str(), &end, 10);
      if ((offset[0] != '-' && offset[0] != '+') || *end != '\0') continue;  // not a time mark
    }
    body.replace(at, close + 2 - at, std::to_string(static_cast<long long>(std::time(nullptr)) + seconds));
  }
  return body;
}

// A reply whose body carries "{count}": each request gets the body with its
// own number, so that each start of a wait hands out a new ticket.
void answerCounted(PXFakeAppServer& server, const std::string& path, PXFakeAppServer::Reply reply) {
  auto count = std::make_shared<std::atomic<long>>(0);
  server.replyBy(path, [reply = std::move(reply), count](const PXFakeAppServer::Request&) {
    PXFakeAppServer::Reply numbered = reply;
    numbered.body = replaceAll(std::move(numbered.body), kCountMark, std::to_string(++*count));
    return numbered;
  });
}

// The entries of `folder` in name order, so that loading does not depend on
// the file system's order; null when the folder cannot be read.
std::optional<std::vector<std::string>> entriesOf(const std::string& folder) {
  DIR* dir = opendir(folder.c_str());
  if (!dir) return std::nullopt;
  std::vector<std::string> names;
  while (dirent* entry = readdir(dir)) {
    const std::string name = entry->d_name;
    if (name != "." && name != "..") names.push_back(name);
  }
  closedir(dir);
  std::sort(names.begin(), names.end());
  return names;
}

std::optional<int> loadBelow(PXFakeAppServer& server, const std::string& folder, const std::string& prefix,
                             const std::string& address, std::string* error) {
  const std::optional<std::vector<std::string>> names = entriesOf(folder);
  if (!names) {
    setError(error, "cannot read " + folder);
    return std::nullopt;
  }
  int loaded = 0;
  for (const std::string& name : *names) {
    const std::string full = kit::joinPath(folder, name);
    if (kit::isDirectory(full)) {
      const std::optional<int> inner = loadBelow(server, full, prefix + name + "/", address, error);
      if (!inner) return std::nullopt;
      loaded += *inner;
      continue;
    }
    if (name.size() <= 5 || !name.ends_with(".json")) continue;
    const std::optional<std::string> text = kit::readFile(full);
    const std::optional<kit::Value> json = text ? kit::Json::parse(withServerAddress(*text, address)) : std::nullopt;
    if (!json) {
      setError(error, full + ": not JSON");
      return std::nullopt;
    }
    const std::string path = prefix + name.substr(0, name.size() - 5);
    const kit::Value& sequence = (*json)["sequence"];
    if (json->contains("sequence")) {
      if (!sequence.isArray() || sequence.empty()) {
        setError(error, full + ": \"sequence\" must list at least one reply");
        return std::nullopt;
      }
      std::vector<PXFakeAppServer::Reply> replies;
      for (const kit::Value& step : sequence.asArray()) {
        std::optional<PXFakeAppServer::Reply> reply = PXReplyFolder::replyFromScript(step, folder, error);
        if (!reply) return std::nullopt;
        replies.push_back(std::move(*reply));
      }
      // In order, the last standing; started again for a new ticket.
      std::vector<std::string> ready;
      for (const kit::Value& ticket : (*json)["ready"].isArray() ? (*json)["ready"].asArray() : kit::Value::Array{}) {
        ready.push_back(ticket.isString() ? ticket.stringValue() : kit::Json::write(ticket));
      }
      // Started again, too, by a request carrying one of the "restart" fields.
      std::vector<PXReplySequence::Field> restart;
      const kit::Value& restartOn = (*json)["restart"];
      if (json->contains("restart") && !restartOn.isDictionary()) {
        setError(error, full + ": \"restart\" must map field names to values");
        return std::nullopt;
      }
      if (restartOn.isDictionary()) {
        for (const auto& [field, value] : restartOn.asDictionary()) {
          restart.emplace_back(field, value.isString() ? value.stringValue() : kit::Json::write(value));
        }
      }
      auto steps = std::make_shared<PXReplySequence>(std::move(replies), std::move(ready), std::move(restart));
      server.replyBy(path, [steps](const PXFakeAppServer::Request& request) {
        PXFakeAppServer::Reply reply = steps->next(request);
        reply.body = withTimes(std::move(reply.body));
        return reply;
      });
    } else {
      std::optional<PXFakeAppServer::Reply> reply = PXReplyFolder::replyFromScript(*json, folder, error);
      if (!reply) return std::nullopt;
      if (reply->body.find(kNowMark) != std::string::npos) {
        server.replyBy(path, [reply = std::move(*reply)](const PXFakeAppServer::Request&) {
          PXFakeAppServer::Reply timed = reply;
          timed.body = withTimes(std::move(timed.body));
          return timed;
        });
      } else if (reply->body.find(kCountMark) != std::string::npos) {
        answerCounted(server, path, std::move(*reply));
      } else {
        server.reply(path, std::move(*reply));
      }
    }
    ++loaded;
  }
  return loaded;
}

}  // namespace

namespace PXReplyFolder {

std::optional<PXFakeAppServer::Reply> replyFromScript(const kit::Value& script, const std::string& folder,
                                                      std::string* error) {
  if (!script.isDictionary() || (!script.contains("body") && !script.contains("raw") && !script.contains("file"))) {
    return PXFakeAppServer::Reply::json(kit::Json::write(script));
  }
  PXFakeAppServer::Reply reply;
  if (script.contains("file")) {
    const std::string path = kit::joinPath(folder, script["file"].stringValue());
    std::optional<std::string> bytes = kit::readFile(path);
    if (!bytes) {
      setError(error, "cannot read " + path);
      return std::nullopt;
    }
    reply = PXFakeAppServer::Reply::raw(std::move(*bytes), "application/octet-stream");
  } else if (script.contains("raw")) {
    reply = PXFakeAppServer::Reply::raw(script["raw"].stringValue(), "text/plain; charset=utf-8");
  } else {
    reply = PXFakeAppServer::Reply::json(kit::Json::write(script["body"]));
  }
  if (script.contains("status")) reply.status = static_cast<int>(script["status"].intValue());
  if (script.contains("contentType")) reply.contentType = script["contentType"].stringValue();
  const std::string outcome = script["outcome"].stringValue();
  if (outcome == "reset") reply.outcome = PXFakeAppServer::Outcome::kReset;
  if (outcome == "truncated") reply.outcome = PXFakeAppServer::Outcome::kTruncated;
  return reply;
}

std::optional<int> load(PXFakeAppServer& server, const std::string& folder, std::string* error) {
  std::string address = server.baseUrl();
  address.pop_back();  // the trailing slash
  return loadBelow(server, folder, "", address, error);
}

}  // namespace PXReplyFolder
