// The time of day, from the host's local time or the fixed --clock.
#pragma once

#include <optional>
#include <string_view>

#include "console/machine/console.h"

namespace velk {

TimeOfDay ReadTimeOfDay();

// Seconds since midnight in single precision, hundredths included.
float TimeValue(const TimeOfDay& time);

// Reads "HH:MM:SS.hh" or "HH:MM:SS" (hundredths 00); nothing when the text is neither.
std::optional<TimeOfDay> ParseClock(std::string_view text);

}  // namespace velk
