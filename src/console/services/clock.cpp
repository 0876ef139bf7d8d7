/*
 * Turns a time of day into single-precision seconds, and strict fixed-width text into a time of
 * day.
 */
#include "console/services/clock.h"

#include <optional>
#include <string>
#include <string_view>

namespace velk {

float TimeValue(const TimeOfDay& time) {
  float whole = static_cast<float>((time.hours * 60 + time.minutes) * 60 + time.seconds);
  // Late in the day floats lie 1/128 apart, so 23:59:59.99 gives 86399.9921875.
  float hundredths = static_cast<float>(time.hundredths) / 100.0f;
  return whole + hundredths;
}

std::optional<TimeOfDay> ParseClock(std::string_view text) {
  // Exactly HH:MM:SS.hh or HH:MM:SS (hundredths 00), each part two digits.
  if (text.size() == 8) return ParseClock(std::string(text) + ".00");
  if (text.size() != 11 || text[2] != ':' || text[5] != ':' || text[8] != '.') return std::nullopt;
  auto two = [&](size_t at) -> int {
    char a = text[at], b = text[at + 1];
    if (a < '0' || a > '9' || b < '0' || b > '9') return -1;
    return (a - '0') * 10 + (b - '0');
  };
  // A part that is not two digits comes out as -1, which the tests below refuse; hundredths need
  // no upper test, since two digits reach at most 99.
  TimeOfDay time{two(0), two(3), two(6), two(9)};
  if (time.hours < 0 || time.hours > 23 || time.minutes < 0 || time.minutes > 59 ||
      time.seconds < 0 || time.seconds > 59 || time.hundredths < 0) {
    return std::nullopt;
  }
  return time;
}

}  // namespace velk
