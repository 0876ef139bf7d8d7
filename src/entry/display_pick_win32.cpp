// The platform's part of picking a display on Windows: the GDI window, and the console when
// the program was started from one. A console that Windows made for this program alone (it
// was started from Explorer or a shortcut) is let go, so that only the window shows.
#include <windows.h>

#include "entry/display_pick.h"
#include "host/win32_window/win32_window_display.h"

namespace velk {
namespace {

bool IsConsole(DWORD which) {
  DWORD mode = 0;
  return GetConsoleMode(GetStdHandle(which), &mode) != 0;
}

// Another process shares the console: the shell it was started from.
bool StartedFromConsole() {
  DWORD processes[2];
  return GetConsoleWindow() != nullptr && GetConsoleProcessList(processes, 2) > 1;
}

}  // namespace

std::unique_ptr<Display> MakePlatformWindow(const DisplayOptions& options, std::string* why) {
  return MakeWin32WindowDisplay(options, why);
}

bool AutoTriesWindowFirst() {
  if (StartedFromConsole() && IsConsole(STD_INPUT_HANDLE) && IsConsole(STD_OUTPUT_HANDLE)) {
    return false;
  }
  if (GetConsoleWindow() != nullptr && !StartedFromConsole()) FreeConsole();
  return true;
}

bool TerminalThere() { return IsConsole(STD_INPUT_HANDLE) && IsConsole(STD_OUTPUT_HANDLE); }

}  // namespace velk
