#pragma once

#include <vector>

#include "kit/services/AddressBook.h"

namespace kit::testing {

// The address book of tests: access is granted unless the test refuses it,
// and the people are the ones the test gives. Answers arrive on the main
// loop, as on the phone.
//
//   auto& book = kit::testing::FakeAddressBook::install();
//   book.setPeople({{.familyName = "王", .givenName = "五", .phoneNumbers = {"138-0013-8000"}}});
class FakeAddressBook final : public AddressBook {
 public:
  static FakeAddressBook& install();

  void requestAccess(std::function<void(bool granted)> done) override;
  std::vector<AddressBookPerson> copyAllPeople() override;

  void setAccessGranted(bool granted) { granted_ = granted; }
  bool accessGranted() const { return granted_; }
  void setPeople(std::vector<AddressBookPerson> people) { people_ = std::move(people); }
  int accessRequests() const { return accessRequests_; }

 private:
  bool granted_ = true;
  int accessRequests_ = 0;
  std::vector<AddressBookPerson> people_;
};

}  // namespace kit::testing
