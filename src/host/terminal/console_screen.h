// What the Windows console display writes: the terminal's screen code (terminal_screen.h) in
// UTF-8 with virtual terminal sequences, on the console's alternate screen, so that the
// game's 80 x 25 cells stand at the top of the console window whatever its scrollback.
#pragma once

#include <string>
#include <string_view>

#include "console/machine/console.h"
#include "host/terminal/entry_cursor_bytes.h"
#include "host/terminal/terminal_screen.h"

namespace velk::terminal {

class ConsoleScreen {
 public:
  explicit ConsoleScreen(AmbiguousWidth ambiguous)
      : traits_{Charset::kUtf8, ambiguous}, writer_(traits_) {}

  // The way in: the alternate screen, cleared, without its cursor or line wrap.
  static std::string Enter();
  // The way out: the pen, the wrap and the cursor as they were, the console's own screen.
  static std::string Leave();
  // The console's title (what the kana mode shows).
  static std::string Title(std::string_view utf8);

  // The bytes that show the console: the cells that changed, then the entry's cursor. Only
  // the first `rows` rows are written (a console window of 24 rows has no room for row 25,
  // which text never uses).
  std::string Draw(const Console& console, bool graphicsHidden, int rows = kTextRows);
  void SetEntryCursor(bool on, int row, int column) { cursor_.Set(on, row, column); }
  // The console shows something else now (resized): the next Draw writes every cell.
  void Invalidate() { writer_.Invalidate(); }

 private:
  TerminalTraits traits_;
  ScreenWriter writer_;
  Frame frame_{};
  EntryCursorBytes cursor_;
};

}  // namespace velk::terminal
