// The keys of the Windows console: its key events (ReadConsoleInputW) as the bytes a
// terminal would send for them, decoded by the terminal's key decoder, so that the console
// has the terminal's keys: the characters as their Shift_JIS bytes, the arrows as the
// console's cursor codes, Ctrl+C to end the run, Ctrl+K and Ctrl+L for the kana mode.
#pragma once

#include <cstdint>
#include <deque>

#include "host/kit/utf16_units.h"
#include "host/terminal/terminal_keys.h"

namespace velk::terminal {

// A key event as the console gives it: pressed or let go, the virtual-key code, the
// character's UTF-16 code unit (0: the key types none) and how many times it repeated.
struct ConsoleKeyEvent {
  bool down = true;
  uint16_t virtualKey = 0;
  uint16_t unit = 0;
  uint16_t repeat = 1;
};

// The virtual-key codes of the arrows and of the keys of a control byte.
constexpr uint16_t kVirtualBackspace = 0x08;
constexpr uint16_t kVirtualTab = 0x09;
constexpr uint16_t kVirtualReturn = 0x0D;
constexpr uint16_t kVirtualEscape = 0x1B;
constexpr uint16_t kVirtualLeft = 0x25;
constexpr uint16_t kVirtualUp = 0x26;
constexpr uint16_t kVirtualRight = 0x27;
constexpr uint16_t kVirtualDown = 0x28;

class ConsoleKeyReader {
 public:
  // Appends the keys the event types. False for Ctrl+C, which is not queued.
  bool Take(const ConsoleKeyEvent& event, std::deque<uint8_t>& keys);

  bool KanaOn() const { return decoder_.KanaOn(); }
  const KanaComposer& Kana() const { return decoder_.Kana(); }

 private:
  bool Feed(const std::string& bytes, std::deque<uint8_t>& keys);

  KeyDecoder decoder_{Charset::kUtf8};
  Utf16Units units_;
};

}  // namespace velk::terminal
