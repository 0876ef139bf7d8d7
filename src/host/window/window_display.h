// The window display: the screen in an SDL2 window.
#pragma once

#include <memory>
#include <string>

#include "console/machine/display.h"

namespace velk {

// The window display; nothing when no graphical display can be opened, and then *why
// (when given) holds SDL's reason.
std::unique_ptr<Display> MakeWindowDisplay(const DisplayOptions& options,
                                           std::string* why = nullptr);

}  // namespace velk
