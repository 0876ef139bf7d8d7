#include "host/win32_window/win32_window_keys.h"

#include <windows.h>

#include "console/machine/key_codes.h"

namespace velk {
namespace {

std::string Byte(uint8_t byte) { return std::string(1, static_cast<char>(byte)); }

// Ctrl alone: Ctrl with Alt is AltGr on many layouts and types text instead.
bool CtrlAlone(KeyModifiers held) { return held.ctrl && !held.alt; }

}  // namespace

WindowCommand CommandOfVirtualKey(unsigned virtualKey, KeyModifiers held) {
  if (virtualKey == VK_F11) return WindowCommand::kToggleFullscreen;
  if (virtualKey == VK_RETURN && held.alt) return WindowCommand::kToggleFullscreen;
  if (virtualKey == VK_F12) return WindowCommand::kScreenshot;
  if (virtualKey == 'V' && CtrlAlone(held)) return WindowCommand::kPaste;
  if (virtualKey == VK_INSERT && held.shift && !held.ctrl) return WindowCommand::kPaste;
  if (virtualKey == 'C' && CtrlAlone(held)) return WindowCommand::kInterrupt;
  if (virtualKey == VK_F2) return WindowCommand::kKana;
  if (virtualKey == VK_F3) return WindowCommand::kKatakana;
  return WindowCommand::kNone;
}

std::string BytesOfVirtualKey(unsigned virtualKey, KeyModifiers held) {
  if (CommandOfVirtualKey(virtualKey, held) != WindowCommand::kNone) return {};
  switch (virtualKey) {
    case VK_RETURN:
      return Byte(kKeyReturn);
    case VK_BACK:
      return Byte(kKeyBackspace);
    case VK_TAB:
      return Byte(kKeyTab);
    case VK_ESCAPE:
      return Byte(kKeyEscape);
    case VK_UP:
      return Byte(kKeyUp);
    case VK_DOWN:
      return Byte(kKeyDown);
    case VK_LEFT:
      return Byte(kKeyLeft);
    case VK_RIGHT:
      return Byte(kKeyRight);
    default:
      break;
  }
  if (virtualKey >= 'A' && virtualKey <= 'Z' && CtrlAlone(held)) {
    return Byte(ControlKeyOf(static_cast<char>(virtualKey - 'A' + 'a')));
  }
  return {};
}

std::string TextOfCharacter(const std::string& utf8) {
  if (utf8.size() == 1 && (static_cast<uint8_t>(utf8[0]) < 0x20 || utf8[0] == 0x7F)) return {};
  return utf8;
}

}  // namespace velk
