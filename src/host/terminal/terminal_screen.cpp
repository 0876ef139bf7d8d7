#include "host/terminal/terminal_screen.h"

#include <algorithm>
#include <string_view>

#include "console/services/encoding.h"

namespace velk::terminal {
namespace {

constexpr char kReplacement[] = "\xEF\xBF\xBD";  // U+FFFD

// The first character of a text from the CP932 decoder; U+FFFD when the text does not
// start with a whole UTF-8 sequence.
uint32_t FirstCodePoint(std::string_view utf8) {
  if (utf8.empty()) return 0;
  const uint8_t lead = static_cast<uint8_t>(utf8[0]);
  const size_t length = Utf8SequenceLength(lead);
  if (length == 0 || utf8.size() < length) return 0xFFFD;
  // The bits of the lead byte that belong to the character, by sequence length.
  static constexpr uint8_t kLeadBits[5] = {0, 0x7F, 0x1F, 0x0F, 0x07};
  uint32_t cp = lead & kLeadBits[length];
  for (size_t i = 1; i < length; ++i) cp = (cp << 6) | (static_cast<uint8_t>(utf8[i]) & 0x3F);
  return cp;
}

// Characters every terminal draws two columns wide (East Asian Wide and Fullwidth). Other
// double-byte characters (Greek, Cyrillic, box drawing, many symbols) are drawn one or two
// columns wide depending on the terminal, so the writer treats them with care.
bool IsSurelyWide(uint32_t cp) {
  return (cp >= 0x1100 && cp <= 0x115F) || (cp >= 0x2E80 && cp <= 0x303E) ||
         (cp >= 0x3041 && cp <= 0x33FF) || (cp >= 0x3400 && cp <= 0x4DBF) ||
         (cp >= 0x4E00 && cp <= 0x9FFF) || (cp >= 0xA000 && cp <= 0xA4CF) ||
         (cp >= 0xAC00 && cp <= 0xD7A3) || (cp >= 0xF900 && cp <= 0xFAFF) ||
         (cp >= 0xFE30 && cp <= 0xFE4F) || (cp >= 0xFF01 && cp <= 0xFF60) ||
         (cp >= 0xFFE0 && cp <= 0xFFE6);
}

// A glyph the terminal can draw: no control character ever reaches the terminal.
void SetGlyph(TermCell& cell, const std::string& utf8) {
  std::string_view text = utf8;
  const uint32_t cp = FirstCodePoint(text);
  if (text.empty() || text.size() > cell.glyph.size() || cp < 0x20 || (cp >= 0x7F && cp < 0xA0))
    text = kReplacement;
  cell.glyph = {};
  for (size_t i = 0; i < text.size(); ++i) cell.glyph[i] = text[i];
  cell.length = static_cast<uint8_t>(text.size());
}

std::string_view Glyph(const TermCell& cell) { return {cell.glyph.data(), cell.length}; }

bool IsSpace(const TermCell& cell) { return cell.length == 1 && cell.glyph[0] == ' '; }

void AppendNumber(std::string& out, int value) { out += std::to_string(value); }

}  // namespace

uint8_t PaletteEntry(uint8_t colour) { return PaletteEntryOfGraphicsColour(colour); }

uint8_t TermColourFromTextColour(int code) { return AnsiColourOfTextColour(code); }

uint8_t TermColourFromGraphicsColour(int number) {
  number &= 15;
  if (number < 8) return AnsiColourOfGraphicsColour(number);
  return static_cast<uint8_t>(number);  // shown by its palette entry
}

uint8_t ColourCount::Majority() const {
  uint8_t best = kAnsiBlack;
  for (uint8_t colour = 1; colour < kTermColours; ++colour) {
    if (counts[colour] > counts[best] ||
        (best == kAnsiBlack && counts[colour] == counts[best] && counts[colour] > 0)) {
      best = colour;
    }
  }
  return best;
}

void BuildFrame(const Console& console, bool graphicsHidden, Frame& frame,
                const TerminalTraits& traits) {
  const bool halfBlocks = traits.AmbiguousFitsOneCell();
  const auto& page = console.graphics.pages[0];
  const bool hidden = graphicsHidden || console.graphics.hidden;
  for (int row = 0; row < kTextRows; ++row) {
    const auto& cells = console.text.cells[row];
    for (int column = 0; column < kTextColumns; ++column) {
      TermCell& out = frame[row * kTextColumns + column];
      out = TermCell{};
      const TextCell& cell = cells[column];

      if (cell.kind == CellKind::kTrail && column > 0 &&
          cells[column - 1].kind == CellKind::kLead) {
        const TermCell& lead = frame[row * kTextColumns + column - 1];
        out.fg = lead.fg;
        out.bg = lead.bg;
        out.blink = lead.blink;
        continue;  // drawn with its lead
      }

      ColourCount top, bottom;
      if (!hidden) {
        for (int y = 0; y < 16; ++y) {
          const uint8_t* pixels = &page[(row * 16 + y) * kPlaneWidth + column * 8];
          ColourCount& half = y < 8 ? top : bottom;
          for (int x = 0; x < 8; ++x) half.Add(pixels[x]);
        }
      }

      ColourCount whole = top;
      for (int i = 0; i < kTermColours; ++i) whole.counts[i] += bottom.counts[i];
      const uint8_t behind = whole.Majority();

      const bool reverse = IsReverseTextColour(cell.colour);
      if (cell.kind == CellKind::kSingle && cell.byte == ' ' && !reverse) {
        out.fg = halfBlocks ? top.Majority() : behind;
        out.bg = halfBlocks ? bottom.Majority() : behind;
        if (out.fg == out.bg) {
          SetGlyph(out, " ");
          out.fg = kAnsiWhite;
        } else {
          SetGlyph(out, kUpperHalfBlock);
        }
        continue;
      }

      const uint8_t ink = TermColourFromTextColour(cell.colour);
      out.fg = reverse ? behind : ink;
      out.bg = reverse ? ink : behind;
      out.blink = IsBlinkingTextColour(cell.colour);

      if (cell.kind == CellKind::kLead && column + 1 < kTextColumns &&
          cells[column + 1].kind == CellKind::kTrail) {
        SetGlyph(out, Utf8FromCp932Character(cell.byte, cells[column + 1].byte));
        out.wide = true;
      } else {
        SetGlyph(out, Utf8FromCp932Character(cell.byte));
        if (!halfBlocks && Glyph(out) == kReplacement) SetGlyph(out, "?");
      }
      if (IsSpace(out)) out.fg = kAnsiWhite;  // a blank shows only its background
    }
  }
}

namespace {

// No erase of the whole terminal takes fewer bytes: the pen set back and ESC [ 2 J.
constexpr size_t kEraseAllBytes = 9;

// The cell a blank of that background shows: what the terminal holds after an erase with
// the pen's background set to it.
TermCell BlankCell(uint8_t bg) {
  TermCell cell;
  SetGlyph(cell, " ");
  cell.bg = bg;
  return cell;
}

// The background most blank cells of the rows show, for the terminal to be erased to.
uint8_t CommonBlankBackground(const TermCell* cells, int count) {
  std::array<int, kTermColours> counts{};
  for (int i = 0; i < count; ++i) {
    if (IsSpace(cells[i]) && !cells[i].blink && cells[i].bg < kTermColours) ++counts[cells[i].bg];
  }
  uint8_t best = kAnsiBlack;
  for (uint8_t colour = 0; colour < kTermColours; ++colour) {
    if (counts[colour] > counts[best]) best = colour;
  }
  return best;
}

}  // namespace

std::string ScreenWriter::MoveBytes(int row, int column) const {
  if (row == cursorRow_) {
    if (column == cursorColumn_) return {};
    if (column == 0) return "\r";
  } else if (cursorRow_ >= 0 && row == cursorRow_ + 1 && column == 0) {
    return "\r\n";  // never on the terminal's last row, so never a scroll
  }
  std::string move = "\x1b[";
  if (row > 0) AppendNumber(move, row + 1);
  if (column > 0) {
    move += ';';
    AppendNumber(move, column + 1);
  }
  move += 'H';
  return move;
}

// Where the cursor stands on the row before the column, the cells between can be written
// again as they are shown when that is shorter than a move: single-byte characters the pen
// writes as it stands.
bool ScreenWriter::RewriteUpTo(const TermCell* row, const TermCell* shownRow, int column,
                               size_t moveCost, std::string& out) {
  const int from = cursorColumn_;
  if (from < 0 || from >= column || static_cast<size_t>(column - from) >= moveCost) return false;
  std::string bytes;
  for (int c = from; c < column; ++c) {
    const TermCell& cell = row[c];
    if (!(cell == shownRow[c]) || cell.length == 0 || cell.wide || cell.bg != penBg_ ||
        cell.blink != penBlink_ || (!(IsSpace(cell) && !cell.blink) && cell.fg != penFg_)) {
      return false;
    }
    const std::string glyph = encoder_.Glyph(Glyph(cell));
    if (glyph.size() != 1 || static_cast<uint8_t>(glyph[0]) >= 0x80) return false;
    bytes += glyph;
  }
  out += bytes;
  cursorColumn_ = column;
  return true;
}

void ScreenWriter::MoveTo(int row, int column, std::string& out) {
  const std::string move = MoveBytes(row, column);
  if (move.empty()) return;
  out += move;
  cursorRow_ = row;
  cursorColumn_ = column;
}

void ScreenWriter::SetPen(const TermCell& cell, std::string& out) {
  std::string params;
  const auto add = [&](std::string_view part) {
    if (!params.empty()) params += ';';
    params += part;
  };
  // The foreground of a blank that does not blink is never seen: leave the pen's.
  const bool needFg = !(IsSpace(cell) && !cell.blink);
  if (!penKnown_) {
    add("0");
    penBlink_ = false;
    penFg_ = 0xFF;
    penBg_ = 0xFF;
    penKnown_ = true;
  }
  if (cell.blink != penBlink_) {
    add(cell.blink ? "5" : "25");
    penBlink_ = cell.blink;
  }
  const auto colour = [&](char layer, uint8_t value) {
    if (value < 8) {
      add(std::string{layer, static_cast<char>('0' + value)});
    } else {
      add(std::string{layer, '8', ';', '5', ';'} + std::to_string(PaletteEntry(value)));
    }
  };
  if (needFg && cell.fg != penFg_) {
    colour('3', cell.fg);
    penFg_ = cell.fg;
  }
  if (cell.bg != penBg_) {
    colour('4', cell.bg);
    penBg_ = cell.bg;
  }
  if (!params.empty()) out += "\x1b[" + params + "m";
}

void ScreenWriter::Render(const Frame& frame, std::string& out, int rows) {
  rows = std::min(rows, kTextRows);
  const int cells = rows * kTextColumns;
  if (valid_ && std::equal(frame.begin(), frame.begin() + cells, shown_.begin())) return;
  // Other ways to the frame, each taken when it is shorter than writing the rows over what
  // they show: the whole terminal erased first (the first render must), or the text rows
  // scrolled up by one as the console scrolls them.
  const State before = SaveState();
  std::string best;
  if (valid_) {
    const Frame shown = shown_;
    const bool scrolled = rows >= kTextRows - 1 && WorthScrolling(frame, rows);
    RenderRows(frame, rows, best);
    State bestState = SaveState();
    for (const bool erase : {true, false}) {
      const bool scroll = !erase;
      if (scroll ? !scrolled : EraseAllBytesAtLeast(frame, rows) >= best.size()) continue;
      RestoreState(before);
      shown_ = shown;
      std::string other;
      if (erase) {
        EraseAll(frame, rows, other);
      } else {
        ScrollUp(other);
      }
      RenderRows(frame, rows, other);
      if (other.size() < best.size()) {
        best.swap(other);
        bestState = SaveState();
      }
    }
    RestoreState(bestState);
  } else {
    EraseAll(frame, rows, best);
    RenderRows(frame, rows, best);
  }
  out += best;
  shown_ = frame;
  valid_ = true;
}

// The terminal erased to the background most blanks show (an erase fills with the pen's
// background): those blanks need no write.
void ScreenWriter::EraseAll(const Frame& frame, int rows, std::string& out) {
  const TermCell blank = BlankCell(CommonBlankBackground(frame.data(), rows * kTextColumns));
  penKnown_ = false;
  SetPen(blank, out);
  out += "\x1b[2J";
  cursorRow_ = cursorColumn_ = -1;  // an erase leaves the cursor where it was
  shown_.fill(blank);
}

// No erase of the whole terminal leads to the frame in fewer bytes: the erase, and a byte
// at least for each cell that is no blank of the background erased to.
size_t ScreenWriter::EraseAllBytesAtLeast(const Frame& frame, int rows) {
  const int cells = rows * kTextColumns;
  const TermCell blank = BlankCell(CommonBlankBackground(frame.data(), cells));
  return kEraseAllBytes +
         static_cast<size_t>(cells - std::count(frame.begin(), frame.begin() + cells, blank));
}

// Whether many text rows show what the row below them showed: the console scrolled.
bool ScreenWriter::WorthScrolling(const Frame& frame, int rows) const {
  int moved = 0;
  for (int row = 0; row + 1 < std::min(rows, kTextRows - 1); ++row) {
    const TermCell* wanted = &frame[row * kTextColumns];
    const TermCell* below = &shown_[(row + 1) * kTextColumns];
    const TermCell* here = &shown_[row * kTextColumns];
    if (std::equal(wanted, wanted + kTextColumns, below) &&
        !std::equal(wanted, wanted + kTextColumns, here)) {
      ++moved;
    }
  }
  return moved >= 4;
}

// Rows 1 to 24 up by one in a scroll region of those rows; the new row 24 is blank on the
// pen's background.
void ScreenWriter::ScrollUp(std::string& out) {
  const TermCell blank = BlankCell(penKnown_ ? penBg_ : static_cast<uint8_t>(kAnsiBlack));
  SetPen(blank, out);
  out += "\x1b[;24r\x1b[24H\n\x1b[r";  // the region's end set back homes the cursor
  cursorRow_ = cursorColumn_ = -1;
  constexpr int kScrolled = (kTextRows - 1) * kTextColumns;
  std::copy(shown_.begin() + kTextColumns, shown_.begin() + kScrolled, shown_.begin());
  std::fill(shown_.begin() + kScrolled - kTextColumns, shown_.begin() + kScrolled, blank);
}

void ScreenWriter::RenderRows(const Frame& frame, int rows, std::string& out) {
  for (int row = 0; row < rows; ++row) {
    const TermCell* wanted = &frame[row * kTextColumns];
    TermCell* shownRow = &shown_[row * kTextColumns];
    if (std::equal(wanted, wanted + kTextColumns, shownRow)) continue;

    // The row written over what it shows, or erased first: whichever is shorter.
    const State before = SaveState();
    std::string over;
    RenderRow(row, wanted, shownRow, over);
    const State afterOver = SaveState();

    RestoreState(before);
    const TermCell blank = BlankCell(CommonBlankBackground(wanted, kTextColumns));
    std::array<TermCell, kTextColumns> erased;
    erased.fill(blank);
    std::string fresh;
    // The erase works from any column: the cursor goes where the first write is.
    int first = 0;
    while (first < kTextColumns && wanted[first] == blank) ++first;
    if (first < kTextColumns && wanted[first].length == 0 && first > 0) --first;
    if (cursorRow_ == row && cursorColumn_ >= 0) first = cursorColumn_;
    MoveTo(row, first == kTextColumns ? 0 : first, fresh);
    SetPen(blank, fresh);
    fresh += "\x1b[2K";
    RenderRow(row, wanted, erased.data(), fresh);

    if (fresh.size() < over.size()) {
      out += fresh;
    } else {
      RestoreState(afterOver);
      out += over;
    }
    std::copy(wanted, wanted + kTextColumns, shownRow);
  }
}

// Writes the cells of the row that differ from what the terminal shows there.
void ScreenWriter::RenderRow(int row, const TermCell* wanted, const TermCell* shownRow,
                             std::string& out) {
  int drawnUpTo = -1;  // the last column written on this row
  for (int column = 0; column < kTextColumns; ++column) {
    if (wanted[column] == shownRow[column]) continue;
    if (column <= drawnUpTo) continue;
    int at = column;
    if (wanted[column].length == 0) {
      // The right half of a double-width character: write the character from its left.
      if (column > 0 && wanted[column - 1].wide) {
        at = column - 1;
      }
    }
    const TermCell& cell = wanted[at];
    if (row != cursorRow_ || !RewriteUpTo(wanted, shownRow, at, MoveBytes(row, at).size(), out)) {
      MoveTo(row, at, out);
    }
    SetPen(cell, out);
    if (cell.length == 0) {
      // A right half with no character on its left; cannot come from BuildFrame.
      out += ' ';
      cursorColumn_ = at + 1 < kTextColumns ? at + 1 : -1;
      drawnUpTo = at;
      continue;
    }
    // The glyph in the terminal's set, and how many columns the terminal draws it in (0:
    // not known). A character the set has no form for is a "?".
    std::string bytes = encoder_.Glyph(Glyph(cell));
    int drawn = 1;
    if (bytes.empty()) {
      bytes = "?";
    } else if (cell.wide) {
      drawn = IsSurelyWide(FirstCodePoint(Glyph(cell))) ? 2
              : ambiguous_ == AmbiguousWidth::kNarrow   ? 1
              : ambiguous_ == AmbiguousWidth::kWide     ? 2
                                                        : 0;
    }
    if (cell.wide) {
      if (drawn == 0) {
        // Drawn one column wide or two: blank both columns first, so that the right one
        // never keeps an old character, and let the next write say where it goes.
        out += "  ";
        cursorRow_ = -1;
        MoveTo(row, at, out);
      }
      out += bytes;
      if (drawn == 1) out += ' ';  // the cell pair's right column
      if (drawn != 0 && at + 2 < kTextColumns) {
        cursorColumn_ = at + 2;
      } else {
        cursorRow_ = -1;  // the terminal's idea of the width, or the last column, decides
      }
      drawnUpTo = at + 1;
    } else {
      out += bytes;
      // No wrap: past the last column the cursor stays there, on the same row.
      cursorColumn_ = at + 1 < kTextColumns ? at + 1 : -1;
      drawnUpTo = at;
    }
  }
}

}  // namespace velk::terminal
