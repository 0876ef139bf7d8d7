// --make as both entries run it, the native program's and the page's: the request taken
// from the command line, then the maker on the display the entry picked.
#pragma once

#include <optional>

#include "app/command_line.h"
#include "console/machine/display.h"
#include "tools/make_character.h"

namespace velk {

// What --make asks for, from its options: the character's file name as the runner takes a
// word, the texts converted to CP932 and checked, the portrait read. Nothing when a value
// is refused: the refusal is written to standard error, and the entry ends with 2.
std::optional<tools::MakerRequest> MakerRequestOf(const CommandLine& line);

// Runs the maker for the request on the display: on the screen, or at once when the
// command line gave everything. Gives the exit status.
int RunMakerRequest(Display& display, const CommandLine& line, const tools::MakerRequest& request);

}  // namespace velk
