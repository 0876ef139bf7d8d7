#include "console/services/escaped_text.h"

#include <cstdio>

#include "console/services/encoding.h"

namespace velk {
namespace {

// The length of the well-formed UTF-8 character at the start of the text, or 0
// when none starts there (a stray or overlong byte, a surrogate, a sequence cut
// short).
size_t WellFormedLength(std::string_view text) {
  const auto byte = [&](size_t i) { return static_cast<unsigned char>(text[i]); };
  const size_t length = Utf8SequenceLength(byte(0));
  if (length == 0 || length > text.size()) return 0;
  // The second byte's range rules out overlong forms, surrogates and code
  // points past U+10FFFF.
  unsigned char low = 0x80;
  unsigned char high = 0xBF;
  if (byte(0) == 0xE0) low = 0xA0;
  if (byte(0) == 0xED) high = 0x9F;
  if (byte(0) == 0xF0) low = 0x90;
  if (byte(0) == 0xF4) high = 0x8F;
  if (length > 1 && (byte(1) < low || byte(1) > high)) return 0;
  for (size_t i = 2; i < length; ++i) {
    if ((byte(i) & 0xC0) != 0x80) return 0;
  }
  return length;
}

void AppendCode(std::string &out, const char *form, unsigned code) {
  char escaped[12];
  std::snprintf(escaped, sizeof escaped, form, code);
  out += escaped;
}

}  // namespace

std::string EscapeControls(std::string_view text, size_t longest, bool* cut) {
  std::string out;
  size_t characters = 0;
  size_t i = 0;
  while (i < text.size() && (longest == 0 || characters < longest)) {
    const unsigned char byte = static_cast<unsigned char>(text[i]);
    const size_t length = WellFormedLength(text.substr(i));
    if (length == 0 || byte < 0x20 || byte == 0x7F) {
      AppendCode(out, "\\x%02X", byte);
      i += 1;
    } else if (byte == 0xC2 && static_cast<unsigned char>(text[i + 1]) < 0xA0) {
      AppendCode(out, "\\u%04X", static_cast<unsigned char>(text[i + 1]));
      i += 2;
    } else {
      out.append(text.substr(i, length));
      i += length;
    }
    ++characters;
  }
  if (cut != nullptr) *cut = i < text.size();
  return out;
}

std::string QuotedText(std::string_view text, size_t longest) {
  bool cut = false;
  std::string shown = EscapeControls(text, longest, &cut);
  return "'" + shown + (cut ? "...'" : "'");
}

}  // namespace velk
