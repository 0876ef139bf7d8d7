// The signals that end a run, SIGTERM, SIGHUP, SIGINT and SIGQUIT, for a display that
// leaves them to the console: the headless display, and the window for those that SDL
// does not take. Each one that still has its default action when the run starts gets a
// handler of the console's while the run lasts; the terminal display has its own.
//
// The handler asks every shell command's group to end (console/services/command_groups.h) and notes
// the signal, nothing more, so that a file being written is written whole. The run then
// ends in order with 128 + the signal at its next call of the display
// (console/machine/end_signal_watch.h). When it comes to
// none within two seconds, or a second such signal comes, the groups are killed and the
// process exits at once with that status. SIGQUIT kills the groups and then takes its
// default action.
#pragma once

#include <signal.h>

#include <memory>

namespace velk {

// How long the run has, after an end signal, to come to a call of the display.
constexpr unsigned kEndSignalSeconds = 2;

// Installs the handlers; the destructor puts the old handling back.
class EndSignalHandlers {
 public:
  EndSignalHandlers();
  ~EndSignalHandlers();
  EndSignalHandlers(const EndSignalHandlers&) = delete;
  EndSignalHandlers& operator=(const EndSignalHandlers&) = delete;

  // Throws RunEnded once, when a signal has been noted.
  void EndRunOnSignal();

 private:
  struct Saved;  // the handling from before, as the host keeps it
  std::unique_ptr<Saved> saved_;
  bool ending_ = false;
};

}  // namespace velk
