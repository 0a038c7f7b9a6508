#include "kit/linux/LinuxAddressBook.h"

#include "kit/base/Files.h"
#include "kit/base/Log.h"
#include "kit/base/MainQueue.h"
#include "kit/base/WorkerQueue.h"
#include "kit/services/VCardReader.h"

namespace kit {

LinuxAddressBook::LinuxAddressBook(std::string path) : path_(std::move(path)) {}
LinuxAddressBook::~LinuxAddressBook() = default;

void LinuxAddressBook::requestAccess(std::function<void(bool granted)> done) {
  if (people_ || path_.empty()) {
    MainQueue::post([done = std::move(done)] { done(true); });
    return;
  }
  waiting_.push_back(std::move(done));
  if (reading_) return;
  reading_ = true;
  WorkerQueue::post([path = path_, reply = bindToMainQueue(weakFactory_.weakPtr(), &LinuxAddressBook::didReadPeople)] {
    reply(readPeople(path));
  });
}

void LinuxAddressBook::didReadPeople(std::vector<AddressBookPerson> people) {
  reading_ = false;
  if (!people_) people_ = std::move(people);
  std::vector<std::function<void(bool)>> waiting = std::move(waiting_);
  waiting_.clear();
  for (std::function<void(bool)>& done : waiting) done(true);
}

std::vector<AddressBookPerson> LinuxAddressBook::copyAllPeople() {
  // Asked without access first: read here, as there is no answer to wait for.
  if (!people_) people_ = path_.empty() ? std::vector<AddressBookPerson>{} : readPeople(path_);
  return *people_;
}

std::vector<AddressBookPerson> LinuxAddressBook::readPeople(const std::string& path) {
  std::vector<AddressBookPerson> people;
  if (std::optional<std::string> text = readOutsideFile(path, kContactsFileCap)) {
    std::vector<std::string> problems;
    people = VCardReader::read(*text, &problems);
    for (const std::string& problem : problems) KIT_LOG(kWarning) << path << ": skipped " << problem;
  } else {
    KIT_LOG(kWarning) << "cannot read the contacts file " << path;
  }
  return people;
}

}  // namespace kit
