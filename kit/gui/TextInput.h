#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace kit {

// A range of a text in UTF-16 units, as the platform counts text.
struct TextRange {
  size_t location = 0;
  size_t length = 0;
  friend bool operator==(const TextRange&, const TextRange&) = default;
};

// The byte length of the UTF-8 character that starts with `lead`.
inline size_t utf8CharacterLength(unsigned char lead) {
  return lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1;
}
size_t utf16Length(std::string_view utf8);
// The byte offset in `utf8` where `units` UTF-16 units end (clamped to the text).
size_t utf8OffsetForUtf16(std::string_view utf8, size_t units);

enum class KeyboardType { kDefault, kASCIICapable, kNumbersAndPunctuation, kNumberPad, kPhonePad, kDecimalPad,
                          kEmailAddress, kURL };
enum class ReturnKeyType { kDefault, kGo, kNext, kSearch, kSend, kDone };
enum class KeyboardAppearance { kDefault, kDark, kLight };
enum class AutocapitalizationType { kNone, kWords, kSentences, kAllCharacters };

// What the on-screen keyboard types into: the focused text field or text
// view. Every edit goes through the view's "should change" question first,
// as the platform's keyboard does.
class TextInput {
 public:
  // Typing: replaces the selection (the end of the text here) with `text`.
  virtual void insertText(std::string_view text) = 0;
  // The delete key: removes the last character (a UTF-16 pair as one).
  virtual void deleteBackward() = 0;
  // Pasting or autocorrection: replaces `range` with `text`.
  virtual void replaceRange(TextRange range, std::string_view text) = 0;
  // The return key.
  virtual void returnKey() = 0;

 protected:
  ~TextInput() = default;
};

}  // namespace kit
