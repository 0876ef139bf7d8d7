#include "host/window/window_video.h"

#include <SDL.h>
#include <X11/Xlib.h>
#include <X11/Xproto.h>
#include <dlfcn.h>
#include <sys/stat.h>

#include <cstdlib>
#include <cstring>
#include <vector>

#include "console/services/messages.h"
#include "host/window/quiet_stderr.h"

namespace velk {
namespace {

// SDL wakes its own wait for events with a message to the window, sent through a second
// connection of its own. One sent for the run's last key may reach the X server after the
// window has gone; the server answers BadWindow on that connection, and Xlib's default
// handler, which reads the answer as SDL closes the connection, takes it for fatal and ends
// the process with status 1. Nothing is lost with such a message (nor with the answer to a
// clipboard request whose asker has gone): that one error is let pass, every other goes on
// to the handler found before (SDL's own hands its errors on to it as well).
XErrorHandler handlerFound = nullptr;

int LetLostMessagesPass(Display* display, XErrorEvent* error) {
  if (error->error_code == BadWindow && error->request_code == X_SendEvent) return 0;
  return handlerFound != nullptr ? handlerFound(display, error) : 0;
}

// Before SDL starts its X video, so that SDL's handler hands on to this one. The X library
// stays loaded for the rest of the process: the handler is its for good.
void LetLostMessagesPassFromNowOn() {
  static bool installed = false;
  if (installed) return;
  void* x11 = dlopen("libX11.so.6", RTLD_NOW | RTLD_LOCAL);
  if (x11 == nullptr) return;  // SDL will find no X either
  using SetHandler = XErrorHandler (*)(XErrorHandler);
  const auto set = reinterpret_cast<SetHandler>(dlsym(x11, "XSetErrorHandler"));
  if (set == nullptr) return;
  handlerFound = set(LetLostMessagesPass);
  installed = true;
}

}  // namespace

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
      error = _("neither DISPLAY nor WAYLAND_DISPLAY is set");
      return false;
    }
    drivers.push_back(nullptr);  // the person's own choice
  }
  if (std::getenv("DISPLAY") != nullptr) LetLostMessagesPassFromNowOn();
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
