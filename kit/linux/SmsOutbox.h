#pragma once

#include <string>
#include <string_view>

namespace kit {

// The file where text messages go when no modem sends them: one line a
// message. An append is all or nothing: on a full disk (or any failed or
// short write) the file is cut back to its old length, so no fragment is
// left for the next message to be glued to, and the log gives the real
// cause. Senders in other processes wait for each other (an advisory lock),
// so their lines never interleave. A line left unfinished by an older
// version is closed before the new one. Any thread.
bool appendToOutbox(const std::string& path, std::string_view line);

// For a message whose outcome nobody waits for any more (a modem that
// answered late): a line that cannot be appended now is kept in this process
// and appended again before the next line to the same file and at
// appendKeptOutboxLines() (the app's orderly end), so a full disk for a
// moment does not lose it. False when it is only kept. Main thread.
bool appendOrKeepInOutbox(const std::string& path, std::string line);
// Appends the lines kept; false while some stay kept.
bool appendKeptOutboxLines();
size_t keptOutboxLineCount();

}  // namespace kit
