#include "host/window/window_keys.h"

#include "console/services/encoding.h"
#include "console/machine/key_codes.h"


namespace velk {
namespace {

std::string Byte(uint8_t byte) { return std::string(1, static_cast<char>(byte)); }

}  // namespace

WindowCommand CommandOfKey(SDL_Keycode key, Uint16 modifiers) {
  if (key == SDLK_F11) return WindowCommand::kToggleFullscreen;
  if ((key == SDLK_RETURN || key == SDLK_KP_ENTER) && (modifiers & KMOD_ALT) != 0) {
    return WindowCommand::kToggleFullscreen;
  }
  if (key == SDLK_F12) return WindowCommand::kScreenshot;
  if (key == SDLK_v && (modifiers & KMOD_CTRL) != 0 && (modifiers & (KMOD_ALT | KMOD_GUI)) == 0) {
    return WindowCommand::kPaste;
  }
  if (key == SDLK_INSERT && (modifiers & KMOD_SHIFT) != 0) return WindowCommand::kPaste;
  if (key == SDLK_c && (modifiers & KMOD_CTRL) != 0 && (modifiers & (KMOD_ALT | KMOD_GUI)) == 0) {
    return WindowCommand::kInterrupt;
  }
  if (key == SDLK_F2) return WindowCommand::kKana;
  if (key == SDLK_F3) return WindowCommand::kKatakana;
  return WindowCommand::kNone;
}

std::string BytesOfKey(SDL_Keycode key, Uint16 modifiers) {
  // Ctrl+C keeps its byte of the old keyboard, though the window takes the key to end the
  // run, as a terminal does.
  const WindowCommand command = CommandOfKey(key, modifiers);
  if (command != WindowCommand::kNone && command != WindowCommand::kInterrupt) return {};
  switch (key) {
    case SDLK_RETURN:
    case SDLK_KP_ENTER:
    case SDLK_RETURN2:
      return Byte(kKeyReturn);
    case SDLK_BACKSPACE:
      return Byte(kKeyBackspace);
    case SDLK_TAB:
    case SDLK_KP_TAB:
      return Byte(kKeyTab);
    case SDLK_ESCAPE:
      return Byte(kKeyEscape);
    case SDLK_UP:
      return Byte(kKeyUp);
    case SDLK_DOWN:
      return Byte(kKeyDown);
    case SDLK_LEFT:
      return Byte(kKeyLeft);
    case SDLK_RIGHT:
      return Byte(kKeyRight);
    default:
      break;
  }
  // Ctrl with a letter gives its control byte; Ctrl with Alt is AltGr on many layouts and
  // types text instead.
  if (key >= SDLK_a && key <= SDLK_z && (modifiers & KMOD_CTRL) != 0 &&
      (modifiers & (KMOD_ALT | KMOD_GUI)) == 0) {
    return Byte(ControlKeyOf(static_cast<char>(key)));
  }
  return {};
}

std::string BytesOfText(const char* utf8) { return Cp932FromUtf8(utf8); }

}  // namespace velk
