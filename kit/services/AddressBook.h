#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "kit/gui/Image.h"

namespace kit {

// One person of the address book: the parts of the name, the phone numbers
// in the order the book keeps them (as stored, formatting included), and the
// person's picture when there is one (encoded PNG or JPEG bytes).
struct AddressBookPerson {
  std::string familyName;
  std::string middleName;
  std::string givenName;
  std::vector<std::string> phoneNumbers;
  std::vector<uint8_t> imageData;

  bool hasImage() const { return !imageData.empty(); }
  // The decoded picture; a null image when there is none or it cannot be read.
  Image image() const;
};

// The phone's address book, one per AppContext. Access is asked once per use
// and answered asynchronously on the main loop; the people are read only
// after access was granted. app/ installs the real one (kit/linux: a vCard
// file), tests a fake; when nothing was installed the book is empty and
// access is granted. Main thread only.
//
//   kit::AddressBook::current().requestAccess(weakFactory_.bind(&X::didAnswerAccess));
//   ... std::vector<kit::AddressBookPerson> people = kit::AddressBook::current().copyAllPeople();
class AddressBook {
 public:
  virtual ~AddressBook() = default;

  static AddressBook& current();
  // Makes `book` the current context's. Install before anything asks for it;
  // an existing one is kept and `book` dropped.
  static AddressBook& install(std::unique_ptr<AddressBook> book);

  // `done` hears the answer on the main loop, never before this returns.
  virtual void requestAccess(std::function<void(bool granted)> done) = 0;
  // Everybody in the book, in the book's own order; empty without access.
  virtual std::vector<AddressBookPerson> copyAllPeople() = 0;
};

}  // namespace kit
