#include "host/kit/blink_clock.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "console/machine/screen_image.h"

namespace velk {
namespace {

constexpr double kPhaseMs = kBlinkPhaseMilliseconds;

// Milliseconds to the next turn of a blink that started at `since`, one past it so that a
// wait never wakes just before the turn.
int ToTurn(double sinceStart) { return static_cast<int>(kPhaseMs - std::fmod(sinceStart, kPhaseMs)) + 1; }

bool FirstHalf(double sinceStart) {
  return static_cast<int64_t>(sinceStart / kPhaseMs) % 2 == 0;
}

}  // namespace

void BlinkClock::SetEntryCursor(bool on, int row, int column, double nowMs) {
  if (on == cursor_.on && (!on || (row == cursor_.row && column == cursor_.column))) return;
  cursor_ = EntryCursor{on, row, column};
  cursorSince_ = nowMs;
  cursorMoved_ = true;
}

bool BlinkClock::TextOn(double nowMs) { return FirstHalf(nowMs); }

bool BlinkClock::CursorOn(double nowMs) const {
  return cursor_.on && FirstHalf(nowMs - cursorSince_);
}

int BlinkClock::MillisecondsToTurn(double nowMs) const {
  int timeout = -1;
  if (hasBlinkingText_) timeout = ToTurn(nowMs);
  if (cursor_.on) {
    const int cursor = ToTurn(nowMs - cursorSince_);
    timeout = timeout < 0 ? cursor : std::min(timeout, cursor);
  }
  return timeout;
}

}  // namespace velk
