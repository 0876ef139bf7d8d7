// What the tools share: writing Shift_JIS texts and game numbers into UTF-8 messages.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace velk::tools {

// A Shift_JIS text as UTF-8 between single quotes. Control bytes are written as \xHH, so
// that nothing in a quoted text can act on the terminal. At most `longest` characters
// are shown (0: all), then "...".
std::string Quote(std::string_view cp932, size_t longest = 60);

// The most bytes of a text that Quote with its 60 characters looks at: a character takes
// one or two bytes, so these give the 60 and tell whether more follow.
constexpr size_t kQuotedBytes = 256;

// A Shift_JIS text as UTF-8 with its control bytes written as \xHH, not quoted.
std::string Printable(std::string_view cp932);

// A game number in the number form, without the sign place's blank and the trailing one.
std::string NumberText(float value);

}  // namespace velk::tools
