// The bytes the old keyboard gives for the keys that type no character: every display
// turns its own keys into these.
#pragma once

#include <cstdint>

namespace velk {

constexpr uint8_t kKeyBackspace = 0x08;
constexpr uint8_t kKeyTab = 0x09;
constexpr uint8_t kKeyReturn = 0x0D;
constexpr uint8_t kKeyEscape = 0x1B;
constexpr uint8_t kKeyRight = 0x1C;
constexpr uint8_t kKeyLeft = 0x1D;
constexpr uint8_t kKeyUp = 0x1E;
constexpr uint8_t kKeyDown = 0x1F;
constexpr uint8_t kKeyCtrlC = 0x03;

// Ctrl with a letter: 0x01 for A to 0x1A for Z.
constexpr uint8_t ControlKeyOf(char letter) {
  return static_cast<uint8_t>((letter | 0x20) - 'a' + 1);
}

}  // namespace velk
