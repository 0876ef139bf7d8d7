// What the records of a run see of the console as it goes: the key waits, the keys the run
// takes and the texts the screen shows. The console tells its watch (Console::watch) at
// each of these moments; the records (console/records/run_records.h) are the watch of a
// run, and a console with none tells no one. The records read the rest from the console.
#pragma once

#include <cstddef>
#include <cstdint>

namespace velk {

// What the run waits for.
enum class WaitKind { kKey, kLine };

class ConsoleWatch {
 public:
  virtual ~ConsoleWatch() = default;

  // The run is about to wait for a single key or for an entry (after its prompt).
  virtual void Waits(WaitKind kind) = 0;
  // The run takes its next key now, typed ahead or waited for.
  virtual void TakesKey() = 0;
  // The key byte it took.
  virtual void TookKey(uint8_t byte) = 0;

  // Whether it hears of the texts shown (the four calls below): a watch that writes nothing
  // of them says no, and the screen writes its text without a call for each piece.
  bool watchesText = true;

  // Characters the screen shows: single bytes, a lead byte with its trail, or a lead byte
  // alone at the end (shown as a single byte), Shift_JIS.
  virtual void ShowsText(const char* bytes, size_t size) = 0;
  // Blanks the screen writes for a tab.
  virtual void ShowsBlanks(int count) = 0;
  // The last character of the line being printed is taken back (Backspace).
  virtual void TakesBack() = 0;
  // A line end of the text screen.
  virtual void EndsLine() = 0;
};

}  // namespace velk
