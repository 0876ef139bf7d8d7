// The displays of velk.exe, and the choice of --display=auto on Windows. This build has
// the headless display; the Windows console and the window are chosen here as they come.
#include <cstdio>
#include <memory>
#include <string>

#include "app/command_line.h"
#include "entry/displays.h"
#include "host/headless/headless_display.h"

namespace velk {

std::unique_ptr<Display> PickDisplay(const CommandLine& line) {
  if (line.display == DisplayChoice::kHeadless) {
    return MakeHeadlessDisplay(line.keys.value_or(""));
  }
  if (line.display == DisplayChoice::kAuto) {
    std::fputs("velk: no window or console to show the screen; use --display=headless\n",
               stderr);
  } else {
    std::fprintf(stderr, "velk: this build has no %s display\n",
                 std::string(DisplayChoiceName(line.display)).c_str());
  }
  return nullptr;
}

}  // namespace velk
