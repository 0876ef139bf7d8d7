// The displays of velk.exe, and the choice of --display=auto on Windows: the console when
// the program was started from one (a shell shares its console), else the window, else the
// console it has. A console that Windows made for this program alone (started from Explorer
// or a shortcut) is let go once the window is open, so that only the window shows.
#include <windows.h>

#include <cstdio>
#include <memory>
#include <string>

#include "app/command_line.h"
#include "console/services/encoding.h"
#include "console/services/escaped_text.h"
#include "console/services/messages.h"
#include "entry/displays.h"
#include "host/headless/headless_display.h"
#include "host/terminal/terminal_display.h"
#include "host/win32_window/win32_window_display.h"

namespace velk {
namespace {

bool IsConsole(DWORD which) {
  DWORD mode = 0;
  return GetConsoleMode(GetStdHandle(which), &mode) != 0;
}

bool ConsoleThere() { return IsConsole(STD_INPUT_HANDLE) && IsConsole(STD_OUTPUT_HANDLE); }

// Another process shares the console: the shell the program was started from.
bool StartedFromConsole() {
  DWORD processes[2];
  return GetConsoleWindow() != nullptr && GetConsoleProcessList(processes, 2) > 1;
}

std::unique_ptr<Display> Window(const DisplayOptions& options, bool sayWhy) {
  std::string why;
  auto display = MakeWin32WindowDisplay(options, &why);
  if (!display && sayWhy) {
    std::fputs(LocaleFromUtf8(FormatText(_("velk: no window can be opened here (%s)\n"),
                                         EscapeControls(why).c_str()))
                   .c_str(),
               stderr);
  }
  return display;
}

std::unique_ptr<Display> ConsoleDisplay(const DisplayOptions& options) {
  std::string refusal;
  auto display = MakeTerminalDisplay(options, &refusal);
  if (!display) {
    const std::string line = refusal.empty()
                                 ? std::string(_("velk: standard input and output are not a "
                                                 "terminal"))
                                 : EscapeControls(refusal);
    std::fputs(LocaleFromUtf8(line + "\n").c_str(), stderr);
  }
  return display;
}

}  // namespace

std::unique_ptr<Display> PickDisplay(const CommandLine& line) {
  // A run's window is titled "velk" until start-up has found the files and names them as
  // they are on disk; the words typed ("hero", "HERO.KMB") are not yet the files' names.
  DisplayOptions windowOptions = line.displayOptions;
  if (line.tool == Tool::kRun) windowOptions.title = "velk";
  switch (line.display) {
    case DisplayChoice::kHeadless:
      return MakeHeadlessDisplay(line.keys.value_or(""));
    case DisplayChoice::kTerminal:
      return ConsoleDisplay(line.displayOptions);
    case DisplayChoice::kWindow:
      return Window(windowOptions, true);
    case DisplayChoice::kAuto:
      break;
  }
  if (StartedFromConsole() && ConsoleThere()) return ConsoleDisplay(line.displayOptions);
  if (auto window = Window(windowOptions, false)) {
    if (GetConsoleWindow() != nullptr && !StartedFromConsole()) FreeConsole();
    return window;
  }
  // No desktop to show a window on (wine without an X display): the console, if any.
  if (ConsoleThere()) return ConsoleDisplay(line.displayOptions);
  std::fputs(
      LocaleFromUtf8(_("velk: no window or terminal to show the screen; use --display=headless\n"))
          .c_str(),
      stderr);
  return nullptr;
}

}  // namespace velk
