#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <sys/types.h>

namespace kit {

// Small file helpers over POSIX, shared by everything that keeps files.

std::optional<std::string> readFile(const std::string& path);
// Writes to a temporary file beside `path` and renames it over `path`, so a
// crash leaves either the old or the new content, never a broken file.
bool writeFileAtomically(const std::string& path, std::string_view contents, mode_t mode = 0600);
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
