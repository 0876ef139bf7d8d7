// When a window draws the console's changes: a burst of drawing is shown once it is done
// (at the next poll for keys), or every 20 ms while it goes on, never at every change.
#pragma once

#include <cstdint>

namespace velk {

class RedrawPace {
 public:
  static constexpr uint64_t kIntervalMs = 20;

  // The console changed at `now`: true when the change waiting longest is due to be shown.
  bool Changed(uint64_t now) {
    if (!pending_) {
      pending_ = true;
      since_ = now;
      return false;
    }
    return now - since_ >= kIntervalMs;
  }
  // A change to be shown at the next draw, whenever that is.
  void Mark() { pending_ = true; }
  bool Due(uint64_t now) const { return pending_ && now - since_ >= kIntervalMs; }
  bool Pending() const { return pending_; }
  // The screen has been composed from the console as it is.
  void Composed() { pending_ = false; }

 private:
  bool pending_ = false;
  uint64_t since_ = 0;  // when the oldest change not yet shown was made
};

}  // namespace velk
