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

void ScreenWriter::MoveTo(int row, int column, std::string& out) {
  if (row == cursorRow_ && column == cursorColumn_) return;
  out += "\x1b[";
  AppendNumber(out, row + 1);
  out += ';';
  AppendNumber(out, column + 1);
  out += 'H';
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
  const bool all = !valid_;
  if (all) {
    out += "\x1b[0m\x1b[H\x1b[2J";
    penKnown_ = false;
    cursorRow_ = 0;
    cursorColumn_ = 0;
  }
  for (int row = 0; row < std::min(rows, kTextRows); ++row) {
    int drawnUpTo = -1;  // the last column written on this row
    for (int column = 0; column < kTextColumns; ++column) {
      const int index = row * kTextColumns + column;
      if (!all && frame[index] == shown_[index]) continue;
      if (column <= drawnUpTo) continue;
      int at = column;
      if (frame[index].length == 0) {
        // The right half of a double-width character: write the character from its left.
        if (column > 0 && frame[index - 1].wide) {
          at = column - 1;
        }
      }
      const TermCell& cell = frame[row * kTextColumns + at];
      SetPen(cell, out);
      if (cell.length == 0) {
        // A right half with no character on its left; cannot come from BuildFrame.
        MoveTo(row, at, out);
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
          MoveTo(row, at, out);
          out += "  ";
          cursorRow_ = -1;
        }
        MoveTo(row, at, out);
        out += bytes;
        if (drawn == 1) out += ' ';  // the cell pair's right column
        if (drawn != 0 && at + 2 < kTextColumns) {
          cursorColumn_ = at + 2;
        } else {
          cursorRow_ = -1;  // the terminal's idea of the width, or the last column, decides
        }
        drawnUpTo = at + 1;
      } else {
        MoveTo(row, at, out);
        out += bytes;
        // No wrap: past the last column the cursor stays where it is.
        cursorColumn_ = at + 1 < kTextColumns ? at + 1 : -1;
        if (cursorColumn_ < 0) cursorRow_ = -1;
        drawnUpTo = at;
      }
    }
  }
  shown_ = frame;
  valid_ = true;
}

}  // namespace velk::terminal
