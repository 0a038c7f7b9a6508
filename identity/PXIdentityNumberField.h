#pragma once

#include <cstdint>
#include <string>

#include "kit/gui/TextField.h"

// The typing rules of an identity-card number field: the return key closes the
// keyboard, lower-case letters arrive upper-cased, a blank is added after the
// 6th, 10th and 14th character as they are typed (so 18 characters read
// "dddddd dddd dddd dddX"), and at 21 characters only deletions go through.
// Pasted text is taken as it is; a wrong number is refused when it is checked.
// Shared by every screen that asks for such a number. Main thread only.
class PXIdentityNumberField {
 public:
  static constexpr size_t kMaxLength = 21;

  // Installs the rules on `field`, which must outlive this object's use of it
  // (the screens keep both in one view tree).
  void attach(kit::TextField& field);

  // The typed number without its blanks, as the server wants it.
  static std::string numberWithoutBlanks(const std::string& text);

  int64_t lastNumberLength() const { return lastNumberLength_; }

 private:
  bool shouldChange(kit::TextField& field, kit::TextRange range, const std::string& replacement);
  void textDidChange(kit::TextField& field);

  int64_t lastNumberLength_ = 0;
};
