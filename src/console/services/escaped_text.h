// Text from outside the program (file names, option values, a record's lines,
// texts decoded from Shift_JIS) as it is written to a terminal, to standard
// error or to a tool's report: nothing in it may act on the terminal.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace velk {

// The most characters a message quotes of a text it did not write itself.
constexpr size_t kQuotedCharacters = 60;

// The text with its control characters written out: C0 and DEL as \xHH, C1
// (U+0080 to U+009F) as \uHHHH, and each byte that is no part of a well-formed
// UTF-8 character as \xHH. Every other character, Japanese and blanks among
// them, is kept as it is. At most `longest` characters are kept (0: all);
// `cut`, when given, tells whether more followed. Escaping an escaped text
// changes nothing.
std::string EscapeControls(std::string_view text, size_t longest = 0, bool* cut = nullptr);

// The text escaped and between single quotes, at most `longest` characters (0: all), then
// "..." when more followed.
std::string QuotedText(std::string_view text, size_t longest = kQuotedCharacters);

}  // namespace velk
