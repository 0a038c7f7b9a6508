#include "kit/linux/LinuxAddressBook.h"

#include "kit/base/Files.h"
#include "kit/base/Log.h"
#include "kit/base/MainQueue.h"
#include "kit/services/VCardReader.h"

namespace kit {

LinuxAddressBook::LinuxAddressBook(std::string path) : path_(std::move(path)) {}

void LinuxAddressBook::requestAccess(std::function<void(bool granted)> done) {
  MainQueue::post([done = std::move(done)] { done(true); });
}

std::vector<AddressBookPerson> LinuxAddressBook::copyAllPeople() {
  if (!people_) {
    people_.emplace();
    if (!path_.empty()) {
      if (std::optional<std::string> text = readFile(path_)) {
        std::vector<std::string> problems;
        *people_ = VCardReader::read(*text, &problems);
        for (const std::string& problem : problems) KIT_LOG(kWarning) << path_ << ": skipped " << problem;
      } else {
        KIT_LOG(kWarning) << "cannot read the contacts file " << path_;
      }
    }
  }
  return *people_;
}

}  // namespace kit
