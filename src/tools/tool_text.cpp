/*
 * Turns Shift_JIS texts and game numbers into text for the tools' messages, and finished messages
 * into the locale's character set. Texts become UTF-8 before their controls are escaped, and
 * ReportCharset converts last, on the whole UTF-8 line.
 */
#include "tools/tool_text.h"

#include <algorithm>

#include "console/services/encoding.h"
#include "console/services/escaped_text.h"
#include "console/machine/number_form.h"

namespace velk::tools {

std::string Quote(std::string_view cp932, size_t longest) {
  return QuotedText(Utf8FromCp932(cp932), longest);
}

std::string Printable(std::string_view cp932) {
  // Most texts are printable ASCII, which both steps leave as it is.
  if (std::all_of(cp932.begin(), cp932.end(), IsPrintableAscii)) return std::string(cp932);
  return EscapeControls(Utf8FromCp932(cp932));
}

ReportCharset::ReportCharset() {
  const std::string codeset = LocaleCodeset();
  // ANSI_X3.4-1968 is the C library's name for plain ASCII.
  convert_ = codeset != "UTF-8" && codeset != "ANSI_X3.4-1968";
}

std::string ReportCharset::operator()(std::string utf8) const {
  return convert_ ? LocaleFromUtf8(utf8) : utf8;
}

size_t MessageColumns(std::string_view utf8) {
  size_t columns = 0;
  for (const char c : utf8) {
    const auto byte = static_cast<unsigned char>(c);
    if ((byte & 0xC0) == 0x80) continue;  // a continuation byte
    // "aあ" is the bytes 61 E3 81 82: 1 for 61, 2 for E3, nothing for the two continuation bytes,
    // so 3 columns.
    columns += byte >= 0xE0 ? 2 : 1;
  }
  return columns;
}

std::string NumberText(float value) {
  std::string form = NumberForm(value);
  if (!form.empty() && form.back() == ' ') form.pop_back();
  if (!form.empty() && form.front() == ' ') form.erase(form.begin());
  return form;
}

}  // namespace velk::tools
