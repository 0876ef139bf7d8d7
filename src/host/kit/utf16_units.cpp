/*
 * Joins UTF-16 code units into code points and encodes each as one to four UTF-8 bytes; a high
 * surrogate is held between calls until the next unit.
 */
#include "host/kit/utf16_units.h"

namespace velk {

void AppendUtf8(uint32_t code, std::string& out) {
  if (code < 0x80) {
    out += static_cast<char>(code);
  } else if (code < 0x800) {
    out += static_cast<char>(0xC0 | (code >> 6));
    out += static_cast<char>(0x80 | (code & 0x3F));
  } else if (code < 0x10000) {
    out += static_cast<char>(0xE0 | (code >> 12));
    out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (code & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (code >> 18));
    out += static_cast<char>(0x80 | ((code >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (code & 0x3F));
  }
}

std::string Utf16Units::Take(uint16_t unit) {
  std::string utf8;
  if (unit >= 0xD800 && unit <= 0xDBFF) {
    high_ = unit;
    return utf8;
  }
  if (unit >= 0xDC00 && unit <= 0xDFFF) {
    if (high_ != 0) {
      // D83D then DE00: 0x3D << 10 is 0xF400, plus 0x10000 and 0x200 gives U+1F600.
      AppendUtf8(0x10000 + ((static_cast<uint32_t>(high_) - 0xD800) << 10) + (unit - 0xDC00u),
                 utf8);
    }
    high_ = 0;
    return utf8;
  }
  // An ordinary unit drops a held half, so that it cannot pair with a later one.
  high_ = 0;
  AppendUtf8(unit, utf8);
  return utf8;
}

}  // namespace velk
