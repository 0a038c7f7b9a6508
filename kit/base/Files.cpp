#include "kit/base/Files.h"

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "kit/base/Log.h"
#include "kit/base/WorkerQueue.h"

namespace kit {

std::optional<std::string> readFile(const std::string& path) {
  FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) return std::nullopt;
  std::string out;
  char buf[65536];
  size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) out.append(buf, n);
  const bool failed = std::ferror(f);
  std::fclose(f);
  if (failed) return std::nullopt;
  return out;
}

namespace {

// Reads what `fd` holds, stopping one byte past `cap`; null on a read error,
// or when the worker queue running it is being destroyed (checked between
// blocks: nobody waits for the file any more).
std::optional<std::string> readUpTo(int fd, size_t sizeHint, size_t cap) {
  constexpr size_t kBlock = 1u << 20;
  std::string bytes(std::min(sizeHint, cap) + 1, '\0');
  size_t filled = 0;
  while (filled <= cap) {
    if (WorkerQueue::isCancelled()) return std::nullopt;
    if (filled == bytes.size()) bytes.resize(std::min(cap + 1, bytes.size() * 2));
    const ssize_t n = ::read(fd, bytes.data() + filled, std::min(bytes.size() - filled, kBlock));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return std::nullopt;
    if (n == 0) break;
    filled += static_cast<size_t>(n);
  }
  bytes.resize(filled);
  return bytes;
}

}  // namespace

std::optional<std::string> readOutsideFile(const std::string& path, OutsideFileCap cap) {
  auto refuse = [&](const auto& why) {
    KIT_LOG(kWarning) << "not reading the " << cap.kind << " " << path << ": " << why;
    return std::nullopt;
  };
  // Checked before opening: opening a pipe for reading would wait for a writer.
  if (!isRegularFile(path)) return refuse(fileExists(path) ? "not a regular file" : std::strerror(errno));
  const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) return refuse(std::strerror(errno));
  struct stat st {};
  std::optional<std::string> bytes;
  std::string problem;
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    problem = "not a regular file";  // replaced between the check and the open
  } else if (static_cast<uint64_t>(st.st_size) > cap.maxBytes) {
    problem = std::to_string(st.st_size) + " bytes, more than the " + std::to_string(cap.maxBytes) + " it may have";
  } else if (!(bytes = readUpTo(fd, static_cast<size_t>(st.st_size), cap.maxBytes))) {
    if (!WorkerQueue::isCancelled()) problem = std::strerror(errno);  // the app's end is no problem
  } else if (bytes->size() > cap.maxBytes) {
    problem = "it grew past the " + std::to_string(cap.maxBytes) + " bytes it may have";
  }
  ::close(fd);
  if (!problem.empty()) return refuse(problem);
  return bytes;
}

bool isRegularFile(const std::string& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

bool writeFileAtomically(const std::string& path, std::string_view contents, mode_t mode) {
  std::string temp = path + ".tmp-XXXXXX";
  const int fd = mkstemp(temp.data());
  if (fd < 0) return false;
  bool ok = fchmod(fd, mode) == 0;
  size_t written = 0;
  while (ok && written < contents.size()) {
    const ssize_t n = ::write(fd, contents.data() + written, contents.size() - written);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      ok = false;
      break;
    }
    written += static_cast<size_t>(n);
  }
  ok = ok && fsync(fd) == 0;
  ok = (::close(fd) == 0) && ok;
  ok = ok && std::rename(temp.c_str(), path.c_str()) == 0;
  if (!ok) ::unlink(temp.c_str());
  return ok;
}

bool syncFolder(const std::string& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return false;
  const bool ok = fsync(fd) == 0;
  return (::close(fd) == 0) && ok;
}

bool makeDirectories(const std::string& path, mode_t mode) {
  if (path.empty()) return false;
  if (isDirectory(path)) return true;
  const size_t slash = path.find_last_of('/', path.size() > 1 ? path.size() - 2 : 0);
  if (slash != std::string::npos && slash > 0) {
    if (!makeDirectories(path.substr(0, slash), mode)) return false;
  }
  if (::mkdir(path.c_str(), mode) == 0) return true;
  return errno == EEXIST && isDirectory(path);
}

bool fileExists(const std::string& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0;
}

bool isDirectory(const std::string& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool removeFile(const std::string& path) { return ::unlink(path.c_str()) == 0; }

bool removeTree(const std::string& path) {
  std::error_code ec;
  std::filesystem::remove_all(path, ec);
  return !ec;
}

std::string joinPath(std::string_view a, std::string_view b) {
  while (!a.empty() && a.back() == '/' && a.size() > 1) a.remove_suffix(1);
  while (!b.empty() && b.front() == '/') b.remove_prefix(1);
  while (!b.empty() && b.back() == '/') b.remove_suffix(1);
  if (a.empty()) return std::string(b);
  if (b.empty()) return std::string(a);
  std::string out(a);
  if (out.back() != '/') out.push_back('/');
  out.append(b);
  return out;
}

}  // namespace kit
