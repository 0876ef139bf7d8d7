// What the keys of a Windows keyboard give the program in the window: the window's
// commands (host/kit/window_commands.h) and the bytes of the old keyboard for the keys that
// type no character. Characters come as text (WM_CHAR, WM_IME_CHAR).
#pragma once

#include <cstdint>
#include <string>

#include "host/kit/window_commands.h"

namespace velk {

// The modifiers held with a key.
struct KeyModifiers {
  bool ctrl = false;
  bool shift = false;
  bool alt = false;
};

// The command of a key press given by its virtual-key code.
WindowCommand CommandOfVirtualKey(unsigned virtualKey, KeyModifiers held);

// The bytes a key press types that no character message brings: Return 0x0D, Backspace
// 0x08, Tab 0x09, Esc 0x1B, the arrows (up 0x1E, down 0x1F, left 0x1D, right 0x1C) and
// Ctrl with a letter (0x01 to 0x1A). Empty for the printable keys.
std::string BytesOfVirtualKey(unsigned virtualKey, KeyModifiers held);

// The text of a character message's UTF-8 character: nothing for a control character
// (below 0x20, or 0x7F), which its key typed already.
std::string TextOfCharacter(const std::string& utf8);

}  // namespace velk
