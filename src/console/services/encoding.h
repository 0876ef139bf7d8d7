// Conversions between the program's Shift_JIS texts (CP932) and the host's UTF-8.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace velk {

// Whether the byte starts a double-byte Shift_JIS character (the byte after it is its
// second half, whatever it is).
constexpr bool IsLeadByte(unsigned char byte) {
  return (byte >= 0x81 && byte <= 0x9F) || (byte >= 0xE0 && byte <= 0xFC);
}

// The length of the UTF-8 sequence that starts with this byte: 1 to 4, or 0 for a byte
// that starts none (a continuation byte, 0xC0, 0xC1, 0xF5 to 0xFF).
constexpr size_t Utf8SequenceLength(unsigned char byte) {
  if (byte < 0x80) return 1;
  if (byte >= 0xC2 && byte <= 0xDF) return 2;
  if (byte >= 0xE0 && byte <= 0xEF) return 3;
  if (byte >= 0xF0 && byte <= 0xF4) return 4;
  return 0;
}

// Whether the bytes are well-formed UTF-8 (no overlong form, no surrogate, nothing past
// U+10FFFF).
bool IsUtf8(std::string_view bytes);

// UTF-8 to CP932; a character with no CP932 form (or a byte that is no UTF-8) becomes "?".
std::string Cp932FromUtf8(std::string_view utf8);

// UTF-8 to CP932 with nothing replaced: false when any character has no CP932 form or a
// byte is no UTF-8 (what `cp932` then holds is of no use).
bool Cp932FromUtf8Exactly(std::string_view utf8, std::string& cp932);

// CP932 to UTF-8; a byte or pair with no CP932 decoding becomes U+FFFD. A lead byte with
// nothing after it is taken alone.
std::string Utf8FromCp932(std::string_view cp932);

// The character set the environment's locale (LC_ALL, LC_CTYPE, LANG) asks for, as
// nl_langinfo names it ("UTF-8", "EUC-JP", "ANSI_X3.4-1968", ...).
std::string LocaleCodeset();

// UTF-8 in the character set of the environment's locale (LC_ALL, LC_CTYPE, LANG), for
// what velk writes to standard error: a character the locale cannot show is written as the locale's nearest, or "?".
std::string LocaleFromUtf8(std::string_view utf8);

// Decodes one character of the text screen: a single byte, or a lead byte and its trail.
std::string Utf8FromCp932Character(unsigned char first, int second = -1);

// The program's own texts are written in UTF-8 in the source and held as Shift_JIS.
#define SJIS(text)                                                        \
  ([]() -> const std::string& {                                           \
    static const std::string converted = ::velk::Cp932FromUtf8(text);    \
    return converted;                                                     \
  }())

}  // namespace velk
