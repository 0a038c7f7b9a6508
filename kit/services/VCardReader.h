#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "kit/services/AddressBook.h"

namespace kit {

// Reads the people of a vCard file (versions 2.1, 3.0 and 4.0): the name
// from N (FN when a card has no N), the TEL numbers in order, and PHOTO as
// base64 (ENCODING=BASE64 or b) or as a base64 data URI. Folded lines,
// quoted-printable values and backslash escapes are undone; text that is not
// valid UTF-8 has its bad bytes replaced. A card that cannot be read (no END,
// a line that is not a property) is skipped and described in `problems`.
// Pure: any thread.
class VCardReader {
 public:
  static std::vector<AddressBookPerson> read(std::string_view text, std::vector<std::string>* problems = nullptr);
};

}  // namespace kit
