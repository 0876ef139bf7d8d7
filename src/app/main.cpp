// The program entry: reads the command line, picks the display and runs the game or one
// of the tools.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "app/command_line.h"
#include "app/run.h"
#include "console/end_signals.h"
#include "host/headless/headless_display.h"
#include "host/terminal/terminal_display.h"
#ifdef VELK_HAVE_WINDOW
#include "host/window/window_display.h"
#endif
#include "tools/tools.h"

namespace {

std::unique_ptr<velk::Display> PickDisplay(const velk::CommandLine& line) {
  using velk::DisplayChoice;
  switch (line.display) {
    case DisplayChoice::kHeadless:
      return velk::MakeHeadlessDisplay(line.keys.value_or(""));
    case DisplayChoice::kTerminal: {
      auto display = velk::MakeTerminalDisplay(line.displayOptions);
      if (!display) std::fputs("velk: standard input and output are not a terminal\n", stderr);
      return display;
    }
    case DisplayChoice::kWindow: {
#ifdef VELK_HAVE_WINDOW
      auto display = velk::MakeWindowDisplay(line.displayOptions);
      if (!display) std::fputs("velk: no window can be opened here\n", stderr);
      return display;
#else
      std::fputs("velk: this build has no window display\n", stderr);
      return nullptr;
#endif
    }
    case DisplayChoice::kAuto:
      break;
  }
#ifdef VELK_HAVE_WINDOW
  if (std::getenv("DISPLAY") != nullptr || std::getenv("WAYLAND_DISPLAY") != nullptr) {
    if (auto display = velk::MakeWindowDisplay(line.displayOptions)) return display;
  }
#endif
  if (isatty(STDIN_FILENO) && isatty(STDOUT_FILENO)) {
    if (auto display = velk::MakeTerminalDisplay(line.displayOptions)) return display;
  }
  std::fputs("velk: no window or terminal to show the screen; use --display=headless\n", stderr);
  return nullptr;
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> arguments(argv + 1, argv + argc);
  std::string error;
  auto line = velk::ParseCommandLine(arguments, error);
  if (!line) {
    std::fprintf(stderr, "velk: %s; try 'velk --help'\n", error.c_str());
    return 2;
  }
  switch (line->tool) {
    case velk::Tool::kHelp:
      std::fputs(velk::UsageText(), stdout);
      return 0;
    case velk::Tool::kVersion:
      std::printf("velk %s\n", VELK_VERSION);
      return 0;
    case velk::Tool::kCheck:
      return velk::CheckScenarios(line->files);
    case velk::Tool::kShow:
      return velk::ShowCharacter(line->files.front());
    case velk::Tool::kRun:
      break;
  }
  // A replay plays its record's words, options, keys and times, headless.
  if (!line->replayPath.empty() && !velk::TakeReplay(*line, error)) {
    std::fprintf(stderr, "velk: %s\n", error.c_str());
    return 2;
  }
  auto display = PickDisplay(*line);
  if (!display) return 2;
  // SIGTERM, SIGHUP, SIGINT and SIGQUIT end the run in order where the display leaves them.
  velk::EndSignalWatch watched(*display);
  return velk::RunGame(watched, line->settings, line->tail);
}
