// What the tools share: writing Shift_JIS texts and game numbers into UTF-8 messages.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "console/services/escaped_text.h"

namespace velk::tools {

// A Shift_JIS text as UTF-8 between single quotes, its control characters escaped as the
// console escapes them (console/services/escaped_text.h). At most `longest` characters are shown
// (0: all), then "...".
std::string Quote(std::string_view cp932, size_t longest = kQuotedCharacters);

// The most bytes of a text that Quote with its 60 characters looks at: a character takes
// one or two bytes, so these give the 60 and tell whether more follow.
constexpr size_t kQuotedBytes = 256;

// A Shift_JIS text as UTF-8 with its control characters escaped, not quoted.
std::string Printable(std::string_view cp932);
// A byte Printable gives as it is, in one column.
inline bool IsPrintableAscii(char byte) { return byte >= 0x20 && byte < 0x7F; }

// A report's line (UTF-8) in the bytes of the locale's character set, so that a Shift_JIS or
// EUC-JP terminal shows its Japanese. An ASCII locale (C, POSIX) cannot show the quests'
// texts at all and gets the UTF-8 as it is, as does a UTF-8 one.
class ReportCharset {
 public:
  ReportCharset();
  std::string operator()(std::string utf8) const;

 private:
  bool convert_;
};

// The columns a message (UTF-8) takes on a terminal: two for a character of the scripts
// written in three or four bytes (Japanese), one for any other.
size_t MessageColumns(std::string_view utf8);

// A game number in the number form, without the sign place's blank and the trailing one.
std::string NumberText(float value);

}  // namespace velk::tools
