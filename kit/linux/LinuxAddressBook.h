#pragma once

#include <optional>
#include <string>
#include <vector>

#include "kit/services/AddressBook.h"

namespace kit {

// The address book on Linux: the people of a vCard file chosen at start
// (`--contacts FILE`), read once on first use. Without a file the book is
// empty; access is always granted. A file that cannot be read, and cards in
// it that cannot, are logged and leave the book without them.
class LinuxAddressBook final : public AddressBook {
 public:
  // An empty path: no file.
  explicit LinuxAddressBook(std::string path);

  void requestAccess(std::function<void(bool granted)> done) override;
  std::vector<AddressBookPerson> copyAllPeople() override;

 private:
  std::string path_;
  std::optional<std::vector<AddressBookPerson>> people_;
};

}  // namespace kit
