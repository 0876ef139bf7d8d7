// The entry's cursor on a terminal: during an entry the terminal's own cursor stands at the
// cell of the next character, and is hidden otherwise. The screen writer counts on the
// cursor being where it left it: its position is saved (DECSC) before the cursor goes to the
// entry and restored (DECRC, with the pen saved with it) before the writer writes again.
#pragma once

#include <string>

namespace velk::terminal {

class EntryCursorBytes {
 public:
  // The console's entry cursor: row 1 to 24, column 1 to 80.
  void Set(bool on, int row, int column) { entry_ = Cell{on, on ? row : 0, on ? column : 0}; }

  // out holds what the writer wrote for this frame (perhaps nothing): puts before it what
  // takes the cursor back to the writer, and after it what shows the entry's cursor.
  void Place(std::string& out);

 private:
  struct Cell {
    bool on = false;
    int row = 0;
    int column = 0;
    bool operator==(const Cell&) const = default;
  };
  Cell entry_;     // the entry's cursor, as the console last told it
  Cell placedAt_;  // where the terminal shows it
  bool placed_ = false;
};

}  // namespace velk::terminal
