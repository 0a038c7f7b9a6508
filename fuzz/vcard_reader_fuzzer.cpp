// vCard files given as the address book: no crash, no read outside the bytes,
// and every name and number read is valid UTF-8.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "kit/services/VCardReader.h"

namespace {

bool isUtf8(std::string_view text) {
  size_t i = 0;
  while (i < text.size()) {
    const auto c = static_cast<unsigned char>(text[i]);
    const size_t length = c < 0x80 ? 1 : (c >> 5) == 0x6 ? 2 : (c >> 4) == 0xE ? 3 : (c >> 3) == 0x1E ? 4 : 0;
    if (length == 0 || i + length > text.size()) return false;
    for (size_t k = 1; k < length; ++k) {
      if ((static_cast<unsigned char>(text[i + k]) & 0xC0) != 0x80) return false;
    }
    i += length;
  }
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  for (const kit::AddressBookPerson& person : kit::VCardReader::read(text)) {
    if (!isUtf8(person.familyName) || !isUtf8(person.middleName) || !isUtf8(person.givenName)) std::abort();
    for (const std::string& number : person.phoneNumbers) {
      if (!isUtf8(number)) std::abort();
    }
  }
  return 0;
}
