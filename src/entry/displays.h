// The display a run or the character maker plays on: the one --display names, or for
// "auto" the one this host offers. One file for each kind of host picks it
// (posix_displays.cpp, win32_displays.cpp); each says why it cannot, on standard error.
#pragma once

#include <memory>

#include "app/command_line.h"
#include "console/machine/display.h"

namespace velk {

// Nothing when the display cannot be opened (the reason is said).
std::unique_ptr<Display> PickDisplay(const CommandLine& line);

}  // namespace velk
