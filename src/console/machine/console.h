// The console model: the text screen over the graphics plane, the keyboard queue, the bell
// count, the open files and the run settings. One console per run; every operation of the
// game goes through the procedures declared in the console headers, which work on this
// run-wide value.
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <deque>
#include <optional>
#include <string>
#include <vector>

#include "console/machine/console_watch.h"
#include "console/machine/display.h"
#include "console/services/clock.h"

namespace velk {

constexpr int kTextRows = 25;    // row 25 is reserved and never written
constexpr int kWindowRows = 24;  // the text window: rows 1 to 24
constexpr int kTextColumns = 80;
constexpr int kPlaneWidth = 640;
constexpr int kPlaneHeight = 400;
constexpr int kPlanePixels = kPlaneWidth * kPlaneHeight;

// What a text cell holds: one single-byte character, or one half of a double-byte one.
enum class CellKind : uint8_t { kSingle, kLead, kTrail };

struct TextCell {
  uint8_t byte = ' ';
  uint8_t colour = 7;
  CellKind kind = CellKind::kSingle;
};

using TextRow = std::array<TextCell, kTextColumns>;

// The 25 rows of the text screen, indexed from 0 (row 1). The 24 rows of the text window
// are held as a ring: scrolling moves where row 1 starts and blanks one row, instead of
// moving every cell.
class TextRows {
 public:
  TextRow& operator[](size_t index) { return rows_[Stored(index)]; }
  const TextRow& operator[](size_t index) const { return rows_[Stored(index)]; }

  // Rows 2 to 24 move up by one, the old row 1 is lost and row 24 becomes blank.
  void ScrollWindow() {
    first_ = first_ + 1 == kWindowRows ? 0 : first_ + 1;
    rows_[Stored(kWindowRows - 1)].fill(TextCell{});
  }

 private:
  size_t Stored(size_t index) const {
    if (index >= static_cast<size_t>(kWindowRows)) return index;  // row 25 never moves
    const size_t stored = first_ + index;
    return stored >= static_cast<size_t>(kWindowRows) ? stored - kWindowRows : stored;
  }
  std::array<TextRow, kTextRows> rows_{};
  size_t first_ = 0;
};

struct TextScreen {
  TextRows cells;
  int row = 1;     // 1 to 24
  int column = 1;  // 1 to 81 (81: past the end of the row)
  int colour = 7;  // current text colour code, 0 to 31
  uint64_t scrolls = 0;  // how often the text window has scrolled, for the line editor
};

// The run-wide console is made with this: it lives in static storage, whose bytes start as
// zero, so its pages are colour 0 already and are left untouched until drawn on (a run that
// draws nothing never brings their 512 KB into memory).
struct InZeroStorage {};

// One page of the graphics plane, its colour numbers (0 to 15) row after row, and the rows
// that may hold another colour than 0. A write through the page's accessors (operator[],
// data(), begin(), fill) may have been anywhere; a drawing that names its rows (Rows) adds
// those alone. Blank then writes only those rows: a run that draws a portrait and clears the
// screen brings the portrait's rows into memory, not the whole page.
class PlanePage {
 public:
  using Bytes = std::array<uint8_t, kPlanePixels>;

  PlanePage() : bytes_{} {}
  explicit PlanePage(InZeroStorage) {}

  static constexpr size_t size() { return kPlanePixels; }
  const uint8_t& operator[](size_t at) const { return bytes_[at]; }
  const uint8_t* data() const { return bytes_.data(); }
  Bytes::const_iterator begin() const { return bytes_.begin(); }
  Bytes::const_iterator end() const { return bytes_.end(); }
  bool operator==(const PlanePage& other) const { return bytes_ == other.bytes_; }

  uint8_t& operator[](size_t at) {
    DrawnAnywhere();
    return bytes_[at];
  }
  uint8_t* data() {
    DrawnAnywhere();
    return bytes_.data();
  }
  Bytes::iterator begin() {
    DrawnAnywhere();
    return bytes_.begin();
  }
  Bytes::iterator end() {
    DrawnAnywhere();
    return bytes_.end();
  }
  void fill(uint8_t colour) {
    bytes_.fill(colour);
    if (colour == 0) {
      drawnFirst_ = drawnEnd_ = 0;
    } else {
      DrawnAnywhere();
    }
  }

  // Rows first to last (0 to 399; none when last < first) are to be drawn on: the start of
  // row first.
  uint8_t* Rows(int first, int last) {
    if (first <= last) {
      if (drawnFirst_ == drawnEnd_) drawnFirst_ = drawnEnd_ = first;
      drawnFirst_ = std::min(drawnFirst_, first);
      drawnEnd_ = std::max(drawnEnd_, last + 1);
    }
    return bytes_.data() + static_cast<size_t>(first) * kPlaneWidth;
  }

  // Colour 0 everywhere.
  void Blank() {
    std::fill(bytes_.begin() + static_cast<size_t>(drawnFirst_) * kPlaneWidth,
              bytes_.begin() + static_cast<size_t>(drawnEnd_) * kPlaneWidth, uint8_t{0});
    drawnFirst_ = drawnEnd_ = 0;
  }

 private:
  void DrawnAnywhere() {
    drawnFirst_ = 0;
    drawnEnd_ = kPlaneHeight;
  }

  int drawnFirst_ = 0, drawnEnd_ = 0;  // the rows [first, end) may hold another colour than 0
  Bytes bytes_;
};

struct GraphicsPlane {
  using InZeroStorage = ::velk::InZeroStorage;

  GraphicsPlane() = default;
  explicit GraphicsPlane(InZeroStorage zero) : pages{PlanePage(zero), PlanePage(zero)} {}

  std::array<PlanePage, 2> pages;
  bool hidden = false;  // while a shell command runs
};

// What the head of a play record (--record) says of the command that made it.
struct RecordSettings {
  std::string path;                  // --record; empty: no record is written
  std::string command;               // the command as given, UTF-8, for its first line
  std::string words;                 // the words of the command, joined with blanks, UTF-8
  std::vector<std::string> options;  // the options given that change the play, "--name[=VALUE]"
};

// A file a play began with, as its record holds it: what it was to the run ("character" or
// "quest") and the digest of its bytes.
struct RecordedFile {
  std::string role;
  uint64_t digest = 0;
  int line = 0;  // where the record holds it
};

// Readings of the time of day in a row that gave the same time.
struct TimeReadings {
  TimeOfDay time;
  uint64_t count = 1;
};

struct RunSettings {
  bool noShell = false;
  bool calm = false;               // --calm: a hit flash is one steady frame
  bool practice = false;           // --practice: the character file is never written
  std::optional<TimeOfDay> clock;  // --clock: every reading gives this
  std::string tracePath;           // --trace
  std::string snapshotsDir;        // --snapshots
  RecordSettings record;           // --record
  // --replay: the readings the clock gives, in turn; after the last, the last again. Empty:
  // the clock reads the local time (or gives --clock).
  std::vector<TimeReadings> replayTimes;
  // --replay: the record, the files its play began with, and whether the replay may play
  // on other files (--force).
  std::string replayPath;
  std::vector<RecordedFile> replayFiles;
  bool replayOtherFiles = false;
  std::string transcriptPath;  // --transcript
};

struct Console {
  Console() = default;
  explicit Console(GraphicsPlane::InZeroStorage zero) : graphics(zero) {}

  TextScreen text;
  GraphicsPlane graphics;
  std::deque<uint8_t> keys;  // bytes typed and not yet taken
  uint64_t beeps = 0;        // every bell sounded so far
  uint64_t frames = 0;       // trace frames written so far
  RunSettings settings;
  Display* display = nullptr;
  ConsoleWatch* watch = nullptr;  // the records of the run, or none
};

// The run-wide console.
extern Console console;

// Puts the console into its start state on the given display: blank text, cursor at row 1,
// column 1, colour 7, both graphics pages colour 0, no keys, no open files.
void SetUpConsole(Display& display, const RunSettings& settings);

// Tells the display that the screen may have changed.
void ShowScreen();

// Lets one pause of the game pass, as long as the display makes it.
void Pause(PauseKind kind);

// Names the two files of the run (Shift_JIS) where the display shows a title; the maker
// names its character alone (no scenario).
void NameTheRun(const std::string& characterFile, const std::string& scenarioFile);

}  // namespace velk
