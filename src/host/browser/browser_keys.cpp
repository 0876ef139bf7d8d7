/*
 * Exact, case-sensitive name comparisons turn a page key into one keyboard byte or a kana mode
 * command, with no state kept between calls.
 */
#include "host/browser/browser_keys.h"

#include "console/machine/key_codes.h"

namespace velk {

std::string BytesOfKeyName(const std::string& name) {
  uint8_t byte;
  if (name == "Enter") {
    byte = kKeyReturn;
  } else if (name == "Backspace") {
    byte = kKeyBackspace;
  } else if (name == "Tab") {
    byte = kKeyTab;
  } else if (name == "Escape") {
    byte = kKeyEscape;
  } else if (name == "ArrowUp") {
    byte = kKeyUp;
  } else if (name == "ArrowDown") {
    byte = kKeyDown;
  } else if (name == "ArrowLeft") {
    byte = kKeyLeft;
  } else if (name == "ArrowRight") {
    byte = kKeyRight;
  } else {
    // F2 and F3 end up here too, so an empty result doesn't mean the key is without effect:
    // CommandOfKeyName must be asked as well.
    return {};
  }
  return std::string(1, static_cast<char>(byte));
}

BrowserCommand CommandOfKeyName(const std::string& name) {
  if (name == "F2") return BrowserCommand::kKana;
  if (name == "F3") return BrowserCommand::kKatakana;
  return BrowserCommand::kNone;
}

}  // namespace velk
