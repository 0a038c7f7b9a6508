#include "kit/linux/LinuxAddressBook.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <string_view>
#include <utility>

#include "kit/base/Files.h"
#include "kit/base/Log.h"
#include "kit/base/MainQueue.h"
#include "kit/base/WorkerQueue.h"
#include "kit/services/VCardReader.h"

namespace kit {

LinuxAddressBook::LinuxAddressBook(std::string path, size_t maxPeople)
    : path_(std::move(path)), maxPeople_(maxPeople) {}
LinuxAddressBook::~LinuxAddressBook() = default;

void LinuxAddressBook::requestAccess(std::function<void(bool granted)> done) {
  if (people_ || path_.empty()) {
    MainQueue::post([done = std::move(done)] { done(true); });
    return;
  }
  waiting_.push_back(std::move(done));
  if (reading_) return;
  reading_ = true;
  WorkerQueue::post([path = path_, maxPeople = maxPeople_,
                     reply = bindToMainQueue(weakFactory_.weakPtr(), &LinuxAddressBook::didReadPeople)] {
    std::vector<AddressBookPerson> people = readPeople(path, maxPeople);
    std::vector<AddressBookPerson> spare = people;
    reply(std::move(people), std::move(spare));
  });
}

void LinuxAddressBook::didReadPeople(std::vector<AddressBookPerson> people, std::vector<AddressBookPerson> spare) {
  reading_ = false;
  if (!people_) {
    people_ = std::make_shared<const std::vector<AddressBookPerson>>(std::move(people));
    spare_ = std::move(spare);
  }
  std::vector<std::function<void(bool)>> waiting = std::move(waiting_);
  waiting_.clear();
  for (std::function<void(bool)>& done : waiting) done(true);
}

std::vector<AddressBookPerson> LinuxAddressBook::copyAllPeople() {
  // Asked without access first: read here, as there is no answer to wait for.
  if (!people_) {
    people_ = std::make_shared<const std::vector<AddressBookPerson>>(
        path_.empty() ? std::vector<AddressBookPerson>{} : readPeople(path_, maxPeople_));
  }
  if (!spare_) return *people_;
  std::vector<AddressBookPerson> people = std::move(*spare_);
  spare_.reset();
  prepareSpare();
  return people;
}

void LinuxAddressBook::prepareSpare() {
  if (copying_ || spare_ || !people_ || people_->empty()) return;
  copying_ = true;
  WorkerQueue::post([people = people_, reply = bindToMainQueue(weakFactory_.weakPtr(), &LinuxAddressBook::didCopy)] {
    reply(std::vector<AddressBookPerson>(*people));
  });
}

void LinuxAddressBook::didCopy(std::vector<AddressBookPerson> spare) {
  copying_ = false;
  spare_ = std::move(spare);
}

namespace {

// Picks out of an export the text the reader needs, line by line as it is
// read: the first `maxPeople` cards, and their pictures while they are small
// and within kPhotoBudget together. A picture too many, or too large, is left
// out with its continuation lines, which a phone's export holds most of: the
// names and numbers of thousands of people fit in a few megabytes. A line
// longer than any name or picture is left out as well, so memory stays
// bounded whatever the file holds.
class CardLines {
 public:
  CardLines(const std::string& path, size_t maxPeople) : path_(path), maxPeople_(maxPeople) {}

  // False once nothing more is wanted.
  bool add(std::string_view bytes) {
    size_t i = 0;
    while (i < bytes.size() && !done_) {
      if (afterCR_) {
        afterCR_ = false;
        if (bytes[i] == '\n') {
          ++i;
          continue;
        }
      }
      const size_t end = bytes.find_first_of("\r\n", i);
      const std::string_view part = bytes.substr(i, end == std::string_view::npos ? std::string_view::npos : end - i);
      if (end == std::string_view::npos) {
        // The line goes on in the next block.
        if (line_.size() + part.size() <= LinuxAddressBook::kMaxLineBytes) {
          line_.append(part);
        } else {
          lineTooLong_ = true;
        }
        break;
      }
      afterCR_ = bytes[end] == '\r';
      if (line_.empty() && !lineTooLong_) {
        endLine(part, part.size() > LinuxAddressBook::kMaxLineBytes);
      } else {
        if (line_.size() + part.size() <= LinuxAddressBook::kMaxLineBytes) {
          line_.append(part);
        } else {
          lineTooLong_ = true;
        }
        const std::string line = std::move(line_);
        line_.clear();
        endLine(line, std::exchange(lineTooLong_, false));
      }
      i = end + 1;
    }
    return !done_;
  }

  std::string finish() {
    if (!done_ && (!line_.empty() || lineTooLong_)) endLine(line_, lineTooLong_);
    if (state_ == State::kPhoto) finishPhoto();
    if (droppedPhotos_ > 0) KIT_LOG(kInfo) << path_ << ": left out " << droppedPhotos_ << " pictures of people";
    if (droppedLines_ > 0) KIT_LOG(kWarning) << path_ << ": left out " << droppedLines_ << " overlong lines";
    return std::move(kept_);
  }

 private:
  enum class State { kNormal, kPhoto, kSkipping };

  // "group.NAME;PARAM:value" -> "NAME", upper case.
  static std::string propertyName(std::string_view line) {
    std::string_view name = line.substr(0, line.find_first_of(";:"));
    if (const size_t dot = name.rfind('.'); dot != std::string_view::npos) name.remove_prefix(dot + 1);
    std::string upper(name);
    for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return upper;
  }
  static bool isCardStart(std::string_view line) {
    const size_t colon = line.find(':');
    if (colon == std::string_view::npos || propertyName(line) != "BEGIN") return false;
    std::string value(line.substr(colon + 1));
    for (char& c : value) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return value == "VCARD";
  }

  // `line` without its end; `tooLong`: only its start was kept.
  void endLine(std::string_view line, bool tooLong) {
    const bool folded = !line.empty() && (line[0] == ' ' || line[0] == '\t');
    // A picture's value goes on in folded lines, or (version 2.1) in lines without a ':'.
    const bool morePicture = folded || (!line.empty() && line.find(':') == std::string_view::npos);
    if (state_ == State::kSkipping) {
      if (skippingPicture_ ? morePicture : folded) return;
      state_ = State::kNormal;
    }
    if (state_ == State::kPhoto) {
      if (morePicture) {
        photo_ += '\n';
        photo_ += line;
        if (tooLong || photo_.size() > LinuxAddressBook::kMaxPhotoBytes) skip(/*picture=*/true);
        return;
      }
      finishPhoto();
    }
    if (tooLong) {
      ++droppedLines_;
      skip(/*picture=*/!folded && propertyName(line) == "PHOTO");
      return;
    }
    if (!line.empty() && !folded) {
      if (propertyName(line) == "PHOTO") {
        state_ = State::kPhoto;
        photo_ = line;
        return;
      }
      if (isCardStart(line) && ++people_ > maxPeople_) {
        KIT_LOG(kWarning) << path_ << ": only the first " << maxPeople_ << " people are read";
        done_ = true;
        return;
      }
    }
    if (kept_.size() - photoBytes_ + line.size() > LinuxAddressBook::kMaxTextBytes) {
      KIT_LOG(kWarning) << path_ << ": only the first " << (LinuxAddressBook::kMaxTextBytes >> 20)
                        << " MB of text are read";
      done_ = true;
      return;
    }
    keep(line);
  }

  void skip(bool picture) {
    if (state_ == State::kPhoto) ++droppedPhotos_;
    photo_.clear();
    photo_.shrink_to_fit();
    state_ = State::kSkipping;
    skippingPicture_ = picture;
  }

  void finishPhoto() {
    state_ = State::kNormal;
    if (photoBytes_ + photo_.size() <= LinuxAddressBook::kPhotoBudget) {
      photoBytes_ += photo_.size();
      keep(photo_);
    } else {
      ++droppedPhotos_;
    }
    photo_.clear();
  }

  void keep(std::string_view line) {
    kept_.append(line);
    kept_ += '\n';
  }

  const std::string& path_;
  const size_t maxPeople_;
  std::string kept_;
  std::string line_;
  bool lineTooLong_ = false;
  bool afterCR_ = false;
  bool done_ = false;
  State state_ = State::kNormal;
  bool skippingPicture_ = false;
  std::string photo_;
  size_t photoBytes_ = 0;
  size_t people_ = 0;
  size_t droppedPhotos_ = 0;
  size_t droppedLines_ = 0;
};

}  // namespace

std::vector<AddressBookPerson> LinuxAddressBook::readPeople(const std::string& path, size_t maxPeople) {
  auto refuse = [&](const std::string& why) {
    KIT_LOG(kWarning) << "cannot read the contacts file " << path << ": " << why;
    return std::vector<AddressBookPerson>{};
  };
  // Checked before opening: opening a pipe for reading would wait for a writer.
  if (!isRegularFile(path)) return refuse(fileExists(path) ? "not a regular file" : std::strerror(errno));
  const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) return refuse(std::strerror(errno));
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    return refuse("not a regular file");  // replaced between the check and the open
  }
  CardLines lines(path, maxPeople);
  std::vector<char> buffer(64 * 1024);
  std::string problem;
  size_t total = 0;
  for (;;) {
    if (WorkerQueue::isCancelled()) {
      ::close(fd);
      return {};  // The app is ending: nobody waits for these people.
    }
    if (total >= kMaxFileBytes) {
      KIT_LOG(kWarning) << path << ": only the first " << (kMaxFileBytes >> 20) << " MB of the file are read";
      break;
    }
    const ssize_t n = ::read(fd, buffer.data(), std::min(buffer.size(), kMaxFileBytes - total));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) problem = std::strerror(errno);
    if (n <= 0) break;
    total += static_cast<size_t>(n);
    if (!lines.add(std::string_view(buffer.data(), static_cast<size_t>(n)))) break;
  }
  ::close(fd);
  if (!problem.empty()) return refuse(problem);
  std::vector<std::string> problems;
  std::vector<AddressBookPerson> people = VCardReader::read(lines.finish(), &problems);
  for (const std::string& p : problems) KIT_LOG(kWarning) << path << ": skipped " << p;
  return people;
}

}  // namespace kit
