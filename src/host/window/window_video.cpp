#include "host/window/window_video.h"

#include <SDL.h>
#include <sys/stat.h>

#include <cstdlib>
#include <cstring>
#include <vector>

#include "host/window/quiet_stderr.h"

namespace velk {

// Only the drivers the environment names (x11 for DISPLAY, wayland for WAYLAND_DISPLAY),
// so that a display that cannot be reached fails here and the run goes on elsewhere, never
// on a driver SDL would try next (its off-screen one opens "windows" nobody sees).
// SDL_VIDEODRIVER, when the person sets it, is theirs: a hint does not override it. What
// SDL and the X library print while a driver is tried goes nowhere; a failed try shows only
// velk's one line.
bool StartDesktopVideo(std::string& error) {
  std::vector<const char*> drivers;
  if (std::getenv("DISPLAY") != nullptr) drivers.push_back("x11");
  if (std::getenv("WAYLAND_DISPLAY") != nullptr) drivers.push_back("wayland");
  if (drivers.empty()) {
    if (std::getenv("SDL_VIDEODRIVER") == nullptr) {
      error = "neither DISPLAY nor WAYLAND_DISPLAY is set";
      return false;
    }
    drivers.push_back(nullptr);  // the person's own choice
  }
  for (const char* driver : drivers) {
    if (driver != nullptr) SDL_SetHint(SDL_HINT_VIDEODRIVER, driver);
    bool up = false;
    {
      QuietStderr quiet;
      up = SDL_InitSubSystem(SDL_INIT_VIDEO) == 0;
    }
    if (up) return true;
  }
  return false;
}

bool LocalXServerThere() {
  const char* display = std::getenv("DISPLAY");
  if (display == nullptr || display[0] != ':') return false;
  const std::string number(display + 1, std::strcspn(display + 1, "."));
  if (number.empty() || number.find_first_not_of("0123456789") != std::string::npos) return false;
  struct stat info;
  return stat(("/tmp/.X11-unix/X" + number).c_str(), &info) == 0 && S_ISSOCK(info.st_mode);
}

}  // namespace velk
