#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include "kit/base/NotificationCenter.h"
#include "kit/gui/TextField.h"

// The input rules of the licence-number and archive-number fields, shared by
// every form that asks for a licence. Lengths count UTF-16 units, as the
// fields do. The limits look at the length before a change, so a paste into a
// shorter field goes in whole; only a single typed blank is refused.
struct PXDriveLicenseNumberInput {
  static constexpr size_t kArchiveLimit = 12;
  static constexpr size_t kNumberLimit = 21;

  // What a field does with a user's insertion.
  struct Decision {
    bool accept = false;
    // Set when the form replaces the insertion itself: the field's new text.
    std::optional<std::string> replacedText;
  };

  static Decision archiveInsertion(const std::string& text, const std::string& replacement);
  // Lower-case letters are put in upper case by the form, not the field.
  static Decision numberInsertion(const std::string& text, kit::TextRange range, const std::string& replacement);

  // After a user's change of the licence field: the text with a blank appended
  // when it grew to 6, 11 or 16 units, so typed digits fall in groups of
  // 6-4-4-4. `lastLength` is the length seen at the previous change; it becomes
  // the length before that blank. Deletions never add or remove blanks.
  static std::string groupedText(const std::string& text, int64_t& lastLength);

  // The field's answer to a user's insertion (not the return key): applies
  // the rule of the archive field or of the licence field, and puts in the
  // form's own replacement when there is one.
  static bool shouldChangeCharacters(kit::TextField& field, bool isArchive, kit::TextRange range,
                                     const std::string& replacement);
  // While the returned token lives, the user's changes of `field` are grouped
  // (see groupedText); `lastLength` must outlive the token.
  static kit::ObserverToken observeGrouping(kit::TextField& field, int64_t& lastLength);

  // The licence field draws a number too wide for it in a smaller font, down
  // to kSmallestFontSize, so that a whole grouped number is never cut.
  static constexpr double kSmallestFontSize = 11;
  static void fitWholeNumber(kit::TextField& field);

  // The number as the server and the identity check take it: without blanks.
  static std::string withoutBlanks(const std::string& text);
};
