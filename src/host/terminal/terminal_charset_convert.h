// The conversion between UTF-8 and a terminal's set, as the host's libraries do it.
#pragma once

#include <string>
#include <string_view>

#include "host/terminal/terminal_charset.h"

namespace velk::terminal {

// Converts all of `in` to the terminal's set (toTerminal) or from it to UTF-8; false when
// any of it does not convert.
bool Convert(Charset charset, bool toTerminal, std::string_view in, std::string& out);

}  // namespace velk::terminal
