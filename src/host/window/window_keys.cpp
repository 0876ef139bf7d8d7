#include "host/window/window_keys.h"

#include "console/encoding.h"

namespace velk {

WindowCommand CommandOfKey(SDL_Keycode key, Uint16 modifiers) {
  if (key == SDLK_F11) return WindowCommand::kToggleFullscreen;
  if ((key == SDLK_RETURN || key == SDLK_KP_ENTER) && (modifiers & KMOD_ALT) != 0) {
    return WindowCommand::kToggleFullscreen;
  }
  if (key == SDLK_F12) return WindowCommand::kScreenshot;
  return WindowCommand::kNone;
}

std::string BytesOfKey(SDL_Keycode key, Uint16 modifiers) {
  if (CommandOfKey(key, modifiers) != WindowCommand::kNone) return {};
  switch (key) {
    case SDLK_RETURN:
    case SDLK_KP_ENTER:
    case SDLK_RETURN2:
      return "\x0D";
    case SDLK_BACKSPACE:
      return "\x08";
    case SDLK_TAB:
    case SDLK_KP_TAB:
      return "\x09";
    case SDLK_ESCAPE:
      return "\x1B";
    case SDLK_UP:
      return "\x1E";
    case SDLK_DOWN:
      return "\x1F";
    case SDLK_LEFT:
      return "\x1D";
    case SDLK_RIGHT:
      return "\x1C";
    default:
      break;
  }
  // Ctrl with a letter gives its control byte; Ctrl with Alt is AltGr on many layouts and
  // types text instead.
  if (key >= SDLK_a && key <= SDLK_z && (modifiers & KMOD_CTRL) != 0 &&
      (modifiers & (KMOD_ALT | KMOD_GUI)) == 0) {
    return std::string(1, static_cast<char>(key - SDLK_a + 1));
  }
  return {};
}

std::string BytesOfText(const char* utf8) { return Cp932FromUtf8(utf8); }

}  // namespace velk
