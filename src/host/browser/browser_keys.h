// The page's key events in the key bytes of the old keyboard, as the window gives them.
#pragma once

#include <string>

namespace velk {

enum class BrowserCommand { kNone, kKana, kKatakana };

// A key that types no character, by its KeyboardEvent.key name ("Enter", "ArrowUp"): its
// bytes, or nothing for a key that types nothing.
std::string BytesOfKeyName(const std::string& name);

// F2 and F3, the kana mode's keys, as in the window.
BrowserCommand CommandOfKeyName(const std::string& name);

}  // namespace velk
