// The window display on Windows: the screen in a window of its own, drawn with GDI.
#pragma once

#include <memory>
#include <string>

#include "console/machine/display.h"

namespace velk {

// The window display; nothing when no window can be opened, and then *why (when given)
// holds the reason.
std::unique_ptr<Display> MakeWin32WindowDisplay(const DisplayOptions& options,
                                                std::string* why = nullptr);

}  // namespace velk
