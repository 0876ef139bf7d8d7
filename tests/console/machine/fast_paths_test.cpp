// The quick ways through the hottest work, against the plain rules they stand for: runs of
// single-byte and of double-byte text written a row at a time and the text window scrolled
// as a ring, picture rows laid out at once (short ones in vectors), and lines found a
// window of the file at a time.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "console/machine/graphics.h"
#include "console/machine/text_screen.h"
#include "console/services/encoding.h"
#include "data/cell_picture.h"
#include "support/console_fixture.h"

namespace velk {
namespace {

// The text window by the writing rules, cell by cell: single-byte characters, double-byte
// characters that never straddle two rows, a line end (LF), the cursor home (0x0B), right
// and left (0x1C, 0x1D), scrolling on row 24, and a character written over one half of a
// double-byte character blanking its other half (which keeps its colour); the colour is
// SetColour's.
class ScreenModel {
 public:
  struct Cell {
    uint8_t byte = ' ';
    CellKind kind = CellKind::kSingle;
    uint8_t colour = 7;
  };

  void SetColour(int colour) { colour_ = static_cast<uint8_t>(colour); }

  void Print(const std::string& text) {
    for (size_t i = 0; i < text.size(); ++i) {
      const auto byte = static_cast<unsigned char>(text[i]);
      if (byte == '\n') {
        LineEnd();
      } else if (byte == 0x0B) {
        row_ = column_ = 1;
      } else if (byte == 0x1C) {
        if (column_ <= kTextColumns) ++column_;
      } else if (byte == 0x1D) {
        if (column_ > 1) --column_;
      } else if (IsLeadByte(byte) && i + 1 < text.size()) {
        if (column_ + 1 > kTextColumns) LineEnd();
        Release(column_);
        Release(column_ + 1);
        rows_[row_ - 1][column_ - 1] = {byte, CellKind::kLead, colour_};
        rows_[row_ - 1][column_] = {static_cast<uint8_t>(text[++i]), CellKind::kTrail, colour_};
        column_ += 2;
      } else {
        if (column_ > kTextColumns) LineEnd();
        Release(column_);
        rows_[row_ - 1][column_ - 1] = {byte, CellKind::kSingle, colour_};
        ++column_;
      }
    }
  }

  void ExpectSameAsConsole(const std::string& context) const {
    ASSERT_EQ(console.text.row, row_) << context;
    ASSERT_EQ(console.text.column, column_) << context;
    for (int row = 0; row < kWindowRows; ++row) {
      for (int column = 0; column < kTextColumns; ++column) {
        const TextCell& cell = console.text.cells[row][column];
        ASSERT_EQ(cell.byte, rows_[row][column].byte) << context << " at " << row + 1 << "," << column + 1;
        ASSERT_EQ(cell.kind, rows_[row][column].kind) << context << " at " << row + 1 << "," << column + 1;
        ASSERT_EQ(cell.colour, rows_[row][column].colour) << context << " at " << row + 1 << "," << column + 1;
      }
    }
  }

 private:
  void LineEnd() {
    column_ = 1;
    if (row_ < kWindowRows) {
      ++row_;
      return;
    }
    rows_.erase(rows_.begin());
    rows_.emplace_back(kTextColumns);
  }
  void Release(int column) {
    auto& row = rows_[row_ - 1];
    if (row[column - 1].kind == CellKind::kLead && column < kTextColumns) {
      if (row[column].kind == CellKind::kTrail) row[column] = {' ', CellKind::kSingle, row[column].colour};
    } else if (row[column - 1].kind == CellKind::kTrail && column > 1) {
      if (row[column - 2].kind == CellKind::kLead) row[column - 2] = {' ', CellKind::kSingle, row[column - 2].colour};
    }
  }
  std::vector<std::vector<Cell>> rows_ = std::vector<std::vector<Cell>>(kWindowRows, std::vector<Cell>(kTextColumns));
  int row_ = 1;
  int column_ = 1;
  uint8_t colour_ = 7;
};

using FastPathTest = ConsoleTest;

TEST_F(FastPathTest, TextRunsAndScrollingWriteWhatTheCharacterRulesWrite) {
  // Random texts in random colours of single-byte runs, double-byte characters and runs of
  // them, line ends and cursor moves, long enough to wrap rows and scroll the window round
  // its ring many times, and written over what earlier texts left.
  std::mt19937 random(2024);
  ScreenModel model;
  for (int text = 0; text < 1000; ++text) {
    std::string bytes;
    const int pieces = static_cast<int>(random() % 12);
    for (int piece = 0; piece < pieces; ++piece) {
      switch (random() % 7) {
        case 0:
          bytes.append(random() % 100, static_cast<char>('A' + random() % 26));
          break;
        case 1:
          bytes += "\x82\xA0";
          break;
        case 5:
          // A run of up to 90 double-byte characters, each of its own bytes, from any
          // column: rows end with one cell left or none, and halves are overwritten.
          for (int k = static_cast<int>(random() % 91); k > 0; --k) {
            bytes += static_cast<char>(random() % 2 ? 0x88 + random() % 8 : 0xE0 + random() % 16);
            bytes += static_cast<char>(0x40 + random() % 0xBC);
          }
          break;
        case 2:
          bytes += "\xB1\xB2 ";  // half-width katakana: single-byte characters
          break;
        case 3:
          bytes += '\x0B';  // home: what follows overwrites what the rows hold
          break;
        case 4:
          bytes.append(random() % 4, '\x1D');  // left: overwrites half characters
          break;
        default:
          bytes += '\n';
      }
    }
    if (random() % 5 == 0) bytes += '\x88';  // a lead byte at the end stands alone
    const int colour = static_cast<int>(random() % 32);
    SetTextColour(colour);
    model.SetColour(colour);
    PrintText(bytes, false);
    model.Print(bytes);
    model.ExpectSameAsConsole("text " + std::to_string(text));
    if (HasFatalFailure()) return;
  }
  for (const TextCell& cell : console.text.cells[kTextRows - 1]) EXPECT_EQ(cell.byte, ' ');
}

TEST_F(FastPathTest, RunsFromEveryColumnEndOnTheRowAsTheCharacterRulesSay) {
  // Runs of every length the stores take in one piece or in several, from every column, so
  // that they end before, at and past column 80 (a double-byte character that would start
  // there goes to the next row), each over a row of double-byte characters in another
  // colour whose halves they cut.
  std::string underneath;
  for (int k = 0; k < kTextColumns / 2; ++k) underneath += "\x88\x9F";
  ScreenModel model;
  int colour = 0;
  for (bool pairs : {false, true}) {
    for (int length : {1, 2, 7, 8, 9, 15, 16, 17, 23, 24, 31, 32, 33, 47, 48, 49, 79, 80, 81}) {
      std::string run;
      for (int k = 0; k < length; ++k) {
        run += pairs ? std::string{'\xE0', static_cast<char>(0x40 + k)}
                     : std::string(1, static_cast<char>('!' + k % 90));
      }
      for (int column = 1; column <= kTextColumns; ++column) {
        const std::string text = "\x0B" + underneath + "\x0B" + std::string(column - 1, '\x1C');
        for (const std::string& piece : {text, run}) {
          colour = (colour + 5) % 32;
          SetTextColour(colour);
          model.SetColour(colour);
          PrintText(piece, false);
          model.Print(piece);
        }
        model.ExpectSameAsConsole((pairs ? "pairs, " : "singles, ") + std::to_string(length) +
                                  " from column " + std::to_string(column));
        if (HasFatalFailure()) return;
      }
    }
  }
}

// Row r of a picture drawn as its cells one by one, as the picture is defined.
void DrawRowCellByCell(const std::string& row, long long r, long long n, float s) {
  for (long long c = 1; c <= n; ++c) {
    const float x = static_cast<float>(c) * s, y = static_cast<float>(r) * s;
    if (x > kPlaneWidth) break;  // every later cell is off the plane too
    FillBox(x, y, x + s, y + s, CellColour(row, c));
  }
}

// Whether DrawPictureRow leaves a page of colour 11 as drawing the row cell by cell does.
bool DrawsAsItsCells(const std::string& row, long long r, long long n, float side) {
  console.graphics.pages[0].fill(11);
  DrawRowCellByCell(row, r, n, side);
  const auto expected = console.graphics.pages[0];
  console.graphics.pages[0].fill(11);
  DrawPictureRow(row, r, static_cast<float>(n), side);
  return console.graphics.pages[0] == expected;
}

TEST_F(FastPathTest, PictureRowsDrawWhatTheirCellsDraw) {
  const std::string row = "0123456789x98765432101234567890";
  // Whole sides, and sides whose cell edges round (half to even) so that neighbours
  // overlap, leave gaps or fall on one column, negative ones and ones out of range.
  for (float side : {1.0f, 2.0f, 3.0f, 4.0f, 7.0f, 8.0f, 9.0f, 16.0f, 50.0f, 213.0f, 320.0f,
                     639.0f, 640.0f, 641.0f, 0.1f, 0.3f, 0.5f, 0.7f, 1.5f, 2.5f, 3.3f, 12.75f,
                     100.5f, -0.5f, -1.0f, -2.5f, -7.0f, -50.5f, 1.0e30f, 3.0e38f}) {
    for (long long n : {1LL, 2LL, 16LL, 31LL, 50LL, 700LL, 100000LL}) {
      for (long long r : {1LL, 2LL, 24LL, 133LL, 399LL, 400LL}) {
        ASSERT_TRUE(DrawsAsItsCells(row, r, n, side))
            << "side " << side << " n " << n << " row " << r;
      }
    }
  }
}

TEST_F(FastPathTest, ShortRowsOfWholeSidesDrawWhatTheirCellsDraw) {
  // The rows laid out at once, at most 16 cells of 1 to 8 pixels, and the first past them
  // either way: rows shorter than their cells, bytes other than digits, and pixel rows at
  // the plane's foot, which a row reaches over.
  for (const std::string row : {"", "7", "12x4\xFF" "9:/", "0123456789x98765432101234567890"}) {
    for (float side = 1; side <= 9; ++side) {
      for (long long n = 1; n <= 17; ++n) {
        for (long long r : {1LL, 2LL, 44LL, 132LL, 133LL, 200LL, 400LL}) {
          ASSERT_TRUE(DrawsAsItsCells(row, r, n, side))
              << "row \"" << row << "\" side " << side << " n " << n << " row " << r;
        }
      }
    }
  }
}

// The lines of a file by the line rule, worked out in one pass over all its bytes.
std::vector<std::string> LinesByTheRule(const std::string& bytes) {
  const std::string file = bytes.substr(0, bytes.find('\x1A'));
  std::vector<std::string> lines;
  size_t at = 0;
  auto skipNuls = [&] {
    while (at < file.size() && file[at] == '\0') ++at;
  };
  for (skipNuls(); at < file.size(); skipNuls()) {
    std::string line;
    while (at < file.size()) {
      const char byte = file[at++];
      if (byte == '\0') continue;
      if (byte != '\r' || (!line.empty() && line.back() == '\n')) {
        line.push_back(byte);
        continue;
      }
      skipNuls();
      if (at < file.size() && file[at] == '\n') ++at;
      break;
    }
    lines.push_back(line);
  }
  return lines;
}

TEST_F(FastPathTest, LinesAcrossTheEdgesOfTheReadWindowReadAsTheLineRuleSays) {
  // Line ends, NUL bytes and 0x1A placed at and around 1 MB and 2 MB into the file, where
  // the reader takes its next window.
  using namespace std::string_literals;
  ScratchDirectory dir;
  const std::vector<std::string> tails = {"\r\nB\r\n"s, "\rB\r\n"s, "\r\0\nB"s, "\n\rB\r\n"s,
                                          "\0\0\rB"s,   "\x1A" "B\r\n"s, "A\r"s, "\r\n\r\n\r"s};
  for (size_t edge : {size_t{1} << 20, size_t{2} << 20}) {
    for (size_t before = 0; before <= 3; ++before) {
      for (const std::string& tail : tails) {
        std::string bytes(edge - before, 'x');
        bytes[100] = '\r';  // a short first line, then one long line up to the edge
        bytes += tail;
        const std::vector<std::string> expected = LinesByTheRule(bytes);
        OpenForReading(dir.Write("EDGE.TXT", bytes), 1);
        for (size_t i = 0; i < expected.size(); ++i) {
          ASSERT_EQ(ReadLine(1), expected[i]) << "edge " << edge << " - " << before << ", line " << i;
        }
        EXPECT_FATAL(ReadLine(1), 62);
        CloseFile(1);
      }
    }
  }
}

}  // namespace
}  // namespace velk
