// What the entry asks of the platform when it picks a display: its window, and which of the
// window and the terminal --display=auto takes.
#pragma once

#include <memory>
#include <string>

#include "console/machine/display.h"

namespace velk {

// The platform's window; nothing when none can be opened, and then *why (when given) holds
// the reason, perhaps empty.
std::unique_ptr<Display> MakePlatformWindow(const DisplayOptions& options, std::string* why);

// --display=auto: whether the window is tried first (a desktop is there, or the program was
// not started from a console).
bool AutoTriesWindowFirst();

// --display=auto: whether the terminal may be tried: standard input and output are one.
bool TerminalThere();

}  // namespace velk
