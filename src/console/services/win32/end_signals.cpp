// The end signals on Windows are the console's control events: Ctrl+C and Ctrl+Break as
// SIGINT, the console's closing, the user's logging off and the system's shutting down
// as SIGHUP. They come on a thread of their own; the run ends in order at its next call
// of the display, or velk exits at once after two seconds or at a second event.
#include "console/services/end_signals.h"

#include <windows.h>

#include <atomic>

#include "console/services/command_groups.h"
#include "console/services/run_end.h"

namespace velk {
namespace {

std::atomic<int> noted{0};  // the end signal that came first, or 0

[[noreturn]] void ExitAtOnce() {
  KillCommandGroups();
  ExitProcess(static_cast<UINT>(128 + noted.load()));
}

BOOL WINAPI OnControlEvent(DWORD event) {
  const int signal = event == CTRL_C_EVENT || event == CTRL_BREAK_EVENT ? SIGINT : 1;  // SIGHUP
  int none = 0;
  if (!noted.compare_exchange_strong(none, signal)) ExitAtOnce();
  AskCommandGroupsToEnd();
  // Windows ends the process when this returns from a closing console: the run is given
  // its seconds here.
  for (unsigned waited = 0; waited < kEndSignalSeconds * 10; ++waited) Sleep(100);
  ExitAtOnce();
}

}  // namespace

struct EndSignalHandlers::Saved {
  bool installed = false;
};

EndSignalHandlers::EndSignalHandlers() : saved_(std::make_unique<Saved>()) {
  noted = 0;
  saved_->installed = SetConsoleCtrlHandler(OnControlEvent, TRUE) != 0;
}

EndSignalHandlers::~EndSignalHandlers() {
  if (saved_->installed) SetConsoleCtrlHandler(OnControlEvent, FALSE);
  noted = 0;
}

void EndSignalHandlers::EndRunOnSignal() {
  if (ending_ || noted == 0) return;
  ending_ = true;
  throw RunEnded{128 + noted};
}

}  // namespace velk
