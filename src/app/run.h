// One whole run: the console set up on a display, the start-up and the scenario, and the
// one place where fatal errors are shown and every run ends.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "console/machine/console.h"
#include "console/machine/display.h"

namespace velk {

// Runs the game with the command tail (Shift_JIS) and gives the exit status.
int RunGame(Display& display, const RunSettings& settings, const std::string& tail);

// Runs the character maker (a tool, given as `make`) on the console set up as for a game:
// the game's random generator is seeded with `seed` (its 24 bits), or from the clock, and
// handed to the maker. A fatal error (a file that cannot be written) is shown as the game
// shows it; with `waitOnError` false (nothing is asked on the screen) it goes to standard
// error alone, without waiting for a key. Gives the exit status.
using MakerBody = std::function<void(const std::function<float()>& random)>;
int RunMaker(Display& display, const RunSettings& settings, std::optional<uint32_t> seed,
             bool waitOnError, const MakerBody& make);

}  // namespace velk
