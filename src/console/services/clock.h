// The time of day: the host's local time, and its forms.
#pragma once

#include <optional>
#include <string_view>

namespace velk {

// The time of day, as the clock gives it.
struct TimeOfDay {
  int hours = 0;
  int minutes = 0;
  int seconds = 0;
  int hundredths = 0;
};

// The host's local time now, to the hundredth.
TimeOfDay LocalTimeOfDay();

// Seconds since midnight in single precision, hundredths included.
float TimeValue(const TimeOfDay& time);

// Reads "HH:MM:SS.hh" or "HH:MM:SS" (hundredths 00); nothing when the text is neither.
std::optional<TimeOfDay> ParseClock(std::string_view text);

}  // namespace velk
