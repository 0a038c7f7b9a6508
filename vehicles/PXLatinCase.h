#pragma once

#include <algorithm>
#include <string>

#include "kit/gui/TextInput.h"

// Plates, engine numbers and licence numbers take only Latin letters in upper
// case: the forms upper-case a typed or pasted a–z themselves and leave every
// other character as it is.
inline bool PXHasLowerCaseLatin(const std::string& text) {
  return std::any_of(text.begin(), text.end(), [](char c) { return c >= 'a' && c <= 'z'; });
}

inline std::string PXUpperCasedLatin(std::string text) {
  for (char& c : text) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return text;
}

// `text` with its UTF-16 `range` replaced by `replacement` upper-cased: what
// a form puts in its field in place of an insertion with a–z in it.
inline std::string PXReplacingUpperCasedLatin(const std::string& text, kit::TextRange range,
                                              const std::string& replacement) {
  const size_t start = kit::utf8OffsetForUtf16(text, range.location);
  const size_t end = kit::utf8OffsetForUtf16(text, range.location + range.length);
  return text.substr(0, start) + PXUpperCasedLatin(replacement) + text.substr(end);
}
