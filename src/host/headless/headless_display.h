// The headless display: the scripted player of tests, scripts and traces.
#pragma once

#include <memory>
#include <string>

#include "console/machine/display.h"

namespace velk {

// The scripted player: the keys are the bytes given, typed one at a time when asked for.
std::unique_ptr<Display> MakeHeadlessDisplay(const std::string& keys);

}  // namespace velk
