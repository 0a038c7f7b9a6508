#include "vehicles/PXDriveLicenseNumberInput.h"

#include <algorithm>

#include "kit/gui/TextInput.h"
#include "vehicles/PXLatinCase.h"

PXDriveLicenseNumberInput::Decision PXDriveLicenseNumberInput::archiveInsertion(const std::string& text,
                                                                                const std::string& replacement) {
  if (!replacement.empty() && kit::utf16Length(text) >= kArchiveLimit) return {};
  if (replacement == " ") return {};
  return {true, std::nullopt};
}

PXDriveLicenseNumberInput::Decision PXDriveLicenseNumberInput::numberInsertion(const std::string& text,
                                                                               kit::TextRange range,
                                                                               const std::string& replacement) {
  if (!replacement.empty() && kit::utf16Length(text) >= kNumberLimit) return {};
  if (PXHasLowerCaseLatin(replacement)) {
    return {false, PXReplacingUpperCasedLatin(text, range, replacement)};
  }
  if (replacement == " ") return {};
  return {true, std::nullopt};
}

std::string PXDriveLicenseNumberInput::groupedText(const std::string& text, int64_t& lastLength) {
  const auto length = static_cast<int64_t>(kit::utf16Length(text));
  const bool grew = length > lastLength;
  lastLength = length;
  if (grew && (length == 6 || length == 11 || length == 16)) return text + " ";
  return text;
}

std::string PXDriveLicenseNumberInput::withoutBlanks(const std::string& text) {
  std::string out;
  for (char c : text) {
    if (c != ' ') out.push_back(c);
  }
  return out;
}

bool PXDriveLicenseNumberInput::shouldChangeCharacters(kit::TextField& field, bool isArchive, kit::TextRange range,
                                                       const std::string& replacement) {
  const Decision decision =
      isArchive ? archiveInsertion(field.text(), replacement) : numberInsertion(field.text(), range, replacement);
  // Setting the text is not a user edit: the grouping does not see it.
  if (decision.replacedText) field.setText(*decision.replacedText);
  return decision.accept;
}

kit::ObserverToken PXDriveLicenseNumberInput::observeGrouping(kit::TextField& field, int64_t& lastLength) {
  // Safe: the caller keeps the field and the length for as long as the token.
  return kit::NotificationCenter::defaultCenter().addObserver(
      kit::TextField::kTextDidChangeNotification, [&field, &lastLength](const kit::Notification&) {
        const std::string grouped = groupedText(field.text(), lastLength);
        if (grouped != field.text()) field.setText(grouped);
      });
}

void PXDriveLicenseNumberInput::fitWholeNumber(kit::TextField& field) {
  field.setAdjustsFontSizeToFitWidth(true);
  field.setMinimumFontSize(kSmallestFontSize);
}
