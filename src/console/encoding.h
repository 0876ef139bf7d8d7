// Conversions between the program's Shift_JIS texts (CP932) and the host's UTF-8.
#pragma once

#include <string>
#include <string_view>

namespace velk {

// UTF-8 to CP932; a character with no CP932 form (or a byte that is no UTF-8) becomes "?".
std::string Cp932FromUtf8(std::string_view utf8);

// CP932 to UTF-8; a byte or pair with no CP932 decoding becomes U+FFFD. A lead byte with
// nothing after it is taken alone.
std::string Utf8FromCp932(std::string_view cp932);

// Decodes one character of the text screen: a single byte, or a lead byte and its trail.
std::string Utf8FromCp932Character(unsigned char first, int second = -1);

// The program's own texts are written in UTF-8 in the source and held as Shift_JIS.
#define SJIS(text)                                                        \
  ([]() -> const std::string& {                                           \
    static const std::string converted = ::velk::Cp932FromUtf8(text);    \
    return converted;                                                     \
  }())

}  // namespace velk
