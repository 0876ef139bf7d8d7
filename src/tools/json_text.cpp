/*
 * Writes a UTF-8 text as one quoted JSON string in a single pass, copying whole characters and
 * escaping or replacing the rest.
 */
#include "tools/json_text.h"

#include "console/services/encoding.h"

namespace velk::tools {

std::string JsonString(std::string_view utf8) {
  static constexpr char kHex[] = "0123456789abcdef";
  std::string out = "\"";
  for (size_t i = 0; i < utf8.size();) {
    const unsigned char byte = static_cast<unsigned char>(utf8[i]);
    if (byte == '"' || byte == '\\') {
      out += '\\';
      out += static_cast<char>(byte);
      ++i;
    } else if (byte < 0x20 || byte == 0x7F) {
      out += "\\u00";
      out += kHex[byte >> 4];
      out += kHex[byte & 0x0F];
      ++i;
    } else if (byte < 0x80) {
      out += static_cast<char>(byte);
      ++i;
    } else {
      const size_t length = Utf8SequenceLength(byte);
      bool whole = length >= 2 && i + length <= utf8.size();
      for (size_t k = 1; whole && k < length; ++k) {
        whole = (static_cast<unsigned char>(utf8[i + k]) & 0xC0) == 0x80;
      }
      if (whole) {
        out.append(utf8.substr(i, length));
        i += length;
      } else {
        // Only this byte is passed, so a quote after a broken start is still met and escaped.
        out += "\\ufffd";
        ++i;
      }
    }
  }
  return out + "\"";
}

}  // namespace velk::tools
