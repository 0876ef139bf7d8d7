// The platform's part of picking a display on Linux and other POSIX systems: the SDL window
// where this build has one, the terminal of standard input and output.
#include <unistd.h>

#include <cstdlib>

#include "entry/display_pick.h"
#ifdef VELK_HAVE_WINDOW
#include "host/window/window_display.h"
#endif

namespace velk {

std::unique_ptr<Display> MakePlatformWindow(const DisplayOptions& options, std::string* why) {
#ifdef VELK_HAVE_WINDOW
  return MakeWindowDisplay(options, why);
#else
  (void)options;
  (void)why;
  return nullptr;
#endif
}

bool AutoTriesWindowFirst() {
#ifdef VELK_HAVE_WINDOW
  return std::getenv("DISPLAY") != nullptr || std::getenv("WAYLAND_DISPLAY") != nullptr;
#else
  return false;
#endif
}

bool TerminalThere() { return isatty(STDIN_FILENO) && isatty(STDOUT_FILENO); }

}  // namespace velk
