#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <sys/types.h>

namespace kit {

// Small file helpers over POSIX, shared by everything that keeps files.

// The app's own files (settings, caches, the bundle): read whole.
std::optional<std::string> readFile(const std::string& path);

// The most a file from outside the app may hold, by what it is read as.
struct OutsideFileCap {
  const char* kind;  // for the log: "picture", "contacts file", ...
  size_t maxBytes;
};
inline constexpr OutsideFileCap kPictureFileCap{"picture", 64u << 20};
inline constexpr OutsideFileCap kContactsFileCap{"contacts file", 16u << 20};
inline constexpr OutsideFileCap kReplayFileCap{"location replay file", 16u << 20};
inline constexpr OutsideFileCap kPushPayloadFileCap{"push payload", 1u << 20};

// A file that came from outside the app (the user's pictures, a vCard, a
// replay file, anything named on the command line), read whole only when it
// is a regular file (symbolic links followed) of at most `cap.maxBytes`. A
// pipe, device or socket is refused without waiting on it: the file is
// opened without blocking and checked again once open, so nothing swapped in
// between is read either. Each refusal says why in the log. A file at the cap
// takes a moment to read: callers on the main loop read it on the worker
// queue where it can be large. Any thread.
std::optional<std::string> readOutsideFile(const std::string& path, OutsideFileCap cap);
// A regular file after following symbolic links (no pipe, device, socket or folder).
bool isRegularFile(const std::string& path);
// Writes to a temporary file beside `path` and renames it over `path`, so a
// crash leaves either the old or the new content, never a broken file.
bool writeFileAtomically(const std::string& path, std::string_view contents, mode_t mode = 0600);
// Flushes the folder `path` itself to disk, so that a name just linked,
// renamed or removed in it survives a power cut; false when it cannot.
bool syncFolder(const std::string& path);
// Creates `path` and its missing parents with `mode`; true when it is a directory afterwards.
bool makeDirectories(const std::string& path, mode_t mode = 0700);
bool fileExists(const std::string& path);
bool isDirectory(const std::string& path);
bool removeFile(const std::string& path);
// Removes a folder and everything in it.
bool removeTree(const std::string& path);
// "a" + "b" = "a/b" with exactly one separator between the parts.
std::string joinPath(std::string_view a, std::string_view b);

}  // namespace kit
