#include "kit/services/AddressBook.h"

#include <span>

#include "kit/base/AppContext.h"
#include "kit/base/MainQueue.h"

namespace kit {
namespace {

// A phone whose address book is empty.
class EmptyAddressBook final : public AddressBook {
 public:
  void requestAccess(std::function<void(bool granted)> done) override {
    MainQueue::post([done = std::move(done)] { done(true); });
  }
  std::vector<AddressBookPerson> copyAllPeople() override { return {}; }
};

}  // namespace

Image AddressBookPerson::image() const {
  if (imageData.empty()) return Image();
  return Image::decode(std::span<const uint8_t>(imageData.data(), imageData.size()));
}

AddressBook& AddressBook::current() { return AppContext::current().singleton<AddressBook, EmptyAddressBook>(); }

AddressBook& AddressBook::install(std::unique_ptr<AddressBook> book) {
  return AppContext::current().setSingleton<AddressBook>(std::move(book));
}

}  // namespace kit
