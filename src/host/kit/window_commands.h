// What a key press does in a window besides typing, the same in every window: F11 or
// Alt+Return switch fullscreen, F12 saves a screenshot, F2 switches the kana mode on and off,
// F3 switches it between hiragana and katakana (and on, when it is off), Ctrl+V and
// Shift+Insert paste the clipboard's text, Ctrl+C ends the run as it does in a terminal
// (status 130). Each window maps its own key codes onto these.
#pragma once

namespace velk {

enum class WindowCommand {
  kNone,
  kToggleFullscreen,
  kScreenshot,
  kKana,
  kKatakana,
  kPaste,
  kInterrupt,
};

}  // namespace velk
