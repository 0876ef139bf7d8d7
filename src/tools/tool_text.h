// What the tools share: reading a named file whole, and writing Shift_JIS texts and game
// numbers into UTF-8 messages.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace velk::tools {

// Reads the file whole. The name is a host path; when it is not there as written, it is
// looked up without regard to ASCII case, as the runner does. On failure gives false and
// a short reason ("no such file", ...).
bool ReadHostFile(const std::string& path, std::string& bytes, std::string& reason);

// A Shift_JIS text as UTF-8 between single quotes. Control bytes are written as \xHH, so
// that nothing in a quoted text can act on the terminal. At most `longest` characters
// are shown (0: all), then "...".
std::string Quote(std::string_view cp932, size_t longest = 60);

// A Shift_JIS text as UTF-8 with its control bytes written as \xHH, not quoted.
std::string Printable(std::string_view cp932);

// A game number in the number form, without the sign place's blank and the trailing one.
std::string NumberText(float value);

}  // namespace velk::tools
