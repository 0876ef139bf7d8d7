// What the keys of a modern keyboard give the program: the bytes of the old keyboard.
#pragma once

#include <SDL.h>

#include <string>

#include "host/kit/window_commands.h"

namespace velk {

// The window commands of a key press (host/kit/window_commands.h).
WindowCommand CommandOfKey(SDL_Keycode key, Uint16 modifiers);

// The bytes a key press types that no text event brings: Return 0x0D, Backspace 0x08,
// Tab 0x09, Esc 0x1B, the arrows (up 0x1E, down 0x1F, left 0x1D, right 0x1C) and Ctrl with
// a letter (0x01 to 0x1A). Empty for the printable keys, whose characters come as text.
std::string BytesOfKey(SDL_Keycode key, Uint16 modifiers);

// The bytes of typed text (UTF-8, from the keyboard or an input method) in CP932: a
// double-byte character gives its two bytes.
std::string BytesOfText(const char* utf8);

}  // namespace velk
