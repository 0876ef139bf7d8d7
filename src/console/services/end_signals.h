// The signals that end a run, SIGTERM, SIGHUP, SIGINT and SIGQUIT, for a display that
// leaves them to the console: the headless display, and the window for those that SDL
// does not take. Each one that still has its default action when the run starts gets a
// handler of the console's while the run lasts; the terminal display has its own.
//
// The handler asks every shell command's group to end (console/command_groups.h) and notes
// the signal, nothing more, so that a file being written is written whole. The run then
// ends in order with 128 + the signal at its next call of the display. When it comes to
// none within two seconds, or a second such signal comes, the groups are killed and the
// process exits at once with that status. SIGQUIT kills the groups and then takes its
// default action.
#pragma once

#include <signal.h>

#include "console/machine/display.h"

namespace velk {

// How long the run has, after an end signal, to come to a call of the display.
constexpr unsigned kEndSignalSeconds = 2;

// The display as the run calls it: each call that the run makes while it plays first ends
// the run when an end signal has come. Installs the handlers; the destructor puts the old
// handling back.
class EndSignalWatch final : public Display {
 public:
  explicit EndSignalWatch(Display& display);
  ~EndSignalWatch() override;
  EndSignalWatch(const EndSignalWatch&) = delete;
  EndSignalWatch& operator=(const EndSignalWatch&) = delete;

  void Show(const Console& shown) override {
    EndRunOnSignal();
    display_.Show(shown);
  }
  void PollKeys(std::deque<uint8_t>& keys) override {
    EndRunOnSignal();
    display_.PollKeys(keys);
  }
  bool WaitForKeys(std::deque<uint8_t>& keys) override {
    EndRunOnSignal();
    return display_.WaitForKeys(keys);
  }
  void SoundBell() override {
    EndRunOnSignal();
    display_.SoundBell();
  }
  void Pause(PauseKind kind) override {
    EndRunOnSignal();
    display_.Pause(kind);
  }
  void SetGraphicsHidden(bool hidden) override { display_.SetGraphicsHidden(hidden); }
  void Finish(int status) override { display_.Finish(status); }
  void SetEntryCursor(bool on, int row, int column) override {
    display_.SetEntryCursor(on, row, column);  // also while an entry is left by an exception
  }
  void TakingKey() override { display_.TakingKey(); }
  void SetTitle(const std::string& utf8Title) override { display_.SetTitle(utf8Title); }
  bool RunInteractiveShell() override {
    EndRunOnSignal();
    return display_.RunInteractiveShell();
  }

 private:
  // Throws RunEnded once, when a signal has been noted.
  void EndRunOnSignal();

  static constexpr int kWatched = 5;  // the four end signals and the alarm
  Display& display_;
  struct sigaction old_[kWatched] {};
  bool installed_[kWatched] = {};
  bool ending_ = false;
};

}  // namespace velk
