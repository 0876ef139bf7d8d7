// The Windows console display's two halves that hold its logic: the keys its key events
// give, and the bytes it writes (the terminal's screen code with the console's way in and
// out). The console itself is Windows'; these run everywhere.
#include <gtest/gtest.h>

#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "console/machine/console.h"
#include "host/terminal/console_keys.h"
#include "host/terminal/console_screen.h"

namespace velk::terminal {
namespace {

ConsoleKeyEvent Unit(uint16_t unit, uint16_t repeat = 1) { return {true, 0x41, unit, repeat}; }
ConsoleKeyEvent Virtual(uint16_t virtualKey) { return {true, virtualKey, 0, 1}; }
ConsoleKeyEvent Up(uint16_t unit) { return {false, 0x41, unit, 1}; }

TEST(ConsoleKeys, EventsGiveTheTerminalsKeys) {
  struct Case {
    const char* name;
    std::vector<ConsoleKeyEvent> events;
    std::string keys;
  };
  const Case cases[] = {
      {"letters", {Unit('a'), Unit('Z')}, "aZ"},
      {"key releases type nothing", {Up('a'), Unit('b'), Up('b')}, "b"},
      {"a repeated key", {Unit('x', 3)}, "xxx"},
      {"Return, Backspace, Tab", {Unit(0x0D), Unit(0x08), Unit(0x09)}, "\x0D\x08\x09"},
      {"Esc is Esc alone, not a sequence's start", {Unit(0x1B), Unit('['), Unit('A')}, "\x1B[A"},
      {"arrows", {Virtual(kVirtualUp), Virtual(kVirtualDown), Virtual(kVirtualLeft),
                  Virtual(kVirtualRight)}, "\x1E\x1F\x1D\x1C"},
      {"control keys that come without their character",
       {Virtual(kVirtualEscape), Unit('['), Virtual(kVirtualReturn), Virtual(kVirtualBackspace),
        Virtual(kVirtualTab)}, "\x1B[\x0D\x08\x09"},
      {"Shift and function keys type nothing", {Virtual(0x10), Virtual(0x70), Unit('q')}, "q"},
      {"Ctrl with a letter", {Unit(0x01), Unit(0x1A)}, "\x01\x1A"},
      {"kanji as its CP932 bytes", {Unit(0x6F22)}, "\x8A\xBF"},                  // 漢
      {"an input method's text", {Unit(0x3072), Unit(0x307F), Unit(0x3064)},
       "\x82\xD0\x82\xDD\x82\xC2"},                                              // ひみつ
      {"half-width katakana", {Unit(0xFF71)}, "\xB1"},                           // ｱ
      {"a surrogate pair is one character", {Unit(0xD83D), Unit(0xDE00), Unit('z')}, "?z"},
      {"Ctrl+K: romaji becomes kana", {Unit(0x0B), Unit('k'), Unit('a'), Unit(0x0B)},
       "\x82\xA9"},                                                              // か
      {"Ctrl+L: katakana", {Unit(0x0C), Unit('k'), Unit('a'), Unit(0x0B)}, "\x83\x4A"},  // カ
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ConsoleKeyReader reader;
    std::deque<uint8_t> keys;
    for (const ConsoleKeyEvent& event : c.events) EXPECT_TRUE(reader.Take(event, keys));
    EXPECT_EQ(std::string(keys.begin(), keys.end()), c.keys);
  }
}

TEST(ConsoleKeys, CtrlCIsReportedNotQueued) {
  ConsoleKeyReader reader;
  std::deque<uint8_t> keys;
  EXPECT_TRUE(reader.Take(Unit('a'), keys));
  EXPECT_FALSE(reader.Take(Unit(0x03), keys));
  EXPECT_EQ(std::string(keys.begin(), keys.end()), "a");
}

void PutText(Console& console, int row, int column, const std::string& sjis) {
  auto& cells = console.text.cells[row - 1];
  for (size_t i = 0; i < sjis.size(); ++i, ++column) {
    TextCell& cell = cells[column - 1];
    cell.byte = static_cast<uint8_t>(sjis[i]);
    cell.colour = 7;
    const auto byte = static_cast<uint8_t>(sjis[i]);
    if ((byte >= 0x81 && byte <= 0x9F) || (byte >= 0xE0 && byte <= 0xFC)) {
      cell.kind = CellKind::kLead;
      TextCell& trail = cells[column];
      trail.byte = static_cast<uint8_t>(sjis[++i]);
      trail.colour = 7;
      trail.kind = CellKind::kTrail;
      ++column;
    }
  }
}

TEST(ConsoleScreen, WritesTheConsoleInUtf8WithItsWayInAndOut) {
  // In: the alternate screen, cleared, no cursor and no wrap; out: all of it back.
  EXPECT_EQ(ConsoleScreen::Enter(), "\x1b[?1049h\x1b[?25l\x1b[?7l\x1b[0m\x1b[H\x1b[2J");
  EXPECT_EQ(ConsoleScreen::Leave(), "\x1b[0m\x1b[?7h\x1b[?25h\x1b[?1049l");
  EXPECT_EQ(ConsoleScreen::Title("velk - \xE3\x81\x8B\xE3\x81\xAA"),
            "\x1b]2;velk - \xE3\x81\x8B\xE3\x81\xAA\x07");

  auto console = std::make_unique<Console>();
  PutText(*console, 1, 1, "HELLO \x8A\xBF");  // 漢
  ConsoleScreen screen(AmbiguousWidth::kNarrow);
  const std::string first = screen.Draw(*console, false);
  EXPECT_NE(first.find("HELLO \xE6\xBC\xA2"), std::string::npos);  // UTF-8, never Shift_JIS
  EXPECT_EQ(first.find('\x82'), std::string::npos);
  EXPECT_EQ(screen.Draw(*console, false), "");  // nothing changed: nothing written

  // The entry's cursor: the writer's place saved, the cursor shown at the entry's cell;
  // off again, hidden and the writer's place back.
  screen.SetEntryCursor(true, 5, 7);
  EXPECT_EQ(screen.Draw(*console, false), "\0337\x1b[5;7H\x1b[?25h");
  screen.SetEntryCursor(false, 0, 0);
  EXPECT_EQ(screen.Draw(*console, false), "\x1b[?25l\0338");

  // Resized: every cell again, and a console window of 24 rows gets no row 25.
  PutText(*console, 25, 1, "R25");
  screen.Invalidate();
  const std::string again = screen.Draw(*console, false, 24);
  EXPECT_NE(again.find("HELLO"), std::string::npos);
  EXPECT_EQ(again.find("R25"), std::string::npos);
  EXPECT_EQ(again.find("\x1b[25;"), std::string::npos);
}

}  // namespace
}  // namespace velk::terminal
