#include "host/win32_window/win32_window_keys.h"

#include <windows.h>

#include "console/machine/key_codes.h"

namespace velk {
namespace {

std::string Byte(uint8_t byte) { return std::string(1, static_cast<char>(byte)); }

// Ctrl alone: Ctrl with Alt is AltGr on many layouts and types text instead.
bool CtrlAlone(KeyModifiers held) { return held.ctrl && !held.alt; }

void AppendUtf8(uint32_t code, std::string& out) {
  if (code < 0x80) {
    out += static_cast<char>(code);
  } else if (code < 0x800) {
    out += static_cast<char>(0xC0 | (code >> 6));
    out += static_cast<char>(0x80 | (code & 0x3F));
  } else if (code < 0x10000) {
    out += static_cast<char>(0xE0 | (code >> 12));
    out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (code & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (code >> 18));
    out += static_cast<char>(0x80 | ((code >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (code & 0x3F));
  }
}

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

std::string CharacterUnits::Take(uint16_t unit) {
  std::string utf8;
  if (unit >= 0xD800 && unit <= 0xDBFF) {
    high_ = unit;
    return utf8;
  }
  if (unit >= 0xDC00 && unit <= 0xDFFF) {
    if (high_ != 0) {
      AppendUtf8(0x10000 + ((static_cast<uint32_t>(high_) - 0xD800) << 10) + (unit - 0xDC00),
                 utf8);
    }
    high_ = 0;
    return utf8;
  }
  high_ = 0;
  if (unit < 0x20 || unit == 0x7F) return utf8;
  AppendUtf8(unit, utf8);
  return utf8;
}

}  // namespace velk
