// A record played before a watcher: the record's keys go to the run one at a
// time at a pace, on a display that shows the screens (the window, the
// terminal, the page). The watcher's own keys steer the pace and never reach
// the run: the run takes exactly the keys the headless replay takes, at the
// same waits, so that its screens are the same.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "console/machine/display.h"

namespace velk {

// The time a record's key waits before it is typed, at speed 1. A record holds
// no times of its keys, so every key gets the same.
constexpr double kReplayKeySeconds = 0.5;

// The watcher's keys: pause and resume, one key at once while paused, twice or
// half the speed, and the end of the watch (status 0, as a window closed).
constexpr uint8_t kWatchPause = ' ';
constexpr uint8_t kWatchStep = '.';  // and the Right key
constexpr uint8_t kWatchFaster = '+';
constexpr uint8_t kWatchSlower = '-';
constexpr uint8_t kWatchEnd = 'q';  // and Esc, and Q

// What the watcher's keys did, and when the next recorded key is due: the pace
// of a watch kept apart from any clock, so that it can be followed key by key.
class WatchPace {
 public:
  // Speed 0: paused before the first key, and at the record's own pace when
  // resumed.
  explicit WatchPace(double speed) : speed_(speed > 0 ? speed : 1), paused_(speed <= 0) {}

  // One byte the watcher typed.
  void Take(uint8_t byte);

  bool Paused() const { return paused_; }
  bool Ended() const { return ended_; }
  double Speed() const { return speed_; }
  // How long the next key waits, while not paused.
  double KeySeconds() const { return kReplayKeySeconds / speed_; }
  // A step was asked for while paused: takes it.
  bool TakeStep();

 private:
  double speed_;
  bool paused_;
  bool ended_ = false;
  int steps_ = 0;
};

// The display `shown` with the record's keys typed by the watch at `speed`
// times the pace. `fast`: the display's pauses are as short as it allows, so
// the watch sleeps between its looks at the watcher's keys itself.
std::unique_ptr<Display> WatchReplay(std::unique_ptr<Display> shown, std::string keys, double speed,
                                     bool fast);

}  // namespace velk
