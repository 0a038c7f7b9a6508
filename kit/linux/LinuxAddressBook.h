#pragma once

#include <optional>
#include <string>
#include <vector>

#include "kit/base/WeakPtr.h"
#include "kit/services/AddressBook.h"

namespace kit {

// The address book on Linux: the people of a vCard file chosen at start
// (`--contacts FILE`). The file is read on the worker queue when access is
// first asked for, and the answer waits for it, so a large file never holds
// up the main loop; a pipe or device given as the file, or one over the
// contacts cap, is refused at once. Without a file the book is empty; access
// is always granted. A file that cannot be read, and cards in it that cannot,
// are logged and leave the book without them. Main thread only.
class LinuxAddressBook final : public AddressBook {
 public:
  // An empty path: no file.
  explicit LinuxAddressBook(std::string path);
  ~LinuxAddressBook() override;

  void requestAccess(std::function<void(bool granted)> done) override;
  std::vector<AddressBookPerson> copyAllPeople() override;

 private:
  static std::vector<AddressBookPerson> readPeople(const std::string& path);
  void didReadPeople(std::vector<AddressBookPerson> people);

  std::string path_;
  std::optional<std::vector<AddressBookPerson>> people_;
  bool reading_ = false;
  std::vector<std::function<void(bool)>> waiting_;  // access answers held until the file is read
  WeakPtrFactory<LinuxAddressBook> weakFactory_{this};  // Last member.
};

}  // namespace kit
