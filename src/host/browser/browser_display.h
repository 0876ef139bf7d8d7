// The browser display: the composed screen drawn into the page's canvas, keys from the
// page's keyboard and input method events, the bell through Web Audio. Every wait of the
// run yields to the browser (asyncify) until an event comes or a timer is due.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "console/machine/display.h"

namespace velk {

// With keys, the scripted player of the headless display: the keys are typed one at a time
// when asked for, and the run ends when they run out; the screen is still drawn.
std::unique_ptr<Display> MakeBrowserDisplay(const DisplayOptions& options,
                                            const std::optional<std::string>& scriptedKeys);

}  // namespace velk
