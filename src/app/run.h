// One whole run: the console set up on a display, the start-up and the scenario, and the
// one place where fatal errors are shown and every run ends.
#pragma once

#include <string>

#include "console/console.h"
#include "console/display.h"

namespace velk {

// Runs the game with the command tail (Shift_JIS) and gives the exit status.
int RunGame(Display& display, const RunSettings& settings, const std::string& tail);

}  // namespace velk
