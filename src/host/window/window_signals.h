// The end signals during the window's waits. A handler of the run (console/services/end_signals.h)
// notes SIGTERM, SIGHUP and SIGINT for the run's next call of the display, but a key wait sleeps in
// SDL's event wait, which goes on waiting through a signal; so while the window is open a note of
// the window's own is chained before the run's handlers, and the waits look at it every
// kSignalLookMs. SDL is told to leave the signals alone, so that they end the run with 128 + the
// signal as in the terminal, not as a closed window.
#pragma once

namespace velk {

constexpr int kSignalLookMs = 50;

class EndSignalWatch {
 public:
  ~EndSignalWatch() { Unwatch(); }

  // Chains the note before the run's handlers, the first time the window waits (the run
  // installs them after the window opened).
  void Watch();
  // Puts the run's handlers back, where the note is still the window's.
  void Unwatch();
  // The note is chained: a wait must look at it every kSignalLookMs.
  bool Chained() const;
  // Ends the run with 128 + the signal (throws RunEnded), once an end signal has come.
  void EndOnSignal();

 private:
  bool watched_ = false;
  bool chainedOn_[3] = {};
};

}  // namespace velk
