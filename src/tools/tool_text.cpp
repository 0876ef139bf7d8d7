#include "tools/tool_text.h"

#include <algorithm>
#include <cstdio>

#include "console/encoding.h"
#include "console/number_form.h"

namespace velk::tools {

namespace {

// Writes the control characters of a UTF-8 text (C0, DEL and C1) as \xHH.
std::string EscapeControls(const std::string& utf8, size_t longest, bool& cut) {
  std::string out;
  size_t characters = 0;
  cut = false;
  for (size_t i = 0; i < utf8.size();) {
    if (longest != 0 && characters == longest) {
      cut = true;
      break;
    }
    const unsigned char byte = static_cast<unsigned char>(utf8[i]);
    // The decoder gives whole sequences; a stray byte would be taken alone.
    const size_t length = std::min(std::max<size_t>(Utf8SequenceLength(byte), 1), utf8.size() - i);
    if (byte < 0x20 || byte == 0x7F) {
      char escaped[8];
      std::snprintf(escaped, sizeof escaped, "\\x%02X", byte);
      out += escaped;
    } else if (byte == 0xC2 && length == 2 && static_cast<unsigned char>(utf8[i + 1]) < 0xA0) {
      char escaped[12];
      std::snprintf(escaped, sizeof escaped, "\\u%04X", static_cast<unsigned char>(utf8[i + 1]));
      out += escaped;
    } else {
      out.append(utf8, i, length);
    }
    i += length;
    ++characters;
  }
  return out;
}

}  // namespace

std::string Quote(std::string_view cp932, size_t longest) {
  bool cut;
  std::string shown = EscapeControls(Utf8FromCp932(cp932), longest, cut);
  return "'" + shown + (cut ? "...'" : "'");
}

std::string Printable(std::string_view cp932) {
  bool cut;
  return EscapeControls(Utf8FromCp932(cp932), 0, cut);
}

std::string NumberText(float value) {
  std::string form = NumberForm(value);
  if (!form.empty() && form.back() == ' ') form.pop_back();
  if (!form.empty() && form.front() == ' ') form.erase(form.begin());
  return form;
}

}  // namespace velk::tools
