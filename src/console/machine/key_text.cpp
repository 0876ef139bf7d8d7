#include "console/machine/key_text.h"

#include <cstdio>

#include "console/services/encoding.h"

namespace velk {
namespace {

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// The escape of a key that types no character, or nothing.
const char* EscapeOf(unsigned char byte) {
  switch (byte) {
    case 0x0D:
      return "\\r";
    case 0x1B:
      return "\\e";
    case 0x08:
      return "\\b";
    case 0x09:
      return "\\t";
    case '\\':
      return "\\\\";
    default:
      return nullptr;
  }
}

// The UTF-8 form of one Shift_JIS character when it converts back to the same bytes (a
// byte or pair with no decoding, or one of CP932's duplicate codes, does not); else empty.
std::string ExactUtf8(std::string_view character) {
  const std::string utf8 = character.size() == 2
                               ? Utf8FromCp932Character(static_cast<unsigned char>(character[0]),
                                                        static_cast<unsigned char>(character[1]))
                               : Utf8FromCp932Character(static_cast<unsigned char>(character[0]));
  return Cp932FromUtf8(utf8) == character ? utf8 : std::string();
}

}  // namespace

std::optional<std::string> KeysFromText(std::string_view text) {
  std::string keys;
  std::string plain;  // UTF-8 text waiting for conversion
  auto flush = [&] {
    keys += Cp932FromUtf8(plain);
    plain.clear();
  };
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '\\') {
      plain.push_back(text[i]);
      continue;
    }
    if (i + 1 >= text.size()) return std::nullopt;
    flush();
    switch (text[++i]) {
      case 'r':
      case 'n':
        keys.push_back('\r');
        break;
      case 'e':
        keys.push_back('\x1B');
        break;
      case 'b':
        keys.push_back('\x08');
        break;
      case 't':
        keys.push_back('\t');
        break;
      case '\\':
        keys.push_back('\\');
        break;
      case 'x': {
        int high = i + 1 < text.size() ? HexDigit(text[i + 1]) : -1;
        int low = i + 2 < text.size() ? HexDigit(text[i + 2]) : -1;
        if (high < 0 || low < 0) return std::nullopt;
        keys.push_back(static_cast<char>(high * 16 + low));
        i += 2;
        break;
      }
      default:
        return std::nullopt;
    }
  }
  flush();
  return keys;
}

std::string TextOfKeys(std::string_view keys) {
  std::string text;
  for (size_t i = 0; i < keys.size(); ++i) {
    const unsigned char byte = static_cast<unsigned char>(keys[i]);
    if (const char* escape = EscapeOf(byte)) {
      text += escape;
      continue;
    }
    if (byte > 0x20 && byte < 0x7F) {
      text.push_back(static_cast<char>(byte));
      continue;
    }
    if (byte > 0x7F) {
      // A lead byte and the byte after it as one character, else the byte alone.
      const size_t length = IsLeadByte(byte) && i + 1 < keys.size() ? 2 : 1;
      const std::string utf8 = ExactUtf8(keys.substr(i, length));
      if (!utf8.empty()) {
        text += utf8;
        i += length - 1;
        continue;
      }
    }
    char hex[5];
    std::snprintf(hex, sizeof hex, "\\x%02X", byte);
    text += hex;
  }
  return text;
}

}  // namespace velk
