#include "kit/services/testing/FakeAddressBook.h"

#include "kit/base/MainQueue.h"

namespace kit::testing {

FakeAddressBook& FakeAddressBook::install() {
  return static_cast<FakeAddressBook&>(AddressBook::install(std::make_unique<FakeAddressBook>()));
}

void FakeAddressBook::requestAccess(std::function<void(bool granted)> done) {
  ++accessRequests_;
  MainQueue::post([done = std::move(done), granted = granted_] { done(granted); });
}

std::vector<AddressBookPerson> FakeAddressBook::copyAllPeople() {
  if (!granted_) return {};
  return people_;
}

}  // namespace kit::testing
