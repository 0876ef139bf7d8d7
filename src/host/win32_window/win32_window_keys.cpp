/*
 * Sorts a key press into a window command, bytes to type, or nothing. Commands take precedence:
 * BytesOfVirtualKey asks CommandOfVirtualKey first, so one press never does both. Printable keys
 * yield no bytes here, because their text arrives in character messages, which TextOfCharacter
 * filters.
 */
#include "host/win32_window/win32_window_keys.h"

#include "console/machine/key_codes.h"

namespace velk {
namespace {

std::string Byte(uint8_t byte) { return std::string(1, static_cast<char>(byte)); }

// Ctrl alone: Ctrl with Alt is AltGr on many layouts and types text instead.
bool CtrlAlone(KeyModifiers held) { return held.ctrl && !held.alt; }

// The virtual-key codes of Windows that the window reads.
constexpr unsigned kBack = 0x08, kTab = 0x09, kReturn = 0x0D, kEscape = 0x1B;
constexpr unsigned kLeft = 0x25, kUp = 0x26, kRight = 0x27, kDown = 0x28, kInsert = 0x2D;
constexpr unsigned kF2 = 0x71, kF3 = 0x72, kF11 = 0x7A, kF12 = 0x7B;

}  // namespace

WindowCommand CommandOfVirtualKey(unsigned virtualKey, KeyModifiers held) {
  if (virtualKey == kF11) return WindowCommand::kToggleFullscreen;
  if (virtualKey == kReturn && held.alt) return WindowCommand::kToggleFullscreen;
  if (virtualKey == kF12) return WindowCommand::kScreenshot;
  if (virtualKey == 'V' && CtrlAlone(held)) return WindowCommand::kPaste;
  // Ctrl+Shift+Insert is left out and gives neither a command nor bytes.
  if (virtualKey == kInsert && held.shift && !held.ctrl) return WindowCommand::kPaste;
  if (virtualKey == 'C' && CtrlAlone(held)) return WindowCommand::kInterrupt;
  if (virtualKey == kF2) return WindowCommand::kKana;
  if (virtualKey == kF3) return WindowCommand::kKatakana;
  return WindowCommand::kNone;
}

std::string BytesOfVirtualKey(unsigned virtualKey, KeyModifiers held) {
  if (CommandOfVirtualKey(virtualKey, held) != WindowCommand::kNone) return {};
  switch (virtualKey) {
    case kReturn:
      return Byte(kKeyReturn);
    case kBack:
      return Byte(kKeyBackspace);
    case kTab:
      return Byte(kKeyTab);
    case kEscape:
      return Byte(kKeyEscape);
    case kUp:
      return Byte(kKeyUp);
    case kDown:
      return Byte(kKeyDown);
    case kLeft:
      return Byte(kKeyLeft);
    case kRight:
      return Byte(kKeyRight);
    default:
      break;
  }
  // Letter key codes equal the capital ASCII letters, so Ctrl+A passes 'a' to ControlKeyOf. Ctrl+C
  // and Ctrl+V never get this far, being commands already; with Alt also held they fail CtrlAlone
  // and yield nothing.
  if (virtualKey >= 'A' && virtualKey <= 'Z' && CtrlAlone(held)) {
    return Byte(ControlKeyOf(static_cast<char>(virtualKey - 'A' + 'a')));
  }
  return {};
}

std::string TextOfCharacter(const std::string& utf8) {
  // Without this, Return would be typed twice, once from its key press and again from its
  // character message. Space (0x20) passes, as does any longer UTF-8 sequence.
  if (utf8.size() == 1 && (static_cast<uint8_t>(utf8[0]) < 0x20 || utf8[0] == 0x7F)) return {};
  return utf8;
}

}  // namespace velk
