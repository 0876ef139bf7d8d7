// The few bytes the writer sends: whole-screen and row erases, short cursor moves, rows
// written again instead of a move, and rows 1 to 24 scrolled in a scroll region. Each
// output is read back through a small terminal that knows those sequences too (an erase
// and a scroll fill with the pen's background, as terminals do), and what it shows must be
// the frame, cell for cell.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "console/machine/console.h"
#include "host/terminal/terminal_screen.h"

namespace velk::terminal {
namespace {

// Draws console states through the writer and compares the result with the frame it was given.
// BuildFrame turns a Console into a Frame, ScreenWriter::Render gives the bytes for it,
// Terminal::Feed applies them to a grid of Cells, and Shows compares that grid with the frame. A
// writer and its Terminal must live through the same run of renders, because later output holds
// only changes and makes sense only on top of what was drawn before. One test bounds the byte
// count of single changes, the other runs long mixed sequences.
struct Cell {
  std::string glyph = " ";
  // -1 is the terminal's default colour, 0 to 7 are the basic SGR colours, and 1000 + n is palette
  // entry n, so that entry 3 and basic colour 3 stay different.
  int fg = -1, bg = -1;
  bool blink = false;
  bool right = false;  // the right half of a two-column character
};

// A terminal of 25 rows without automatic wrap: CUP, CR, LF (scrolling its region), DECSTBM,
// ED 2, EL 2, SGR; kana take two columns.
class Terminal {
 public:
  Terminal() : cells_(kTextRows * kTextColumns) {}

  // Each call must hold whole sequences and whole characters: no parser state is kept between
  // calls, and Csi reads with at(), which throws when the string ends inside a sequence.
  void Feed(const std::string& bytes) {
    for (size_t i = 0; i < bytes.size();) {
      const auto byte = static_cast<uint8_t>(bytes[i]);
      if (byte == 0x1B) {
        i = Csi(bytes, i + 1);
      } else if (byte == '\r') {
        column_ = 0, ++i;
      } else if (byte == '\n') {
        // A line feed leaves the column alone; only the carriage return goes back to column 0.
        LineFeed(), ++i;
      } else {
        ASSERT_GE(byte, 0x20) << "control byte " << int{byte};
        // The lead byte gives the length of the UTF-8 character: 0xE3 lies below 0xF0, so a kana
        // is taken as 3 bytes.
        const size_t length = byte < 0x80 ? 1 : byte < 0xE0 ? 2 : byte < 0xF0 ? 3 : 4;
        Put(bytes.substr(i, length));
        i += length;
      }
    }
  }

  const Cell& At(int row, int column) const { return cells_[row * kTextColumns + column]; }

 private:
  Cell& At(int row, int column) { return cells_[row * kTextColumns + column]; }
  // Erased cells lose glyph, blink and foreground but take the pen's current background, so a
  // writer that erases with the wrong background set is caught by Shows.
  void Blank(int row, int column) {
    At(row, column) = Cell{};
    At(row, column).bg = bg_;
  }

  // Only a line feed on the region's bottom row scrolls; elsewhere the cursor just moves down and
  // stops at the last row. With the region set to rows 1 to 24, top_ is 0 and bottom_ is 23, so
  // row 25 keeps its content.
  void LineFeed() {
    if (row_ != bottom_) {
      row_ = std::min(row_ + 1, kTextRows - 1);
      return;
    }
    for (int r = top_; r < bottom_; ++r)
      for (int c = 0; c < kTextColumns; ++c) At(r, c) = At(r + 1, c);
    for (int c = 0; c < kTextColumns; ++c) Blank(bottom_, c);
  }

  // Prints one character at the cursor. Running past the right edge is a failure, not a wrap.
  void Put(const std::string& glyph) {
    const bool wide = static_cast<uint8_t>(glyph[0]) == 0xE3;  // kana, U+3000 to U+3FFF
    const int width = wide ? 2 : 1;
    ASSERT_LE(column_ + width, kTextColumns);
    for (int c = column_; c < column_ + width; ++c) {
      // Overwriting one half of a two-column character destroys the other half too. This has to
      // happen before the new cells are stored, while the old right flags can still be read.
      if (At(row_, c).right && c > 0) Blank(row_, c - 1);
      if (c + 1 < kTextColumns && At(row_, c + 1).right) Blank(row_, c + 1);
    }
    Cell& cell = At(row_, column_);
    cell = Cell{glyph, fg_, bg_, blink_, false};
    if (wide) At(row_, column_ + 1) = Cell{"", fg_, bg_, blink_, true};
    // After the last column the cursor stays there, as automatic wrap is off.
    column_ = std::min(column_ + width, kTextColumns - 1);
  }

  // Takes the index just after the ESC byte and returns the index just after the sequence's final
  // byte, where Feed goes on.
  size_t Csi(const std::string& bytes, size_t i) {
    EXPECT_EQ(bytes.at(i), '[');
    ++i;
    const bool privateMode = bytes.at(i) == '?';
    if (privateMode) ++i;
    // -1 marks a parameter that was left out, so param() can tell it from a written 0 and use the
    // default instead.
    std::vector<int> params{-1};
    for (; isdigit(bytes.at(i)) || bytes.at(i) == ';'; ++i) {
      if (bytes[i] == ';') {
        params.push_back(-1);
      } else {
        // The first digit lifts the -1 to 0 before it is added: "12" goes from -1 to 1 to 12.
        params.back() = std::max(params.back(), 0) * 10 + (bytes[i] - '0');
      }
    }
    const char final = bytes.at(i++);
    const auto param = [&](size_t k, int otherwise) {
      return k < params.size() && params[k] >= 0 ? params[k] : otherwise;
    };
    // Private modes, such as showing or hiding the cursor, change no cell, so they are read past
    // and ignored.
    if (privateMode) return i;
    switch (final) {
      case 'H':
        row_ = param(0, 1) - 1, column_ = param(1, 1) - 1;
        break;
      case 'r':
        // Parameters count from 1 and include the bottom row; a missing bottom means the last row.
        // Setting a region also sends the cursor home, so the writer has to place it again
        // afterwards.
        top_ = param(0, 1) - 1, bottom_ = param(1, kTextRows) - 1;
        row_ = column_ = 0;
        break;
      case 'J':
        EXPECT_EQ(param(0, 0), 2);
        for (int r = 0; r < kTextRows; ++r)
          for (int c = 0; c < kTextColumns; ++c) Blank(r, c);
        break;
      case 'K':
        EXPECT_EQ(param(0, 0), 2);
        for (int c = 0; c < kTextColumns; ++c) Blank(row_, c);
        break;
      case 'm':
        for (size_t k = 0; k < params.size(); ++k) {
          // A left-out parameter counts as 0, so a bare ESC [ m resets the pen.
          const int p = std::max(params[k], 0);
          if (p == 0) {
            fg_ = bg_ = -1, blink_ = false;
          } else if (p == 5 || p == 25) {
            blink_ = p == 5;
          } else if (p >= 30 && p <= 37) {
            fg_ = p - 30;
          } else if (p >= 40 && p <= 47) {
            bg_ = p - 40;
          } else if ((p == 38 || p == 48) && k + 2 < params.size()) {
            (p == 38 ? fg_ : bg_) = 1000 + params[k + 2];
            // Skips the two parameters already used: 38;5;12 stores 1012 as foreground, and 5 must
            // not be read again as blink.
            k += 2;
          } else {
            ADD_FAILURE() << "SGR " << p;
          }
        }
        break;
      default:
        ADD_FAILURE() << "escape final " << final;
    }
    return i;
  }

  std::vector<Cell> cells_;
  int row_ = 0, column_ = 0, top_ = 0, bottom_ = kTextRows - 1;
  int fg_ = -1, bg_ = -1;
  bool blink_ = false;
};

// Maps a frame colour to the numbers Cell uses. Colours from 8 up get the same 1000 offset that
// the 38 and 48 branch of Csi adds.
int Colour(uint8_t colour) { return colour < 8 ? colour : 1000 + PaletteEntry(colour); }

::testing::AssertionResult Shows(const Terminal& term, const Frame& frame, int rows = kTextRows) {
  for (int r = 0; r < rows; ++r) {
    for (int c = 0; c < kTextColumns; ++c) {
      const TermCell& want = frame[r * kTextColumns + c];
      const Cell& got = term.At(r, c);
      // A frame cell of length 0 is the second column of a wide character, so the terminal must
      // have a right half there. Its colours are not compared.
      if (want.length == 0) {
        if (!got.right) return ::testing::AssertionFailure() << "cell " << r + 1 << "," << c + 1;
        continue;
      }
      const std::string glyph(want.glyph.data(), want.length);
      // The foreground of a space cannot be seen, so the writer may leave it different; background
      // and blink still have to match.
      if (got.glyph != glyph || got.bg != Colour(want.bg) || got.blink != want.blink ||
          (glyph != " " && got.fg != Colour(want.fg))) {
        return ::testing::AssertionFailure()
               << "cell " << r + 1 << "," << c + 1 << " shows '" << got.glyph << "' bg " << got.bg
               << ", wanted '" << glyph << "' bg " << Colour(want.bg);
      }
    }
  }
  return ::testing::AssertionSuccess();
}

// Row and column count from 0 and text is cut at the right edge. Only 0x82 is taken as a lead
// byte, so double-byte text is limited to characters that start with it, such as the kana used
// here.
void Put(Console& console, int row, int column, const std::string& sjis, int colour = 7) {
  auto& cells = console.text.cells[row];
  for (size_t i = 0; i < sjis.size() && column < kTextColumns; ++i, ++column) {
    const auto byte = static_cast<uint8_t>(sjis[i]);
    cells[column] = TextCell{};
    cells[column].byte = byte;
    cells[column].colour = static_cast<uint8_t>(colour);
    if (byte == 0x82 && column + 1 < kTextColumns) {
      cells[column].kind = CellKind::kLead;
      cells[column + 1].byte = static_cast<uint8_t>(sjis[++i]);
      cells[column + 1].colour = static_cast<uint8_t>(colour);
      cells[++column].kind = CellKind::kTrail;
    } else {
      cells[column].kind = CellKind::kSingle;
    }
  }
}

// Moves rows 2 to 24 up by one and empties row 24. Row 25 is not touched, which matches a scroll
// region of rows 1 to 24.
void ScrollText(Console& console) {
  for (int row = 0; row < kTextRows - 2; ++row)
    console.text.cells[row] = console.text.cells[row + 1];
  console.text.cells[kTextRows - 2] = {};
}

void FillPicture(Console& console, uint8_t colour) {
  for (auto& pixel : console.graphics.pages[0]) pixel = colour;
}

// The text depends on n alone. For n = 0 the words run slime, gold, king, sword and so on, since
// the next index is the length so far plus n, modulo 6; the loop stops at 41 characters, the first
// length not below 40.
std::string TextLine(int n) {
  static const char* const kWords[] = {"slime", "sword", "inn", "king", "cave", "gold"};
  std::string line;
  while (line.size() < 40 + static_cast<size_t>(n % 30)) line += kWords[(line.size() + n) % 6];
  return line;
}

void FullText(Console& console) {
  for (int row = 0; row < 24; ++row) Put(console, row, 0, TextLine(row), 1 + row % 7);
}

struct ChangeCase {
  const char* name;
  std::function<void(Console&)> before, change;
  // Upper limit for the second render only, the one that carries the change.
  size_t atMost;  // bytes
};

TEST(TerminalBytes, CommonChangesTakeFewBytesAndShowTheFrame) {
  const std::string kana = "\x82\xB1\x82\xF1";  // こん
  const std::vector<ChangeCase> cases = {
      {"a full screen cleared", FullText, [](Console& c) { c.text = TextScreen{}; }, 16},
      {"cleared over a blue picture", [](Console& c) { FullText(c), FillPicture(c, 1); },
       [](Console& c) { c.text = TextScreen{}; }, 16},
      {"a 40-character line", [](Console&) {},
       [](Console& c) { Put(c, 9, 0, std::string(20, 'a') + std::string(20, 'b')); }, 52},
      {"the text scrolled by a row", FullText,
       [](Console& c) {
         ScrollText(c);
         Put(c, 23, 0, "a new line at the bottom");
       },
       60},
      {"scrolled over a picture", [](Console& c) { FullText(c), FillPicture(c, 4); },
       [](Console& c) {
         ScrollText(c);
         Put(c, 23, 0, "more");
       },
       2000},
      {"rows blanked but a kana and a blinking blank", FullText,
       [&](Console& c) {
         for (int row = 3; row < 9; ++row) c.text.cells[row] = {};
         Put(c, 5, 70, kana, 6);
         // Blank() never sets blink, so where the frame has this space blinking an erase cannot
         // produce it and the space must be printed.
         Put(c, 7, 78, " ", 16 + 7);
       },
       150},
      {"a gap of one unchanged letter", [](Console& c) { Put(c, 2, 0, "abcdef"); },
       [](Console& c) { Put(c, 2, 0, "X"), Put(c, 2, 2, "Y"); }, 16},
  };
  for (const ChangeCase& c : cases) {
    SCOPED_TRACE(c.name);
    auto console = std::make_unique<Console>();
    c.before(*console);
    ScreenWriter writer;
    Terminal term;
    Frame frame;
    std::string out;
    BuildFrame(*console, false, frame);
    writer.Render(frame, out);
    term.Feed(out);
    // Stops the test here, since the second render builds on this picture and would prove nothing
    // if it were wrong.
    ASSERT_TRUE(Shows(term, frame));
    c.change(*console);
    BuildFrame(*console, false, frame);
    // Drops the first full paint, so that the size checked below counts the change alone.
    out.clear();
    writer.Render(frame, out);
    term.Feed(out);
    EXPECT_TRUE(Shows(term, frame));
    EXPECT_LE(out.size(), c.atMost);
  }
}

TEST(TerminalBytes, ScrollsClearsAndLinesKeepTheTerminalInStep) {
  // A story: lines printed, the text scrolled, the screen cleared now and then, pictures
  // behind; after each render the terminal shows exactly the frame, on 24 rows and on 25.
  for (const int rows : {24, 25}) {
    SCOPED_TRACE(rows);
    // A constant seed repeats the same steps on every run of a build, so the step named in a
    // failure can be reached again.
    std::mt19937 random(11);
    auto console = std::make_unique<Console>();
    ScreenWriter writer;
    Terminal term;
    Frame frame;
    for (int step = 0; step < 300; ++step) {
      switch (random() % 8) {
        case 0:
          console->text = TextScreen{};
          break;
        case 1:
          FillPicture(*console, static_cast<uint8_t>(random() % 16));
          break;
        case 2:
        case 3:
          // Scrolling is followed by a printed line, so two of the eight draws give a scroll and a
          // new line in one render.
          ScrollText(*console);
          [[fallthrough]];
        default:
          Put(*console, static_cast<int>(random() % 24), static_cast<int>(random() % 60),
              random() % 4 == 0 ? "\x82\xB1\x82\xF1 " + TextLine(step) : TextLine(step),
              static_cast<int>(random() % 32));
      }
      if (step % 7 == 0) {
        // The largest x is 599 and the largest y is 379, so the 40 by 20 block stays inside a 640
        // by 400 picture.
        const int x = static_cast<int>(random() % 600), y = static_cast<int>(random() % 380);
        for (int yy = y; yy < y + 20; ++yy)
          for (int xx = x; xx < x + 40; ++xx) console->graphics.pages[0][yy * kPlaneWidth + xx] = 2;
      }
      BuildFrame(*console, false, frame);
      std::string out;
      writer.Render(frame, out, rows);
      term.Feed(out);
      // Ends at the first wrong step, because every later render starts from the screen this one
      // left.
      ASSERT_TRUE(Shows(term, frame, rows)) << "step " << step;
    }
  }
}

}  // namespace
}  // namespace velk::terminal
