#include "console/machine/text_screen.h"

#include <array>
#include <cstdint>
#include <cstring>

#include "console/machine/cell_stores.h"
#include "console/machine/console.h"
#include "console/services/encoding.h"
#include "console/machine/files.h"
#include "console/machine/keyboard.h"
#include "console/machine/number_form.h"
#include "console/services/run_end.h"

// SSE2 is part of every x86-64 processor.
#if defined(__x86_64__) && !defined(__EMSCRIPTEN__)
#define VELK_TEXT_SSE2 1
#include <emmintrin.h>
#endif

namespace velk {
namespace {

TextCell& Cell(int row, int column) { return console.text.cells[row - 1][column - 1]; }

// The watch of the run when it hears of the texts shown, else none.
ConsoleWatch* TextWatch() {
  ConsoleWatch* watch = console.watch;
  return watch != nullptr && watch->watchesText ? watch : nullptr;
}

// Column 1 of the next row, scrolling rows 1 to 24 on row 24: a line end, and where text
// wraps past column 80 (which a transcript keeps on one line).
void NextRow() {
  TextScreen& text = console.text;
  text.column = 1;
  if (text.row < kWindowRows) {
    ++text.row;
    return;
  }
  text.cells.ScrollWindow();
  ++text.scrolls;
}

void BlankRow(int row) {
  for (TextCell& cell : console.text.cells[row - 1]) cell = TextCell{};
}

// A cell about to be overwritten may hold half of a double-byte character: the other half
// becomes a blank, so that no half character is left on the screen.
void ReleaseCell(int row, int column) {
  TextCell& cell = Cell(row, column);
  if (cell.kind == CellKind::kLead && column < kTextColumns) {
    TextCell& other = Cell(row, column + 1);
    if (other.kind == CellKind::kTrail) other = TextCell{' ', other.colour, CellKind::kSingle};
  } else if (cell.kind == CellKind::kTrail && column > 1) {
    TextCell& other = Cell(row, column - 1);
    if (other.kind == CellKind::kLead) other = TextCell{' ', other.colour, CellKind::kSingle};
  }
}

void PutSingle(unsigned char byte) {
  TextScreen& text = console.text;
  if (text.column > kTextColumns) NextRow();
  ReleaseCell(text.row, text.column);
  Cell(text.row, text.column) =
      TextCell{byte, static_cast<uint8_t>(text.colour), CellKind::kSingle};
  ++text.column;
}

// Bytes that are written as one single-byte character: neither control bytes nor lead
// bytes.
constexpr std::array<bool, 256> kPlainByte = [] {
  std::array<bool, 256> plain{};
  for (int byte = 0x20; byte < 256; ++byte) {
    plain[byte] = !IsLeadByte(static_cast<unsigned char>(byte));
  }
  return plain;
}();

// Writes the run of plain bytes that starts at `at`, as PutSingle writes them one by one,
// and gives where the run ends. On each row only the cells at the two ends of the piece
// written can hold half of a double-byte character that reaches outside the piece.
size_t PutPlainRun(const unsigned char* bytes, size_t size, size_t at) {
  TextScreen& text = console.text;
  const uint8_t colour = static_cast<uint8_t>(text.colour);
  while (at < size && kPlainByte[bytes[at]]) {
    if (text.column > kTextColumns) NextRow();
    ReleaseCell(text.row, text.column);
    TextRow& row = text.cells[text.row - 1];
    // The piece for this row: plain bytes up to the end of the run or of the row.
    const size_t room = static_cast<size_t>(kTextColumns + 1 - text.column);
    const size_t limit = size - at < room ? size - at : room;
    size_t length = 1;
#ifdef VELK_TEXT_SSE2
    // Sixteen bytes at a time while all are 0x20 to 0x7F: a signed compare takes a byte of
    // 0x80 or more for one below 0x20, and either stops this.
    while (length + 16 <= limit) {
      const __m128i sixteen = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + at + length));
      const int stops = _mm_movemask_epi8(_mm_cmplt_epi8(sixteen, _mm_set1_epi8(0x20)));
      if (stops != 0) {
        length += static_cast<size_t>(__builtin_ctz(static_cast<unsigned>(stops)));
        break;
      }
      length += 16;
    }
#endif
    // Eight bytes at a time while all are 0x20 to 0x7F (a byte below 0x20 borrows, one of
    // 0x80 or more has its top bit: either stops this), then byte by byte.
    while (length + 8 <= limit) {
      uint64_t word;
      std::memcpy(&word, bytes + at + length, sizeof word);
      if (((word - 0x2020202020202020ull) | word) & 0x8080808080808080ull) break;
      length += 8;
    }
    while (length < limit && kPlainByte[bytes[at + length]]) ++length;
    StoreCells(row.data() + (text.column - 1), bytes + at, length, colour, RunKind::kSingles);
    at += length;
    int column = text.column + static_cast<int>(length);
    // The last cell written held the lead of a character whose trail follows: blank it.
    if (column <= kTextColumns && row[column - 1].kind == CellKind::kTrail) {
      row[column - 1] = TextCell{' ', row[column - 1].colour, CellKind::kSingle};
    }
    text.column = column;
  }
  return at;
}

// Writes the run of double-byte characters that starts at `at` (lead bytes each followed
// by a trail byte in the text) and gives where the run ends. Each character takes two
// cells of one row: one that would start on column 80 goes to the next row. As with a
// plain run, on each row only the cells at the two ends of the piece written can hold half
// of a character that reaches outside the piece.
size_t PutDoubleRun(const unsigned char* bytes, size_t size, size_t at) {
  TextScreen& text = console.text;
  const uint8_t colour = static_cast<uint8_t>(text.colour);
  while (at + 1 < size && IsLeadByte(bytes[at])) {
    if (text.column + 1 > kTextColumns) NextRow();  // never split over two rows
    ReleaseCell(text.row, text.column);
    TextRow& row = text.cells[text.row - 1];
    // The characters for this row: up to the end of the run or of the row.
    const size_t room = static_cast<size_t>(kTextColumns + 1 - text.column) / 2;
    size_t count = 1;
    while (count < room && at + 2 * count + 1 < size && IsLeadByte(bytes[at + 2 * count])) ++count;
    TextCell* cell = row.data() + (text.column - 1);
    // The cell under the last trail: a lead there loses its trail beyond the piece.
    const bool lastOverLead = cell[2 * count - 1].kind == CellKind::kLead;
    StoreCells(cell, bytes + at, 2 * count, colour, RunKind::kPairs);
    at += 2 * count;
    const int column = text.column + static_cast<int>(2 * count);
    if (lastOverLead && column <= kTextColumns && row[column - 1].kind == CellKind::kTrail) {
      row[column - 1] = TextCell{' ', row[column - 1].colour, CellKind::kSingle};
    }
    text.column = column;
  }
  return at;
}

void ClearTextWindow() {
  for (int row = 1; row <= kWindowRows; ++row) BlankRow(row);
  console.text.row = 1;
  console.text.column = 1;
}

// The bytes below 0x20 act on the cursor and are never shown. Only the line ends of 0x0A
// and 0x0D (and a tab's at column 81) scroll; no byte leaves rows 1 to 24 and columns 1
// to 81.
void ControlByte(unsigned char byte) {
  TextScreen& text = console.text;
  switch (byte) {
    case 0x07:
      Beep();
      break;
    case 0x08:
      if (text.column > 1) {
        --text.column;
        ReleaseCell(text.row, text.column);
        Cell(text.row, text.column) =
            TextCell{' ', static_cast<uint8_t>(text.colour), CellKind::kSingle};
        if (ConsoleWatch* watch = TextWatch()) watch->TakesBack();
      }
      break;
    case 0x09: {
      int blanks = 0;
      do {
        PutSingle(' ');
        ++blanks;
      } while ((text.column - 1) % 8 != 0);
      if (ConsoleWatch* watch = TextWatch()) watch->ShowsBlanks(blanks);
      break;
    }
    case 0x0A:
    case 0x0D:
      LineEnd();
      break;
    case 0x0B:
      text.row = 1;
      text.column = 1;
      break;
    case 0x0C:
      ClearTextWindow();
      break;
    case 0x1C:
      if (text.column <= kTextColumns) ++text.column;
      break;
    case 0x1D:
      if (text.column > 1) --text.column;
      break;
    case 0x1E:
      if (text.row > 1) --text.row;
      break;
    case 0x1F:
      if (text.row < kWindowRows) ++text.row;
      break;
    default:
      break;
  }
}

}  // namespace

void LineEnd() {
  NextRow();
  if (ConsoleWatch* watch = TextWatch()) watch->EndsLine();
}

void PrintText(std::string_view textBytes, bool endLine) {
  const size_t size = textBytes.size();
  for (size_t i = 0; i < size; ++i) {
    unsigned char byte = static_cast<unsigned char>(textBytes[i]);
    const size_t shown = i;  // where the characters written in this turn start
    if (byte < 0x20) {
      ControlByte(byte);
      continue;
    } else if (kPlainByte[byte]) {
      i = PutPlainRun(reinterpret_cast<const unsigned char*>(textBytes.data()), size, i) - 1;
    } else if (i + 1 < size) {
      i = PutDoubleRun(reinterpret_cast<const unsigned char*>(textBytes.data()), size, i) - 1;
    } else {
      PutSingle(byte);
    }
    if (ConsoleWatch* watch = TextWatch()) {
      watch->ShowsText(textBytes.data() + shown, i + 1 - shown);
    }
  }
  if (endLine) LineEnd();
  ShowScreen();
}

void PrintFileLine(int file, size_t piece) {
  std::string_view whole;
  if (ReadLineInPlace(file, whole, piece)) {  // the common case: printed where it was read
    PrintText(whole, true);
    return;
  }
  static std::string read;  // their room is used again by every line
  static std::string text;
  bool ended = false;
  ReadLinePiece(file, read, piece, ended);
  if (ended) {  // the whole line at once
    PrintText(read, true);
    return;
  }
  // A piece may end inside a double-byte character: its lead byte waits for the next
  // piece, so that the screen shows the character whole, as it would the whole line.
  text.clear();
  for (;;) {
    text += read;
    std::string held;
    if (!ended) {
      size_t at = 0;
      while (at < text.size()) at += IsLeadByte(static_cast<unsigned char>(text[at])) ? 2 : 1;
      if (at > text.size()) {
        held = text.back();
        text.pop_back();
      }
    }
    PrintText(text, ended);
    if (ended) return;
    text = held;
    ReadLinePiece(file, read, piece, ended);
  }
}

void PrintNumber(float value, bool endLine) { PrintText(NumberForm(value), endLine); }

void ClearScreen(int mode) {
  if (mode < 0 || mode > 2) RaiseFatal(5);
  if (mode == 0 || mode == 2) {
    ClearTextWindow();
  }
  if (mode == 0 || mode == 1) {
    console.graphics.pages[0].Blank();
  }
  console.text.row = 1;
  console.text.column = 1;
  ShowScreen();
}

void SetTextColour(int code) {
  if (code < 0 || code > 31) RaiseFatal(5);
  console.text.colour = code;
}

void BlankCharacterAt(int row, int column) {
  if (row < 1 || row > kWindowRows || column < 1 || column > kTextColumns) return;
  TextCell& cell = Cell(row, column);
  uint8_t colour = cell.colour;
  ReleaseCell(row, column);
  cell = TextCell{' ', colour, CellKind::kSingle};
}

}  // namespace velk
