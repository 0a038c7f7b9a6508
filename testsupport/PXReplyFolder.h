#pragma once

#include <optional>
#include <string>

#include "kit/base/Value.h"
#include "testsupport/PXFakeAppServer.h"

// Canned replies kept as files, one per server path, loaded into a fake
// server: what `tollan-fake-server --replies DIR` answers with, and what the
// end-to-end tests load to check that the demo's replies carry a person
// through the app. The path is the file's place under the folder without
// ".json" (DIR/common/smscode.json answers "common/smscode"). A file is
//   - the reply body itself, sent as it is with status 200;
//   - a script object with a "body", "raw" or "file" member (see
//     replyFromScript);
//   - or {"sequence": [reply, ...]}: each request takes the next reply, the
//     last one stays for every request after it; a request with another
//     ticket than the one before starts again, and the tickets listed in
//     an optional "ready": [...] get the last reply at once, and a request
//     carrying a field of an optional "restart": {"name": "value"} starts
//     again (see PXReplySequence).
// "{server}" anywhere in a file stands for the server's own address;
// "{count}" in a plain reply for how many requests its path has had; a
// quoted "{now}", "{now-N}" or "{now+N}" for the time of the request in
// seconds since 1970, N seconds earlier or later (a number, not a text).
namespace PXReplyFolder {

// Loads every *.json below `folder` into `server`; returns the number of files
// loaded, or nullopt with `error` saying which file is wrong.
std::optional<int> load(PXFakeAppServer& server, const std::string& folder, std::string* error = nullptr);

// One reply as a file describes it; `folder` is where a "file" member's path
// starts. Null when the script names a file that cannot be read.
std::optional<PXFakeAppServer::Reply> replyFromScript(const kit::Value& script, const std::string& folder,
                                                      std::string* error = nullptr);

}  // namespace PXReplyFolder
