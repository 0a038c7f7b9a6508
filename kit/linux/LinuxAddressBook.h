#pragma once

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "kit/base/WeakPtr.h"
#include "kit/services/AddressBook.h"

namespace kit {

// The address book on Linux: the people of a vCard file chosen at start
// (`--contacts FILE`). The file is read on the worker queue when access is
// first asked for, and the answer waits for it, so a large file never holds
// up the main loop; a pipe or device given as the file is refused at once.
// A phone's export with pictures runs to tens of megabytes, so the file is
// read as a stream of lines and what is kept is bounded instead of the file:
// the first kMaxPeople people (unless told otherwise), their pictures while
// each is at most kMaxPhotoBytes and all at most kPhotoBudget (the rest are
// left out), no line longer than kMaxLineBytes, and kMaxTextBytes of
// everything else. What is read is bounded as well, to the first
// kMaxFileBytes, so a file with a huge tail (a sparse one reads as endless
// zeros) still gives its people at once; the read also stops when the app
// ends. The copy copyAllPeople() returns is made on the worker queue as
// well, ahead of the call. Without a file the book is empty; access is always
// granted. A file that cannot be read, and cards in it that cannot, are
// logged and leave the book without them. Main thread only.
class LinuxAddressBook final : public AddressBook {
 public:
  static constexpr size_t kMaxPeople = 50000;
  static constexpr size_t kMaxPhotoBytes = 256u << 10;
  static constexpr size_t kPhotoBudget = 4u << 20;
  static constexpr size_t kMaxLineBytes = kMaxPhotoBytes + 4096;
  static constexpr size_t kMaxTextBytes = 32u << 20;
  static constexpr size_t kMaxFileBytes = 128u << 20;

  // An empty path: no file.
  explicit LinuxAddressBook(std::string path, size_t maxPeople = kMaxPeople);
  ~LinuxAddressBook() override;

  void requestAccess(std::function<void(bool granted)> done) override;
  std::vector<AddressBookPerson> copyAllPeople() override;

 private:
  static std::vector<AddressBookPerson> readPeople(const std::string& path, size_t maxPeople);
  void didReadPeople(std::vector<AddressBookPerson> people, std::vector<AddressBookPerson> spare);
  void prepareSpare();
  void didCopy(std::vector<AddressBookPerson> spare);

  std::string path_;
  size_t maxPeople_;
  std::shared_ptr<const std::vector<AddressBookPerson>> people_;
  // A copy of people_ made on the worker queue, which the next
  // copyAllPeople() hands out: tens of thousands of people are not copied
  // on the main loop.
  std::optional<std::vector<AddressBookPerson>> spare_;
  bool reading_ = false;
  bool copying_ = false;
  std::vector<std::function<void(bool)>> waiting_;  // access answers held until the file is read
  WeakPtrFactory<LinuxAddressBook> weakFactory_{this};  // Last member.
};

}  // namespace kit
