// The run's end by a signal, at the display's door: the console's handlers of the end
// signals (console/services/end_signals.h) note a signal, and the next call of the display
// ends the run.
#pragma once

#include "console/machine/display.h"
#include "console/services/end_signals.h"

namespace velk {

// The display as the run calls it: each call that the run makes while it plays first ends
// the run when an end signal has come. Installs the handlers; the destructor puts the old
// handling back.
class EndSignalWatch final : public Display {
 public:
  explicit EndSignalWatch(Display& display) : display_(display) {}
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
  void ShowStopReason(const std::string& utf8Reason) override {
    display_.ShowStopReason(utf8Reason);
  }
  bool RunInteractiveShell() override {
    EndRunOnSignal();
    return display_.RunInteractiveShell();
  }

 private:
  void EndRunOnSignal() { handlers_.EndRunOnSignal(); }

  Display& display_;
  EndSignalHandlers handlers_;
};

}  // namespace velk
