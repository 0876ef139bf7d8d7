// F12 in a window: the composed screen as a PNG in the current directory.
#pragma once

#include <string>

namespace velk {

struct Console;

// Saves the screen under a name of the time of day that no file there has yet; what the
// title bar says of it (" - screenshot saved: NAME").
std::string SaveScreenshot(const Console& shown);

}  // namespace velk
