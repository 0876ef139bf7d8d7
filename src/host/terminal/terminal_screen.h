// How the terminal shows the console. Each of the 80 x 25 cells becomes one terminal cell:
// a character of the text screen in its text colour, or, where the cell holds a blank in
// normal video, the graphics beneath it as an upper half block whose foreground is the
// colour of the cell's top 8 x 8 pixels and whose background that of its bottom 8 x 8 (a
// blank on the colour of most of its pixels where the half block does not fit one column).
// ScreenWriter keeps what the terminal shows and writes only the cells that differ, in the
// terminal's character set and as wide as the terminal draws each character.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "console/machine/colours.h"
#include "console/machine/console.h"
#include "host/terminal/terminal_charset.h"

namespace velk::terminal {

// The colours of the terminal: 0 to 7 are the eight ANSI colours (AnsiColour); 8 to 15 are
// the graphics colour numbers 8 to 15, written as colours of the 256-colour palette, so
// that pictures drawn with 8 and 9 keep them apart from 0 and 1 as the window shows them.
// Both come from the tables of console/machine/colours.h.
enum TermColour : uint8_t {
  kDarkGrey = 8,
  kLightGrey = 15,
};
constexpr int kTermColours = 16;

// The 256-colour palette entry of terminal colours 8 to 15.
uint8_t PaletteEntry(uint8_t colour);

// The colour of a text colour code 0 to 31 (reverse video and blinking aside).
uint8_t TermColourFromTextColour(int code);
inline bool IsReverseTextColour(int code) { return (code & 8) != 0; }
inline bool IsBlinkingTextColour(int code) { return (code & 16) != 0; }

// The colour of a graphics colour number 0 to 15.
uint8_t TermColourFromGraphicsColour(int number);

// Counts the colours of pixels; Majority is the colour most of them show. A tie goes to a
// colour other than black, and among those to the lower terminal colour.
struct ColourCount {
  std::array<uint16_t, kTermColours> counts{};
  void Add(uint8_t graphicsColour) { ++counts[TermColourFromGraphicsColour(graphicsColour)]; }
  uint8_t Majority() const;
};

// What one terminal cell shows.
struct TermCell {
  std::array<char, 4> glyph{};  // UTF-8, not terminated
  uint8_t length = 0;           // 0: the right half of a double-width character
  bool wide = false;            // the character takes this column and the next
  bool blink = false;
  uint8_t fg = kAnsiWhite;
  uint8_t bg = kAnsiBlack;
  bool operator==(const TermCell&) const = default;
};

// How wide the terminal draws a character of ambiguous width (○, ■, …, Greek, box drawing):
// one column or two, or not known (the terminal did not say). Every double-byte character of
// CP932 is either wide everywhere or of ambiguous width.
enum class AmbiguousWidth : uint8_t { kUnknown, kNarrow, kWide };

// What the frames and the writer go by: the terminal's character set and how wide it draws
// characters of ambiguous width.
struct TerminalTraits {
  Charset charset = Charset::kUtf8;
  AmbiguousWidth ambiguous = AmbiguousWidth::kUnknown;
  // Whether a character of ambiguous width can stand in one cell: the upper half block of the
  // pictures, U+FFFD for a byte with no character. Else a picture cell is a blank on the
  // colour of most of its pixels, and such a byte shows as "?".
  bool AmbiguousFitsOneCell() const {
    return charset == Charset::kUtf8 && ambiguous != AmbiguousWidth::kWide;
  }
};

constexpr int kFrameCells = kTextRows * kTextColumns;
using Frame = std::array<TermCell, kFrameCells>;

// The upper half block, U+2580.
inline constexpr char kUpperHalfBlock[] = "\xE2\x96\x80";

// The cells of the console as the terminal shows them. With graphicsHidden the graphics
// plane shows as black.
void BuildFrame(const Console& console, bool graphicsHidden, Frame& frame,
                const TerminalTraits& traits = {});

// Writes frames to the terminal, each time only the cells that differ from the last.
class ScreenWriter {
 public:
  explicit ScreenWriter(const TerminalTraits& traits = {})
      : ambiguous_(traits.ambiguous), encoder_(traits.charset) {}

  // The terminal's content is unknown (start, resize, return from a suspension): the next
  // Render clears the terminal and writes every cell.
  void Invalidate() { valid_ = false; }

  // Appends to out the bytes that make the terminal show the frame; nothing when the
  // terminal shows it already.
  // Only the first `rows` rows are written (a terminal of 24 rows has no room for row 25,
  // which text never uses).
  void Render(const Frame& frame, std::string& out, int rows = kTextRows);

 private:
  // The pen and the cursor, kept to try two ways of writing a row.
  struct State {
    bool penKnown;
    uint8_t penFg, penBg;
    bool penBlink;
    int cursorRow, cursorColumn;
  };
  State SaveState() const {
    return {penKnown_, penFg_, penBg_, penBlink_, cursorRow_, cursorColumn_};
  }
  void RestoreState(const State& state) {
    penKnown_ = state.penKnown;
    penFg_ = state.penFg;
    penBg_ = state.penBg;
    penBlink_ = state.penBlink;
    cursorRow_ = state.cursorRow;
    cursorColumn_ = state.cursorColumn;
  }

  void RenderRows(const Frame& frame, int rows, std::string& out);
  void EraseAll(const Frame& frame, int rows, std::string& out);
  static size_t EraseAllBytesAtLeast(const Frame& frame, int rows);
  bool WorthScrolling(const Frame& frame, int rows) const;
  void ScrollUp(std::string& out);
  void RenderRow(int row, const TermCell* wanted, const TermCell* shownRow, std::string& out);
  // The shortest bytes that take the cursor to the cell.
  std::string MoveBytes(int row, int column) const;
  bool RewriteUpTo(const TermCell* row, const TermCell* shownRow, int column, size_t moveCost,
                   std::string& out);
  void MoveTo(int row, int column, std::string& out);
  void SetPen(const TermCell& cell, std::string& out);

  AmbiguousWidth ambiguous_;
  CharsetEncoder encoder_;
  Frame shown_{};
  bool valid_ = false;
  bool penKnown_ = false;
  uint8_t penFg_ = 0, penBg_ = 0;
  bool penBlink_ = false;
  // 0-based; -1: not known. The row stays known when only the column is not.
  int cursorRow_ = -1, cursorColumn_ = -1;
};

}  // namespace velk::terminal
