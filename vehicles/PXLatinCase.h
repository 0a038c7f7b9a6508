#pragma once

#include <algorithm>
#include <string>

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
