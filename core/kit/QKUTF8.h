#pragma once

#include <cstdint>
#include <string>
#include <string_view>

// UTF-8 helpers for the text operations, which count and cut texts in UTF-16
// units as the platform's texts do.

// True when `text` is well-formed UTF-8 (no overlong forms, surrogates or
// values above U+10FFFF).
bool QKIsValidUTF8(std::string_view text);

// The text as UTF-16 units. Ill-formed bytes become U+FFFD.
std::u16string QKUTF16FromUTF8(std::string_view text);
// UTF-16 units back to UTF-8. An unpaired surrogate becomes U+FFFD.
std::string QKUTF8FromUTF16(std::u16string_view text);

// Appends the UTF-8 form of a code point (U+FFFD for a surrogate or a value above U+10FFFF).
void QKAppendUTF8(std::string& out, char32_t codePoint);

// Decodes one code point at `text[i]` and advances `i`; U+FFFD for ill-formed
// bytes (one byte is consumed then).
char32_t QKNextCodePoint(std::string_view text, size_t& i);

// White space and line breaks as the platform's text operations know them
// (blank, tab, the line and paragraph separators, the Unicode space separators).
bool QKIsWhitespaceOrNewline(char32_t codePoint);
// `text` without leading and trailing white space and line breaks.
std::string QKTrimmed(std::string_view text);
