#include "kit/linux/SmsOutbox.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <cstring>
#include <utility>
#include <vector>

#include "kit/base/Log.h"

namespace kit {
namespace {

struct KeptLine {
  std::string path;
  std::string line;
};

std::vector<KeptLine>& keptLines() {
  static std::vector<KeptLine> lines;
  return lines;
}

bool writeWhole(int fd, std::string_view text) {
  while (!text.empty()) {
    const ssize_t n = ::write(fd, text.data(), text.size());
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return false;
    if (n == 0) {
      errno = ENOSPC;  // nothing written and no error given: the disk takes no more
      return false;
    }
    text.remove_prefix(static_cast<size_t>(n));
  }
  return true;
}

bool endsWithLineBreak(int fd, off_t size) {
  char last = '\n';
  return size == 0 || (::pread(fd, &last, 1, size - 1) == 1 && last == '\n');
}

}  // namespace

bool appendToOutbox(const std::string& path, std::string_view line) {
  auto fail = [&](const char* what, int error) {
    KIT_LOG(kError) << "cannot " << what << " the outbox " << path << ": " << std::strerror(error);
    return false;
  };
  const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
  if (fd < 0) return fail("open", errno);
  struct stat st {};
  if (::flock(fd, LOCK_EX) != 0 || ::fstat(fd, &st) != 0) {
    const int error = errno;
    ::close(fd);
    return fail("lock", error);
  }
  if (!S_ISREG(st.st_mode)) {
    ::close(fd);
    return fail("write", EINVAL);
  }
  std::string text;
  text.reserve(line.size() + 2);
  if (!endsWithLineBreak(fd, st.st_size)) text += '\n';
  text.append(line);
  text += '\n';
  // Written and on the disk, or not there at all.
  if (!writeWhole(fd, text) || ::fdatasync(fd) != 0) {
    const int error = errno;
    if (::ftruncate(fd, st.st_size) != 0) {
      KIT_LOG(kError) << "cannot cut the outbox " << path << " back to " << st.st_size
                      << " bytes: " << std::strerror(errno);
    }
    ::close(fd);
    return fail("write", error);
  }
  if (::close(fd) != 0) return fail("close", errno);
  return true;
}

bool appendKeptOutboxLines() {
  std::vector<KeptLine>& kept = keptLines();
  // In their order: a line that still fails keeps the later ones back.
  size_t done = 0;
  while (done < kept.size() && appendToOutbox(kept[done].path, kept[done].line)) ++done;
  kept.erase(kept.begin(), kept.begin() + static_cast<std::ptrdiff_t>(done));
  return kept.empty();
}

bool appendOrKeepInOutbox(const std::string& path, std::string line) {
  if (appendKeptOutboxLines() && appendToOutbox(path, line)) return true;
  KIT_LOG(kWarning) << "sms: the message is kept in memory until the outbox takes it";
  keptLines().push_back({path, std::move(line)});
  return false;
}

size_t keptOutboxLineCount() { return keptLines().size(); }

}  // namespace kit
