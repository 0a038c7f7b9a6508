#include "testsupport/PXReplyFolder.h"

#include <dirent.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cstdlib>
#include <ctime>
#include <functional>
#include <memory>
#include <mutex>
#include <string_view>
#include <utility>
#include <vector>

#include "kit/base/Files.h"
#include "kit/base/Json.h"
#include "testsupport/PXReplySequence.h"

namespace {

using Reply = PXFakeAppServer::Reply;
using Request = PXFakeAppServer::Request;
using Responder = PXFakeAppServer::Responder;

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

// A request as the folder remembers it, for replies that answer what was
// sent before: its path, its query and form fields, and when it came.
struct Asked {
  std::string path;
  std::vector<std::pair<std::string, std::string>> fields;
  long long at = 0;

  std::string value(std::string_view name) const {
    for (const auto& [field, value] : fields) {
      if (field == name) return value;
    }
    return "";
  }
};

// The requests the folder's paths answered, in order of arrival (the last
// few thousand); shared by the replies of one load. Thread-safe.
class Journal {
 public:
  static constexpr size_t kKept = 4000;

  void record(const Request& request) {
    Asked asked{request.path, request.queryParams, static_cast<long long>(std::time(nullptr))};
    asked.fields.insert(asked.fields.end(), request.form.begin(), request.form.end());
    std::lock_guard lock(mutex_);
    // A long session polls for hours: the oldest requests go, so that memory stays bounded.
    if (asked_.size() >= kKept) asked_.erase(asked_.begin(), asked_.begin() + kKept / 2);
    asked_.push_back(std::move(asked));
  }
  // The requests to `path`; those carrying `sameValue` in `sameField` only, when a field is named.
  std::vector<Asked> to(std::string_view path, std::string_view sameField = {},
                        std::string_view sameValue = {}) const {
    std::lock_guard lock(mutex_);
    std::vector<Asked> found;
    for (const Asked& asked : asked_) {
      if (asked.path == path && (sameField.empty() || asked.value(sameField) == sameValue)) found.push_back(asked);
    }
    return found;
  }
  // Whether a request to `path` came with the ticket of `request` (any, when it carries none).
  bool askedFor(std::string_view path, const Request& request) const {
    const std::string ticket = PXReplySequence::ticketOf(request);
    std::lock_guard lock(mutex_);
    return std::any_of(asked_.begin(), asked_.end(), [&](const Asked& asked) {
      return asked.path == path && (ticket.empty() || asked.value("sid") == ticket || asked.value("vio_id") == ticket);
    });
  }

 private:
  mutable std::mutex mutex_;
  std::vector<Asked> asked_;
};

// What a request's field holds: the query's value, else the form's.
std::string fieldOf(const Request& request, std::string_view name) { return request.value(std::string(name)); }

// `text` with every "{field:NAME}" replaced by `lookup(NAME)` and every
// "{last:PATH:NAME}" by NAME of the last request to PATH.
std::string withFields(std::string text, const std::function<std::string(std::string_view)>& lookup,
                       const Journal& journal) {
  for (const std::string_view mark : {std::string_view("{field:"), std::string_view("{last:")}) {
    for (size_t at = text.find(mark); at != std::string::npos;) {
      const size_t close = text.find('}', at);
      if (close == std::string::npos) break;
      const std::string inner = text.substr(at + mark.size(), close - at - mark.size());
      std::string value;
      if (mark == "{field:") {
        value = lookup(inner);
      } else if (const size_t colon = inner.rfind(':'); colon != std::string::npos) {
        const std::vector<Asked> asked = journal.to(inner.substr(0, colon));
        if (!asked.empty()) value = asked.back().value(inner.substr(colon + 1));
      }
      text.replace(at, close + 1 - at, value);
      at = text.find(mark, at + value.size());
    }
  }
  return text;
}

// The names an item's "{field:NAME}" marks ask for.
void markedFields(const kit::Value& item, std::vector<std::string>& names) {
  if (item.isString()) {
    const std::string& text = item.asString();
    for (size_t at = text.find("{field:"); at != std::string::npos; at = text.find("{field:", at + 1)) {
      const size_t close = text.find('}', at);
      if (close != std::string::npos) names.push_back(text.substr(at + 7, close - at - 7));
    }
  } else if (item.isArray()) {
    for (const kit::Value& inner : item.asArray()) markedFields(inner, names);
  } else if (item.isDictionary()) {
    for (const auto& [key, inner] : item.asDictionary()) markedFields(inner, names);
  }
}

// `value` with its texts' marks filled from `lookup`; a text that is only
// "{at}" becomes `at`, the seconds since 1970 the request came.
kit::Value filled(const kit::Value& value, const std::function<std::string(std::string_view)>& lookup,
                  const Journal& journal, long long at) {
  if (value.isString()) {
    if (value.asString() == "{at}") return kit::Value(at);
    return kit::Value(withFields(value.asString(), lookup, journal));
  }
  if (value.isDictionary()) {
    kit::Value copy = kit::Value::dictionary();
    for (const auto& [key, inner] : value.asDictionary()) copy.set(key, filled(inner, lookup, journal, at));
    return copy;
  }
  if (value.isArray()) {
    kit::Value copy = kit::Value::array();
    for (const kit::Value& inner : value.asArray()) {
      // {"each": PATH, "item": {...}, "same": FIELD, "last": true}: an item per
      // request to PATH that carries every field the item names (with this
      // request's value of FIELD; only the last one with "last").
      if (inner.isDictionary() && inner["each"].isString() && inner.contains("item")) {
        const std::string same = inner["same"].stringValue();
        std::vector<Asked> asked = journal.to(inner["each"].stringValue(), same, same.empty() ? "" : lookup(same));
        if (inner["last"].boolValue() && asked.size() > 1) asked.erase(asked.begin(), asked.end() - 1);
        std::vector<std::string> needed;
        markedFields(inner["item"], needed);
        for (const Asked& one : asked) {
          if (std::any_of(needed.begin(), needed.end(), [&](const std::string& name) { return one.value(name).empty(); })) {
            continue;
          }
          copy.append(filled(inner["item"], [&](std::string_view name) { return one.value(name); }, journal, one.at));
        }
        continue;
      }
      copy.append(filled(inner, lookup, journal, at));
    }
    return copy;
  }
  return value;
}

// The value at a dotted `path` ("data.warrants") inside `root`; null when there is none.
kit::Value* at(kit::Value& root, std::string_view path) {
  kit::Value* value = &root;
  while (!path.empty()) {
    const size_t dot = path.find('.');
    const std::string_view key = path.substr(0, dot);
    if (!value->isDictionary()) return nullptr;
    value = value->mutableDictionary().find(key);
    if (!value) return nullptr;
    path = dot == std::string_view::npos ? std::string_view() : path.substr(dot + 1);
  }
  return value;
}

std::string textOf(const kit::Value& value) {
  return value.isString() ? value.asString() : value.isNull() ? "" : kit::Json::write(value);
}

std::string lowered(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
  return text;
}

std::string trimmed(const std::string& text) {
  const size_t first = text.find_first_not_of(" \t\r\n");
  if (first == std::string::npos) return "";
  return text.substr(first, text.find_last_not_of(" \t\r\n") + 1 - first);
}

// {"list": "data.warrants", "match": {"rank": "rank"}, "search": {"q": ["target_name"]}, "count": "data.count"}:
// the list keeps the items whose field equals each request field named in
// "match" that the request carries, and whose named fields contain the
// request's search text (ASCII letters in any case); "count" gets the number kept.
void select(kit::Value& body, const kit::Value& rule, const Request& request) {
  kit::Value* list = at(body, rule["list"].stringValue());
  if (!list || !list->isArray()) return;
  kit::Value kept = kit::Value::array();
  for (const kit::Value& item : list->asArray()) {
    bool keep = true;
    if (rule["match"].isDictionary()) {
      for (const auto& [field, itemField] : rule["match"].asDictionary()) {
        const std::string wanted = fieldOf(request, field);
        if (!wanted.empty() && textOf(item[itemField.stringValue()]) != wanted) keep = false;
      }
    }
    if (rule["search"].isDictionary()) {
      for (const auto& [field, itemFields] : rule["search"].asDictionary()) {
        const std::string wanted = lowered(trimmed(fieldOf(request, field)));
        if (wanted.empty() || !itemFields.isArray()) continue;
        const bool found = std::any_of(itemFields.asArray().begin(), itemFields.asArray().end(), [&](const kit::Value& name) {
          return lowered(textOf(item[name.stringValue()])).find(wanted) != std::string::npos;
        });
        if (!found) keep = false;
      }
    }
    if (keep) kept.append(item);
  }
  const int64_t count = static_cast<int64_t>(kept.size());
  *list = std::move(kept);
  if (kit::Value* counted = at(body, rule["count"].stringValue()); counted && rule["count"].isString()) {
    *counted = kit::Value(count);
  }
}

// What a script adds to its reply at each request.
struct Extras {
  std::optional<kit::Value> select;
  // "after": [{"path": PATH, "reply": ..., "set": {"data.x": value}}]: once a
  // request to PATH with this request's ticket came, the reply is "reply"
  // (when given) with the "set" fields changed; "less": {"data.n": 1} lowers
  // the number "data.n" by 1 for every request to PATH so far, down to 0.
  struct After {
    std::string path;
    std::optional<Reply> reply;
    kit::Value set;
    kit::Value less;
  };
  std::vector<After> after;
};

// The reply of `canned` for `request`: time, count and field marks filled,
// "each" lists written out, and the script's extras applied.
Reply answer(Reply reply, const Request& request, const Journal& journal, const Extras& extras, long count) {
  for (const Extras::After& after : extras.after) {
    if (after.reply && journal.askedFor(after.path, request)) reply = *after.reply;
  }
  const bool json = reply.contentType.starts_with("application/json");
  const bool dynamic = extras.select || !extras.after.empty() || reply.body.find("{field:") != std::string::npos ||
                       reply.body.find("{last:") != std::string::npos ||
                       reply.body.find("\"each\"") != std::string::npos;
  if (json && dynamic) {
    if (std::optional<kit::Value> body = kit::Json::parse(reply.body)) {
      const long long now = static_cast<long long>(std::time(nullptr));
      kit::Value out = filled(*body, [&](std::string_view name) { return fieldOf(request, name); }, journal, now);
      if (extras.select) select(out, *extras.select, request);
      for (const Extras::After& after : extras.after) {
        if (after.less.isDictionary()) {
          const long long asked = static_cast<long long>(journal.to(after.path).size());
          for (const auto& [path, step] : after.less.asDictionary()) {
            kit::Value* field = at(out, path);
            if (field) *field = kit::Value(std::max<long long>(field->intValue() - step.intValue() * asked, 0));
          }
        }
        if (!after.set.isDictionary() || !journal.askedFor(after.path, request)) continue;
        for (const auto& [path, value] : after.set.asDictionary()) {
          if (kit::Value* field = at(out, path)) *field = value;
        }
      }
      reply.body = kit::Json::write(out);
    }
  }
  reply.body = replaceAll(withTimes(std::move(reply.body)), kCountMark, std::to_string(count));
  return reply;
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

// A reply chooser for one request: the replies a file describes, before marks and extras.
using Chooser = std::function<Reply(const Request&)>;

std::optional<Chooser> chooserOf(const kit::Value& json, const std::string& folder, const std::string& name,
                                 std::string* error);

// {"sequence": [reply, ...], "ready": [...], "restart": {...}}.
std::optional<Chooser> sequenceOf(const kit::Value& json, const std::string& folder, const std::string& name,
                                  std::string* error) {
  const kit::Value& sequence = json["sequence"];
  if (!sequence.isArray() || sequence.empty()) {
    setError(error, name + ": \"sequence\" must list at least one reply");
    return std::nullopt;
  }
  std::vector<Reply> replies;
  for (const kit::Value& step : sequence.asArray()) {
    std::optional<Reply> reply = PXReplyFolder::replyFromScript(step, folder, error);
    if (!reply) return std::nullopt;
    replies.push_back(std::move(*reply));
  }
  // In order, the last standing; started again for a new ticket.
  std::vector<std::string> ready;
  for (const kit::Value& ticket : json["ready"].isArray() ? json["ready"].asArray() : kit::Value::Array{}) {
    ready.push_back(ticket.isString() ? ticket.stringValue() : kit::Json::write(ticket));
  }
  // Started again, too, by a request carrying one of the "restart" fields.
  std::vector<PXReplySequence::Field> restart;
  const kit::Value& restartOn = json["restart"];
  if (json.contains("restart") && !restartOn.isDictionary()) {
    setError(error, name + ": \"restart\" must map field names to values");
    return std::nullopt;
  }
  if (restartOn.isDictionary()) {
    for (const auto& [field, value] : restartOn.asDictionary()) {
      restart.emplace_back(field, value.isString() ? value.stringValue() : kit::Json::write(value));
    }
  }
  auto steps = std::make_shared<PXReplySequence>(std::move(replies), std::move(ready), std::move(restart));
  return Chooser([steps](const Request& request) { return steps->next(request); });
}

// Whether `request` carries what `when` asks: each field the value named (a
// text, or a list of texts of which one), "" for a field it does not carry.
bool matches(const kit::Value& when, const Request& request) {
  if (!when.isDictionary()) return true;
  for (const auto& [field, wanted] : when.asDictionary()) {
    const std::string value = fieldOf(request, field);
    const kit::Value::Array options = wanted.isArray() ? wanted.asArray() : kit::Value::Array{wanted};
    if (std::none_of(options.begin(), options.end(), [&](const kit::Value& option) { return textOf(option) == value; })) {
      return false;
    }
  }
  return true;
}

// {"choose": [{"when": {"phone_number": "13..."}, "reply": ...}, {"reply": ...}]}:
// the first entry whose "when" the request matches answers it.
std::optional<Chooser> choiceOf(const kit::Value& json, const std::string& folder, const std::string& name,
                                std::string* error) {
  const kit::Value& entries = json["choose"];
  if (!entries.isArray() || entries.empty()) {
    setError(error, name + ": \"choose\" must list at least one entry");
    return std::nullopt;
  }
  std::vector<std::pair<kit::Value, Chooser>> choices;
  for (const kit::Value& entry : entries.asArray()) {
    if (!entry.isDictionary() || !entry.contains("reply") || (entry.contains("when") && !entry["when"].isDictionary())) {
      setError(error, name + ": each \"choose\" entry needs a \"reply\" and may have a \"when\" object");
      return std::nullopt;
    }
    std::optional<Chooser> chooser = chooserOf(entry["reply"], folder, name, error);
    if (!chooser) return std::nullopt;
    choices.emplace_back(entry["when"], std::move(*chooser));
  }
  return Chooser([choices = std::move(choices)](const Request& request) {
    for (const auto& [when, chooser] : choices) {
      if (matches(when, request)) return chooser(request);
    }
    return Reply::raw("no choice matches", "text/plain", 404);
  });
}

std::optional<Chooser> chooserOf(const kit::Value& json, const std::string& folder, const std::string& name,
                                 std::string* error) {
  if (json.isDictionary() && json.contains("choose")) return choiceOf(json, folder, name, error);
  if (json.isDictionary() && json.contains("sequence")) return sequenceOf(json, folder, name, error);
  std::optional<Reply> reply = PXReplyFolder::replyFromScript(json, folder, error);
  if (!reply) return std::nullopt;
  return Chooser([reply = std::move(*reply)](const Request&) { return reply; });
}

// The "select" and "after" members of a script or sequence.
std::optional<Extras> extrasOf(const kit::Value& json, const std::string& folder, const std::string& name,
                               std::string* error) {
  Extras extras;
  const bool script = json.isDictionary() && (json.contains("sequence") || json.contains("body"));
  if (!script) return extras;
  if (json.contains("select")) extras.select = json["select"];
  if (!json.contains("after")) return extras;
  if (!json["after"].isArray()) {
    setError(error, name + ": \"after\" must list {\"path\": ..., \"reply\" or \"set\": ...}");
    return std::nullopt;
  }
  for (const kit::Value& rule : json["after"].asArray()) {
    Extras::After after{rule["path"].stringValue(), std::nullopt, rule["set"], rule["less"]};
    if (after.path.empty()) {
      setError(error, name + ": an \"after\" rule needs a \"path\"");
      return std::nullopt;
    }
    if (rule.contains("reply")) {
      after.reply = PXReplyFolder::replyFromScript(rule["reply"], folder, error);
      if (!after.reply) return std::nullopt;
    }
    extras.after.push_back(std::move(after));
  }
  return extras;
}

constexpr char kOtherFile[] = "_other.json";

std::optional<int> loadBelow(PXFakeAppServer& server, const std::string& folder, const std::string& prefix,
                             const std::string& address, const std::shared_ptr<Journal>& journal,
                             std::string* error) {
  const std::optional<std::vector<std::string>> names = entriesOf(folder);
  if (!names) {
    setError(error, "cannot read " + folder);
    return std::nullopt;
  }
  int loaded = 0;
  for (const std::string& name : *names) {
    const std::string full = kit::joinPath(folder, name);
    if (kit::isDirectory(full)) {
      const std::optional<int> inner = loadBelow(server, full, prefix + name + "/", address, journal, error);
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
    std::optional<Chooser> chooser = chooserOf(*json, folder, full, error);
    if (!chooser) return std::nullopt;
    std::optional<Extras> extras = extrasOf(*json, folder, full, error);
    if (!extras) return std::nullopt;
    // "{count}": how many requests the path has had, so that each start of a
    // wait hands out a new ticket.
    auto count = std::make_shared<std::atomic<long>>(0);
    PXFakeAppServer::Responder responder = [chooser = std::move(*chooser), extras = std::move(*extras), journal,
                                            count](const Request& request) {
      journal->record(request);
      return answer(chooser(request), request, *journal, extras, ++*count);
    };
    // "_other.json" answers the paths under its folder that have no file of
    // their own, as a server answers a name it does not know.
    if (name == kOtherFile) {
      server.replyUnder(prefix, std::move(responder));
    } else {
      server.replyBy(prefix + name.substr(0, name.size() - 5), std::move(responder));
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
  return loadBelow(server, folder, "", address, std::make_shared<Journal>(), error);
}

}  // namespace PXReplyFolder
