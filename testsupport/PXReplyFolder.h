#pragma once

#include <optional>
#include <string>

#include "kit/base/Value.h"
#include "testsupport/PXFakeAppServer.h"

// Canned replies kept as files, one per server path, loaded into a fake
// server: what `tollan-fake-server --replies DIR` answers with, and what the
// end-to-end tests load to check that the demo's replies carry a person
// through the app. The path is the file's place under the folder without
// ".json" (DIR/common/smscode.json answers "common/smscode"); a folder's
// "_other.json" answers every path under the folder that has no file of its
// own (DIR/guardian/_other.json answers "guardian/ABC123/connect"). A file is
//   - the reply body itself, sent as it is with status 200;
//   - a script object with a "body", "raw" or "file" member (see
//     replyFromScript);
//   - or {"sequence": [reply, ...]}: each request takes the next reply, the
//     last one stays for every request after it; a request with another
//     ticket than the one before starts again, and the tickets listed in
//     an optional "ready": [...] get the last reply at once, and a request
//     carrying a field of an optional "restart": {"name": "value"} starts
//     again (see PXReplySequence);
//   - or {"choose": [{"when": {"field": "value"}, "reply": ...}, ...]}: the
//     first entry whose fields the request carries (query or form; a list of
//     values: one of them; "": a field it does not carry) answers with its
//     "reply", itself any of these forms; an entry without "when" takes any.
// A script or sequence may add
//   - "select": {"list": "data.items", "match": {"rank": "rank"},
//     "search": {"q": ["name"]}, "count": "data.count"}: the list keeps the
//     items whose "rank" equals the request's "rank" (when it sends one) and
//     whose "name" contains the request's "q" (ASCII letters in any case);
//     "count" becomes the number kept;
//   - "after": [{"path": "a/b", "reply": ..., "set": {"data.n": 0}}]: once a
//     request to "a/b" came with this request's ticket ("sid" or "vio_id"),
//     the reply is "reply" (when given) with the "set" fields changed;
//     "less": {"data.n": 1} lowers the number "data.n" by 1 for every
//     request to "a/b" so far, down to 0 (chances used up one by one).
// "{server}" anywhere in a file stands for the server's own address;
// "{count}" for how many requests its path has had; a quoted "{now}",
// "{now-N}" or "{now+N}" for the time of the request in seconds since 1970,
// N seconds earlier or later (a number, not a text). In JSON texts,
// "{field:NAME}" stands for the request's field NAME and "{last:PATH:NAME}"
// for NAME of the last request to PATH; an array element
// {"each": "a/b", "item": {...}, "same": "sid", "last": true} stands for one
// item per request to "a/b" that carries every field the item's
// "{field:NAME}" marks name (with this request's "sid" when "same" names it;
// only the last one with "last"), and a text "{at}" in the item for when that
// request came. The paths of one folder remember the requests they answered.
namespace PXReplyFolder {

// Loads every *.json below `folder` into `server`; returns the number of files
// loaded, or nullopt with `error` saying which file is wrong.
std::optional<int> load(PXFakeAppServer& server, const std::string& folder, std::string* error = nullptr);

// One reply as a file describes it; `folder` is where a "file" member's path
// starts. Null when the script names a file that cannot be read.
std::optional<PXFakeAppServer::Reply> replyFromScript(const kit::Value& script, const std::string& folder,
                                                      std::string* error = nullptr);

}  // namespace PXReplyFolder
