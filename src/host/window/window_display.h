// The window display: the screen in an SDL2 window.
#pragma once

#include <memory>

#include "console/display.h"

namespace velk {

// The window display; nothing when no graphical display can be opened.
std::unique_ptr<Display> MakeWindowDisplay(const DisplayOptions& options);

}  // namespace velk
