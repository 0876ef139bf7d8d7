// The displays of velk.exe, and the choice of --display=auto on Windows. This build has
// the headless display; the Windows console and the window are chosen here as they come.
#include <cstdio>
#include <memory>
#include <string>

#include "app/command_line.h"
#include "console/services/encoding.h"
#include "console/services/messages.h"
#include "entry/displays.h"
#include "host/headless/headless_display.h"

namespace velk {

std::unique_ptr<Display> PickDisplay(const CommandLine& line) {
  if (line.display == DisplayChoice::kHeadless) {
    return MakeHeadlessDisplay(line.keys.value_or(""));
  }
  if (line.display == DisplayChoice::kAuto) {
    std::fputs(
        LocaleFromUtf8(_("velk: no window or terminal to show the screen; use --display=headless\n"))
            .c_str(),
        stderr);
  } else {
    std::fputs(LocaleFromUtf8(FormatMessage(_("velk: this build has no %s display\n"),
                                            std::string(DisplayChoiceName(line.display)).c_str()))
                   .c_str(),
               stderr);
  }
  return nullptr;
}

}  // namespace velk
