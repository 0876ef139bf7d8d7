// The Windows window's keys: its commands and the bytes of the keys that type no character,
// by virtual-key code, and the characters of the character messages.
#include "host/win32_window/win32_window_keys.h"

#include <gtest/gtest.h>

#include <string>

#include "host/kit/utf16_units.h"

namespace velk {
namespace {

// Checks three lookups of the window's keyboard against fixed expectations: key to command, key to
// bytes, and UTF-16 unit to text. Together the cases require that one press acts once: F12,
// Alt+Return, Ctrl+V and Ctrl+C have a command, so their bytes are empty.
constexpr KeyModifiers kNone{};
constexpr KeyModifiers kCtrl{true, false, false};
constexpr KeyModifiers kShift{false, true, false};
constexpr KeyModifiers kAlt{false, false, true};
// AltGr arrives as Ctrl with Alt, so a Ctrl shortcut must also require Alt to be up, or typing an
// AltGr character would paste or interrupt.
constexpr KeyModifiers kAltGr{true, false, true};

TEST(Win32WindowKeys, CommandsOfTheKeys) {
  struct Case {
    unsigned key;
    KeyModifiers held;
    WindowCommand command;
  };
  const Case cases[] = {
      {0x7A, kNone, WindowCommand::kToggleFullscreen},  // F11
      {0x0D, kAlt, WindowCommand::kToggleFullscreen},   // Alt+Return
      {0x0D, kNone, WindowCommand::kNone},
      {0x7B, kNone, WindowCommand::kScreenshot},        // F12
      {0x71, kNone, WindowCommand::kKana},              // F2
      {0x72, kNone, WindowCommand::kKatakana},          // F3
      {'V', kCtrl, WindowCommand::kPaste},
      {0x2D, kShift, WindowCommand::kPaste},            // Shift+Insert
      {'V', kNone, WindowCommand::kNone},
      {'V', kAltGr, WindowCommand::kNone},
      {'C', kCtrl, WindowCommand::kInterrupt},
      {'C', kAltGr, WindowCommand::kNone},
      {'C', kNone, WindowCommand::kNone},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.key);
    EXPECT_EQ(CommandOfVirtualKey(c.key, c.held), c.command);
  }
}

TEST(Win32WindowKeys, BytesOfTheKeysThatTypeNoCharacter) {
  struct Case {
    unsigned key;
    KeyModifiers held;
    std::string bytes;
  };
  // Ctrl with a letter gives the letter's code less 0x40: 'Z' is 0x5A, so 0x1A. A plain 'A' gives
  // nothing here because its character message brings the text.
  const Case cases[] = {
      {0x0D, kNone, "\x0D"}, {0x08, kNone, "\x08"}, {0x09, kNone, "\x09"},
      {0x1B, kNone, "\x1B"}, {0x26, kNone, "\x1E"}, {0x28, kNone, "\x1F"},
      {0x25, kNone, "\x1D"}, {0x27, kNone, "\x1C"}, {'A', kCtrl, "\x01"},
      {'Z', kCtrl, "\x1A"},  {'A', kNone, ""},      {'A', kAltGr, ""},
      {'V', kCtrl, ""},      {'C', kCtrl, ""},      {0x0D, kAlt, ""},
      {0x7B, kNone, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.key);
    EXPECT_EQ(BytesOfVirtualKey(c.key, c.held), c.bytes);
  }
}

TEST(Win32WindowKeys, CharacterMessagesGiveTheirCharacters) {
  // One object serves all the calls, since a high half must be kept until its low half comes:
  // 0xD83D then 0xDE00 make U+1F600. The order matters: the second 0xDE00 shows that the kept half
  // was used up.
  Utf16Units units;
  EXPECT_EQ(TextOfCharacter(units.Take('a')), "a");
  EXPECT_EQ(TextOfCharacter(units.Take(0x3072)), "\xE3\x81\xB2");  // ひ
  EXPECT_EQ(TextOfCharacter(units.Take(0xD83D)), "");              // half a pair
  EXPECT_EQ(TextOfCharacter(units.Take(0xDE00)), "\xF0\x9F\x98\x80");
  EXPECT_EQ(TextOfCharacter(units.Take(0xDE00)), "");  // a low half alone
  // Control characters: their keys typed them already.
  EXPECT_EQ(TextOfCharacter(units.Take(0x0D)), "");
  EXPECT_EQ(TextOfCharacter(units.Take(0x16)), "");
  EXPECT_EQ(TextOfCharacter(units.Take(0x7F)), "");
}

}  // namespace
}  // namespace velk
