// The displays of the native build on a POSIX host, and the choice of --display=auto: the
// window where there is a screen to open it on, else the terminal velk runs in.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "app/command_line.h"
#include "console/services/encoding.h"
#include "console/services/escaped_text.h"
#include "console/services/messages.h"
#include "entry/displays.h"
#include "host/headless/headless_display.h"
#include "host/terminal/terminal_display.h"
#ifdef VELK_HAVE_WINDOW
#include "host/window/window_display.h"
#endif

namespace velk {
namespace {

// A message of velk's own (UTF-8) in the locale's character set.
void Say(std::FILE* stream, const std::string& utf8) {
  std::fputs(velk::LocaleFromUtf8(utf8).c_str(), stream);
}

}  // namespace

std::unique_ptr<Display> PickDisplay(const velk::CommandLine& line) {
  using velk::DisplayChoice;
#ifdef VELK_HAVE_WINDOW
  // A run's window is titled "velk" until start-up has found the files and names them as
  // they are on disk; the words typed ("hero", "HERO.KMB") are not yet the files' names.
  velk::DisplayOptions windowOptions = line.displayOptions;
  if (line.tool == velk::Tool::kRun) windowOptions.title = "velk";
#endif
  if (!velk::BuildHasDisplay(line.display)) {
    Say(stderr, velk::FormatText(_("velk: this build has no %s display\n"),
                                 std::string(velk::DisplayChoiceName(line.display)).c_str()));
    return nullptr;
  }
  switch (line.display) {
    case DisplayChoice::kHeadless:
      return velk::MakeHeadlessDisplay(line.keys.value_or(""));
    case DisplayChoice::kTerminal: {
      std::string refusal;
      auto display = velk::MakeTerminalDisplay(line.displayOptions, &refusal);
      if (!display) {
        Say(stderr, (refusal.empty() ? std::string(_("velk: standard input and output are not a "
                                                     "terminal"))
                                     : velk::EscapeControls(refusal)) +
                        "\n");
      }
      return display;
    }
    case DisplayChoice::kWindow: {
#ifdef VELK_HAVE_WINDOW
      std::string why;
      auto display = velk::MakeWindowDisplay(windowOptions, &why);
      if (!display) {
        if (why.empty()) {
          Say(stderr, _("velk: no window can be opened here\n"));
        } else {
          Say(stderr, velk::FormatText(_("velk: no window can be opened here (%s)\n"),
                                       velk::EscapeControls(why).c_str()));
        }
      }
      return display;
#else
      return nullptr;  // refused above
#endif
    }
    case DisplayChoice::kAuto:
      break;
  }
#ifdef VELK_HAVE_WINDOW
  if (std::getenv("DISPLAY") != nullptr || std::getenv("WAYLAND_DISPLAY") != nullptr) {
    if (auto display = velk::MakeWindowDisplay(windowOptions)) return display;
  }
#endif
  if (isatty(STDIN_FILENO) && isatty(STDOUT_FILENO)) {
    std::string refusal;
    if (auto display = velk::MakeTerminalDisplay(line.displayOptions, &refusal)) return display;
    if (!refusal.empty()) {
      Say(stderr, velk::EscapeControls(refusal) + "\n");
      return nullptr;
    }
  }
  Say(stderr, _("velk: no window or terminal to show the screen; use --display=headless\n"));
  return nullptr;
}

}  // namespace velk
