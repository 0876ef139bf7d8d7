// The terminal display: the cells it builds from the console, the redraw of changed cells
// only, and the display itself on a pseudo-terminal. What reaches the terminal is read
// back through a small model of a terminal (cursor moves, colours, wide characters, no
// automatic wrap), so the tests check what the player would see, not the bytes.
#include "host/terminal/terminal_screen.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <iconv.h>
#include <locale.h>
#include <poll.h>
#include <sched.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <memory>
#include <optional>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "console/machine/console.h"
#include "console/services/messages.h"
#include "console/services/run_end.h"
#include "console/machine/display.h"
#include "host/terminal/terminal_display.h"

namespace velk::terminal {
namespace {

// ---------------------------------------------------------------------------------------
// A model terminal: ESC [ r ; c H, ESC [ 2 J, ESC [ 2 K, SGR (0, 5, 25, 30-37, 40-47,
// 38;5;n, 48;5;n), BEL, CR, LF and UTF-8 text. Kana, kanji and fullwidth forms take two
// columns; every other character one, as most terminals draw Greek and box drawing, or,
// with ambiguousWide, two (but ASCII and half-width katakana), as terminals set up for CJK
// text draw them.

constexpr int kDefault = -1;

struct ModelCell {
  std::string glyph = " ";
  int fg = kDefault;
  int bg = kDefault;
  bool blink = false;
  bool continuation = false;  // the right half of a two-column character
};

class ModelTerminal {
 public:
  explicit ModelTerminal(int rows = kTextRows, int columns = kTextColumns,
                         bool ambiguousWide = false)
      : rows_(rows),
        columns_(columns),
        ambiguousWide_(ambiguousWide),
        cells_(static_cast<size_t>(rows * columns)) {}

  void Feed(const std::string& bytes) {
    for (size_t i = 0; i < bytes.size();) {
      const auto byte = static_cast<uint8_t>(bytes[i]);
      if (byte == 0x1B) {
        i = Escape(bytes, i + 1);
      } else if (byte == 0x07) {
        ++bells;
        ++i;
      } else if (byte == '\r') {
        column = 0;
        ++i;
      } else if (byte == '\n') {
        if (row < rows_ - 1) ++row;
        ++i;
      } else {
        size_t length = byte < 0x80 ? 1 : byte < 0xE0 ? 2 : byte < 0xF0 ? 3 : 4;
        Put(bytes.substr(i, length));
        i += length;
      }
    }
  }

  const ModelCell& At(int r, int c) const { return cells_[static_cast<size_t>(r * columns_ + c)]; }

  std::string RowText(int r) const {
    std::string text;
    for (int c = 0; c < columns_; ++c) {
      if (!At(r, c).continuation) text += At(r, c).glyph;
    }
    while (!text.empty() && text.back() == ' ') text.pop_back();
    return text;
  }

  int row = 0;
  int column = 0;
  int bells = 0;
  bool cursorVisible = true;
  bool autowrap = true;

 private:
  ModelCell& Cell(int r, int c) { return cells_[static_cast<size_t>(r * columns_ + c)]; }

  bool TwoColumns(uint32_t cp) const {
    if ((cp >= 0x3000 && cp <= 0x9FFF) || (cp >= 0xFF01 && cp <= 0xFF60)) return true;
    return ambiguousWide_ && cp >= 0xA0 && !(cp >= 0xFF61 && cp <= 0xFF9F);
  }

  void Blank(int r, int c) {
    ModelCell& cell = Cell(r, c);
    cell = ModelCell{};
    cell.bg = bg_;
  }

  void Put(const std::string& glyph) {
    uint32_t cp = static_cast<uint8_t>(glyph[0]);
    if (glyph.size() == 2) {
      cp = ((cp & 0x1F) << 6) | (static_cast<uint8_t>(glyph[1]) & 0x3F);
    } else if (glyph.size() == 3) {
      cp = ((cp & 0x0F) << 12) | ((static_cast<uint8_t>(glyph[1]) & 0x3F) << 6) |
           (static_cast<uint8_t>(glyph[2]) & 0x3F);
    }
    ASSERT_GE(cp, 0x20u) << "control character written";
    const int width = TwoColumns(cp) ? 2 : 1;
    ASSERT_FALSE(autowrap) << "text written while the terminal wraps";
    ASSERT_LE(column + width, columns_) << "character past the last column";
    // A character written over half of a two-column one blanks its other half.
    for (int c = column; c < column + width; ++c) {
      if (Cell(row, c).continuation && c > 0) Blank(row, c - 1);
      if (c + 1 < columns_ && Cell(row, c + 1).continuation) Blank(row, c + 1);
    }
    ModelCell& cell = Cell(row, column);
    cell.glyph = glyph;
    cell.fg = fg_;
    cell.bg = bg_;
    cell.blink = blink_;
    cell.continuation = false;
    if (width == 2) {
      ModelCell& right = Cell(row, column + 1);
      right = cell;
      right.glyph.clear();
      right.continuation = true;
    }
    column = std::min(column + width, columns_ - 1);
  }

  size_t Escape(const std::string& bytes, size_t i) {
    EXPECT_LT(i, bytes.size());
    EXPECT_EQ(bytes[i], '[') << "unknown escape";
    ++i;
    bool privateMode = false;
    if (i < bytes.size() && bytes[i] == '?') {
      privateMode = true;
      ++i;
    }
    std::vector<int> params;
    std::string number;
    while (i < bytes.size() && ((bytes[i] >= '0' && bytes[i] <= '9') || bytes[i] == ';')) {
      if (bytes[i] == ';') {
        params.push_back(number.empty() ? kDefault : std::stoi(number));
        number.clear();
      } else {
        number += bytes[i];
      }
      ++i;
    }
    params.push_back(number.empty() ? kDefault : std::stoi(number));
    EXPECT_LT(i, bytes.size());
    const char final = bytes[i++];
    const auto param = [&](size_t k, int otherwise) {
      return k < params.size() && params[k] != kDefault ? params[k] : otherwise;
    };
    if (privateMode) {
      if (param(0, 0) == 25) cursorVisible = final == 'h';
      if (param(0, 0) == 7) autowrap = final == 'h';
    } else if (final == 'H') {
      row = param(0, 1) - 1;
      column = param(1, 1) - 1;
    } else if (final == 'J') {
      EXPECT_EQ(param(0, 0), 2);
      for (int r = 0; r < rows_; ++r)
        for (int c = 0; c < columns_; ++c) Blank(r, c);
    } else if (final == 'K') {
      EXPECT_EQ(param(0, 0), 2);
      for (int c = 0; c < columns_; ++c) Blank(row, c);
    } else if (final == 'm') {
      for (size_t k = 0; k < params.size(); ++k) {
        const int p = params[k] == kDefault ? 0 : params[k];
        if (p == 0) {
          fg_ = bg_ = kDefault;
          blink_ = false;
        } else if (p == 5) {
          blink_ = true;
        } else if (p == 25) {
          blink_ = false;
        } else if (p >= 30 && p <= 37) {
          fg_ = p - 30;
        } else if (p >= 40 && p <= 47) {
          bg_ = p - 40;
        } else if ((p == 38 || p == 48) && k + 2 < params.size() && params[k + 1] == 5) {
          (p == 38 ? fg_ : bg_) = 1000 + params[k + 2];
          k += 2;
        } else {
          ADD_FAILURE() << "unexpected SGR " << p;
        }
      }
    } else {
      ADD_FAILURE() << "unexpected escape final " << final;
    }
    return i;
  }

  int rows_;
  int columns_;
  bool ambiguousWide_;
  std::vector<ModelCell> cells_;
  int fg_ = kDefault;
  int bg_ = kDefault;
  bool blink_ = false;
};

int ModelColour(uint8_t colour) { return colour < 8 ? colour : 1000 + PaletteEntry(colour); }

// What a terminal in the set reads in the bytes: UTF-8 for the model.
std::string AsUtf8(Charset charset, const std::string& bytes) {
  if (charset == Charset::kUtf8) return bytes;
  iconv_t cd = iconv_open("UTF-8", charset == Charset::kShiftJis ? "CP932" : "EUC-JP-MS");
  EXPECT_NE(cd, reinterpret_cast<iconv_t>(-1));
  std::string out(bytes.size() * 3 + 16, '\0');
  char* in = const_cast<char*>(bytes.data());
  size_t inLeft = bytes.size();
  char* at = out.data();
  size_t outLeft = out.size();
  EXPECT_NE(iconv(cd, &in, &inLeft, &at, &outLeft), static_cast<size_t>(-1))
      << "bytes that are no text of the set";
  iconv_close(cd);
  out.resize(out.size() - outLeft);
  return out;
}

// Whether the model terminal shows the frame. A terminal whose set has no U+FFFD shows "?"
// for it.
::testing::AssertionResult Shows(const ModelTerminal& term, const Frame& frame,
                                 Charset charset = Charset::kUtf8) {
  for (int r = 0; r < kTextRows; ++r) {
    for (int c = 0; c < kTextColumns; ++c) {
      const TermCell& want = frame[r * kTextColumns + c];
      if (want.length == 0) continue;  // checked with its left half
      const ModelCell& got = term.At(r, c);
      std::string glyph(want.glyph.data(), want.length);
      if (charset != Charset::kUtf8 && glyph == "\xEF\xBF\xBD") glyph = "?";
      const bool blank = glyph == " ";
      if (got.glyph != glyph || got.bg != ModelColour(want.bg) ||
          (!blank && got.fg != ModelColour(want.fg)) || got.blink != want.blink) {
        return ::testing::AssertionFailure()
               << "cell " << r + 1 << "," << c + 1 << ": shows '" << got.glyph << "' fg " << got.fg
               << " bg " << got.bg << " blink " << got.blink << ", wanted '" << glyph << "' fg "
               << ModelColour(want.fg) << " bg " << ModelColour(want.bg) << " blink " << want.blink;
      }
      if (want.wide) {
        const ModelCell& right = term.At(r, c + 1);
        const bool ok =
            right.continuation || (right.glyph == " " && right.bg == ModelColour(want.bg));
        if (!ok) {
          return ::testing::AssertionFailure() << "cell " << r + 1 << "," << c + 2 << " keeps '"
                                               << right.glyph << "' beside a wide character";
        }
      }
    }
  }
  return ::testing::AssertionSuccess();
}

// ---------------------------------------------------------------------------------------
// Console fixtures.

std::unique_ptr<Console> BlankConsole() { return std::make_unique<Console>(); }

void PutText(Console& console, int row, int column, const std::string& sjis, int colour = 7) {
  auto& cells = console.text.cells[row - 1];
  for (size_t i = 0; i < sjis.size(); ++i, ++column) {
    TextCell& cell = cells[column - 1];
    cell.byte = static_cast<uint8_t>(sjis[i]);
    cell.colour = static_cast<uint8_t>(colour);
    const auto byte = static_cast<uint8_t>(sjis[i]);
    if ((byte >= 0x81 && byte <= 0x9F) || (byte >= 0xE0 && byte <= 0xFC)) {
      cell.kind = CellKind::kLead;
      TextCell& trail = cells[column];
      trail.byte = static_cast<uint8_t>(sjis[++i]);
      trail.colour = static_cast<uint8_t>(colour);
      trail.kind = CellKind::kTrail;
      ++column;
    } else {
      cell.kind = CellKind::kSingle;
    }
  }
}

void Fill(Console& console, int x1, int y1, int x2, int y2, uint8_t colour) {
  for (int y = y1; y <= y2; ++y)
    for (int x = x1; x <= x2; ++x) console.graphics.pages[0][y * kPlaneWidth + x] = colour;
}

const TermCell& CellAt(const Frame& frame, int row, int column) {
  return frame[(row - 1) * kTextColumns + (column - 1)];
}

std::string Glyph(const TermCell& cell) { return {cell.glyph.data(), cell.length}; }

// ---------------------------------------------------------------------------------------

TEST(TerminalColours, TextCodesAndGraphicsNumbersHaveTheirOwnOrders) {
  // Text: 0 black, 1 blue, 2 green, 3 cyan, 4 red, 5 magenta, 6 yellow, 7 white.
  const uint8_t text[8] = {kAnsiBlack, kAnsiBlue,    kAnsiGreen,  kAnsiCyan,
                           kAnsiRed,   kAnsiMagenta, kAnsiYellow, kAnsiWhite};
  // Graphics: 0 black, 1 blue, 2 red, 3 magenta, 4 green, 5 cyan, 6 yellow, 7 white.
  const uint8_t graphics[8] = {kAnsiBlack, kAnsiBlue, kAnsiRed,    kAnsiMagenta,
                               kAnsiGreen, kAnsiCyan, kAnsiYellow, kAnsiWhite};
  for (int i = 0; i < 8; ++i) {
    EXPECT_EQ(TermColourFromTextColour(i), text[i]) << i;
    for (int variant : {8, 16, 24}) EXPECT_EQ(TermColourFromTextColour(i + variant), text[i]);
    EXPECT_EQ(TermColourFromGraphicsColour(i), graphics[i]) << i;
  }
  for (int code = 0; code < 32; ++code) {
    EXPECT_EQ(IsReverseTextColour(code), (code >= 8 && code < 16) || code >= 24) << code;
    EXPECT_EQ(IsBlinkingTextColour(code), code >= 16) << code;
  }
  // 8 to 15 are colours of their own, none of them one of 0 to 7.
  for (int number = 8; number < 16; ++number) {
    EXPECT_EQ(TermColourFromGraphicsColour(number), number);
  }
  EXPECT_EQ(PaletteEntry(8), 240);   // dark grey
  EXPECT_EQ(PaletteEntry(9), 18);    // dark blue
  EXPECT_EQ(PaletteEntry(15), 248);  // light grey
}

TEST(TerminalColours, MajorityOfPixels) {
  struct Case {
    const char* name;
    std::vector<std::pair<uint8_t, int>> pixels;  // graphics colour, how many
    uint8_t majority;
  };
  const Case cases[] = {
      {"all black", {{0, 64}}, kAnsiBlack},
      {"most red", {{2, 33}, {0, 31}}, kAnsiRed},
      {"most black", {{0, 33}, {2, 31}}, kAnsiBlack},
      {"tie with black goes to the colour", {{0, 32}, {4, 32}}, kAnsiGreen},
      {"largest of several", {{1, 20}, {2, 22}, {0, 12}, {7, 10}}, kAnsiRed},
      {"tie of two colours goes to the lower", {{1, 32}, {2, 32}}, kAnsiRed},
      {"9 is not blue", {{9, 40}, {1, 24}}, 9},
      {"8 is not black", {{8, 33}, {0, 31}}, kDarkGrey},
  };
  for (const Case& c : cases) {
    ColourCount count;
    for (auto [colour, n] : c.pixels)
      for (int i = 0; i < n; ++i) count.Add(colour);
    EXPECT_EQ(count.Majority(), c.majority) << c.name;
  }
}

TEST(TerminalFrame, GraphicsShowAsHalfBlocksUnderBlankCells) {
  auto console = BlankConsole();
  // Cell (1, 1): top half red, bottom half blue.
  Fill(*console, 0, 0, 7, 7, 2);
  Fill(*console, 0, 8, 7, 15, 1);
  // Cell (1, 2): all green: a plain blank on green.
  Fill(*console, 8, 0, 15, 15, 4);
  // Cell (2, 1): 5 of the 8 top rows yellow (majority), bottom half 3 of 8 rows white.
  Fill(*console, 0, 16, 7, 20, 6);
  Fill(*console, 0, 24, 7, 26, 7);
  // Cell (25, 80): row 25 shows the graphics too.
  Fill(*console, 632, 384, 639, 391, 5);
  Frame frame;
  BuildFrame(*console, false, frame);

  const TermCell& both = CellAt(frame, 1, 1);
  EXPECT_EQ(Glyph(both), kUpperHalfBlock);
  EXPECT_EQ(both.fg, kAnsiRed);
  EXPECT_EQ(both.bg, kAnsiBlue);
  const TermCell& green = CellAt(frame, 1, 2);
  EXPECT_EQ(Glyph(green), " ");
  EXPECT_EQ(green.bg, kAnsiGreen);
  const TermCell& mixed = CellAt(frame, 2, 1);
  EXPECT_EQ(Glyph(mixed), kUpperHalfBlock);
  EXPECT_EQ(mixed.fg, kAnsiYellow);
  EXPECT_EQ(mixed.bg, kAnsiBlack);
  const TermCell& corner = CellAt(frame, 25, 80);
  EXPECT_EQ(Glyph(corner), kUpperHalfBlock);
  EXPECT_EQ(corner.fg, kAnsiCyan);
  EXPECT_EQ(Glyph(CellAt(frame, 3, 3)), " ");
  EXPECT_EQ(CellAt(frame, 3, 3).bg, kAnsiBlack);

  // While a shell command runs the graphics are hidden.
  BuildFrame(*console, true, frame);
  EXPECT_EQ(Glyph(CellAt(frame, 1, 1)), " ");
  EXPECT_EQ(CellAt(frame, 1, 1).bg, kAnsiBlack);
  console->graphics.hidden = true;
  BuildFrame(*console, false, frame);
  EXPECT_EQ(CellAt(frame, 1, 2).bg, kAnsiBlack);
}

TEST(TerminalFrame, TextCellsInTheirColours) {
  auto console = BlankConsole();
  Fill(*console, 0, 0, 639, 15, 1);         // row 1 over blue graphics
  PutText(*console, 1, 1, "A", 4);          // red
  PutText(*console, 1, 2, "B", 12);         // red, reverse video
  PutText(*console, 1, 3, "C", 18);         // green, blinking
  PutText(*console, 1, 4, " ", 13);         // a reverse-video blank: a magenta block
  PutText(*console, 1, 5, "\x82\xB1", 7);   // こ
  PutText(*console, 1, 7, "\xB1", 6);       // ｱ, half-width
  PutText(*console, 2, 79, "\x82\xB1", 7);  // a wide character in the last two columns
  Frame frame;
  BuildFrame(*console, false, frame);

  const TermCell& a = CellAt(frame, 1, 1);
  EXPECT_EQ(Glyph(a), "A");
  EXPECT_EQ(a.fg, kAnsiRed);
  EXPECT_EQ(a.bg, kAnsiBlue);  // the graphics behind
  EXPECT_FALSE(a.blink);
  const TermCell& b = CellAt(frame, 1, 2);
  EXPECT_EQ(b.fg, kAnsiBlue);
  EXPECT_EQ(b.bg, kAnsiRed);
  const TermCell& c = CellAt(frame, 1, 3);
  EXPECT_EQ(c.fg, kAnsiGreen);
  EXPECT_TRUE(c.blink);
  const TermCell& block = CellAt(frame, 1, 4);
  EXPECT_EQ(Glyph(block), " ");
  EXPECT_EQ(block.bg, kAnsiMagenta);
  const TermCell& ko = CellAt(frame, 1, 5);
  EXPECT_EQ(Glyph(ko), "\xE3\x81\x93");
  EXPECT_TRUE(ko.wide);
  EXPECT_EQ(CellAt(frame, 1, 6).length, 0);
  EXPECT_EQ(Glyph(CellAt(frame, 1, 7)), "\xEF\xBD\xB1");
  EXPECT_FALSE(CellAt(frame, 1, 7).wide);
  EXPECT_TRUE(CellAt(frame, 2, 79).wide);
}

TEST(TerminalFrame, NoControlCharacterReachesTheTerminal) {
  auto console = BlankConsole();
  const std::string odd = {'\x01', '\x1B', '\x7F', '\x80', '\xA0', '\xFD', '\xFF'};
  PutText(*console, 1, 1, odd);
  console->text.cells[1][0] = {0x82, 7, CellKind::kLead};   // a lead byte with no trail
  console->text.cells[1][5] = {0xB1, 7, CellKind::kTrail};  // a trail with no lead
  Frame frame;
  BuildFrame(*console, false, frame);
  for (const TermCell& cell : frame) {
    if (cell.length == 0) continue;
    const auto first = static_cast<uint8_t>(cell.glyph[0]);
    EXPECT_TRUE(first >= 0x20 && first != 0x7F) << int(first);
    if (first == 0xC2) {
      EXPECT_GE(static_cast<uint8_t>(cell.glyph[1]), 0xA0);
    }
  }
  EXPECT_EQ(CellAt(frame, 2, 1).length > 0, true);
  EXPECT_EQ(CellAt(frame, 2, 6).length > 0, true);
}

TEST(TerminalWriter, FirstRenderDrawsAllThenOnlyChanges) {
  auto console = BlankConsole();
  PutText(*console, 1, 1, "HELLO \x82\xB1\x82\xF1\x82\xC9\x82\xBF\x82\xCD");  // こんにちは
  Fill(*console, 16, 32, 47, 63, 2);
  Frame frame;
  BuildFrame(*console, false, frame);
  ScreenWriter writer;
  ModelTerminal term;
  term.Feed("\x1b[?7l");
  std::string out;
  writer.Render(frame, out);
  term.Feed(out);
  EXPECT_TRUE(Shows(term, frame));
  EXPECT_EQ(term.RowText(0), "HELLO \xE3\x81\x93\xE3\x82\x93\xE3\x81\xAB\xE3\x81\xA1\xE3\x81\xAF");

  // Nothing changed: nothing is written.
  out.clear();
  writer.Render(frame, out);
  EXPECT_EQ(out, "");

  // One cell changed: a short write, and the terminal shows the new frame.
  PutText(*console, 10, 40, "Z", 6);
  BuildFrame(*console, false, frame);
  out.clear();
  writer.Render(frame, out);
  EXPECT_LT(out.size(), 20u) << out;
  term.Feed(out);
  EXPECT_TRUE(Shows(term, frame));

  // After Invalidate everything is drawn again from a cleared terminal.
  writer.Invalidate();
  out.clear();
  writer.Render(frame, out);
  ModelTerminal fresh;
  fresh.Feed("\x1b[?7l" + out);
  EXPECT_TRUE(Shows(fresh, frame));
}

// The writers for the terminals they fit: each set, ambiguous characters narrow, wide, or not
// known (then the terminal draws them narrow, or the half blocks would not fit).
struct WriterCase {
  const char* name;
  TerminalTraits traits;
  bool terminalDrawsWide;
};

constexpr WriterCase kWriterCases[] = {
    {"UTF-8, width not known", {Charset::kUtf8, AmbiguousWidth::kUnknown}, false},
    {"UTF-8, narrow", {Charset::kUtf8, AmbiguousWidth::kNarrow}, false},
    {"UTF-8, wide", {Charset::kUtf8, AmbiguousWidth::kWide}, true},
    {"Shift_JIS, narrow", {Charset::kShiftJis, AmbiguousWidth::kNarrow}, false},
    {"Shift_JIS, wide", {Charset::kShiftJis, AmbiguousWidth::kWide}, true},
    {"EUC-JP, width not known", {Charset::kEucJp, AmbiguousWidth::kUnknown}, false},
    {"EUC-JP, wide", {Charset::kEucJp, AmbiguousWidth::kWide}, true},
};

TEST(TerminalWriter, RandomChangesKeepTheTerminalInStep) {
  // Characters of every kind, written over each other in all colours, over changing
  // graphics: after each render the terminal shows exactly the frame.
  const std::vector<std::string> texts = {" ",
                                          "A",
                                          "\x82\xB1" /* こ */,
                                          "\x83\x9F" /* Α: one column in most terminals */,
                                          "\x84\x9F" /* ─ */,
                                          "\x81\x9B" /* ○ */,
                                          "\x81\x63" /* … */,
                                          "\xB1" /* ｱ */,
                                          "\x82\xB1\x82\xF1",
                                          "AB",
                                          "\x85\x40" /* a pair with no character */,
                                          "\xFD" /* a byte with no character */,
                                          "\x81\x40" /* fullwidth blank */};
  for (const WriterCase& c : kWriterCases) {
    SCOPED_TRACE(c.name);
    std::mt19937 random(7);
    auto console = BlankConsole();
    ScreenWriter writer(c.traits);
    ModelTerminal term(kTextRows, kTextColumns, c.terminalDrawsWide);
    term.Feed("\x1b[?7l");
    Frame frame;
    for (int step = 0; step < 300; ++step) {
      const int changes = 1 + static_cast<int>(random() % 6);
      for (int k = 0; k < changes; ++k) {
        if (random() % 3 == 0) {
          const int x = static_cast<int>(random() % 600), y = static_cast<int>(random() % 380);
          Fill(*console, x, y, x + static_cast<int>(random() % 40),
               y + static_cast<int>(random() % 20), static_cast<uint8_t>(random() % 16));
        } else {
          const std::string& text = texts[random() % texts.size()];
          const int row = 1 + static_cast<int>(random() % 24);
          const int column = 1 + static_cast<int>(random() % (81 - text.size()));
          PutText(*console, row, column, text, static_cast<int>(random() % 32));
        }
      }
      BuildFrame(*console, step % 50 == 49, frame, c.traits);
      std::string out;
      writer.Render(frame, out);
      term.Feed(AsUtf8(c.traits.charset, out));
      ASSERT_TRUE(Shows(term, frame, c.traits.charset)) << "step " << step;
    }
  }
}

// Where the terminal cannot draw a character of ambiguous width in one cell (it draws them
// wide, or its set has no half block), a picture cell is a blank on the colour of most of its
// pixels, and a byte with no character is "?".
TEST(TerminalFrame, CellsThatFitWhereAmbiguousCharactersDoNot) {
  auto console = BlankConsole();
  Fill(*console, 0, 0, 7, 7, 2);  // cell (1, 1): red over blue, a tie: red
  Fill(*console, 0, 8, 7, 15, 1);
  Fill(*console, 8, 0, 15, 7, 6);  // cell (1, 2): the top half yellow, 3 rows green
  Fill(*console, 8, 8, 15, 10, 4);
  PutText(*console, 2, 1, "\xFD\x82\xB1");  // a byte with no character, こ
  struct FrameCase {
    TerminalTraits traits;
    bool halfBlocks;
  };
  const FrameCase cases[] = {
      {{Charset::kUtf8, AmbiguousWidth::kUnknown}, true},
      {{Charset::kUtf8, AmbiguousWidth::kNarrow}, true},
      {{Charset::kUtf8, AmbiguousWidth::kWide}, false},
      {{Charset::kShiftJis, AmbiguousWidth::kNarrow}, false},
      {{Charset::kEucJp, AmbiguousWidth::kNarrow}, false},
  };
  for (const FrameCase& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.traits.charset) * 10 + static_cast<int>(c.traits.ambiguous));
    Frame frame;
    BuildFrame(*console, false, frame, c.traits);
    const TermCell& split = CellAt(frame, 1, 1);
    const TermCell& mostly = CellAt(frame, 1, 2);
    if (c.halfBlocks) {
      EXPECT_EQ(Glyph(split), kUpperHalfBlock);
      EXPECT_EQ(split.fg, kAnsiRed);
      EXPECT_EQ(split.bg, kAnsiBlue);
      EXPECT_EQ(Glyph(CellAt(frame, 2, 1)), "\xEF\xBF\xBD");
    } else {
      EXPECT_EQ(Glyph(split), " ");
      EXPECT_EQ(split.bg, kAnsiRed);
      EXPECT_EQ(Glyph(mostly), " ");
      EXPECT_EQ(mostly.bg, kAnsiYellow);  // 64 yellow pixels, 40 black, 24 green
      EXPECT_EQ(Glyph(CellAt(frame, 2, 1)), "?");
    }
    EXPECT_EQ(Glyph(CellAt(frame, 2, 2)), "\xE3\x81\x93");  // こ in any case
  }
}

// ---------------------------------------------------------------------------------------
// The display on a pseudo-terminal.

class PtyTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The display writes in the locale's character set: UTF-8 here, whatever the tests'
    // environment says.
    const char* locale = getenv("LC_ALL");
    savedLocale_ = locale != nullptr ? std::optional<std::string>(locale) : std::nullopt;
    setenv("LC_ALL", "C.UTF-8", 1);
    master_ = posix_openpt(O_RDWR | O_NOCTTY);
    ASSERT_GE(master_, 0);
    ASSERT_EQ(grantpt(master_), 0);
    ASSERT_EQ(unlockpt(master_), 0);
    slave_ = open(ptsname(master_), O_RDWR | O_NOCTTY);
    ASSERT_GE(slave_, 0);
    SetSize(kTextColumns, kTextRows);
  }
  void TearDown() override {
    display_.reset();
    if (slave_ >= 0) close(slave_);
    if (master_ >= 0) close(master_);
    if (savedLocale_) {
      setenv("LC_ALL", savedLocale_->c_str(), 1);
    } else {
      unsetenv("LC_ALL");
    }
  }

  void SetSize(int columns, int rows) {
    winsize size{};
    size.ws_col = static_cast<unsigned short>(columns);
    size.ws_row = static_cast<unsigned short>(rows);
    ASSERT_EQ(ioctl(master_, TIOCSWINSZ, &size), 0);
  }

  // Without ambiguousWidth the display asks the terminal, which here is the test.
  void Open(bool mute = false, int ambiguousWidth = 1) {
    DisplayOptions options;
    options.fast = true;
    options.mute = mute;
    options.ambiguousWidth = ambiguousWidth;
    display_ = MakeTerminalDisplayOn(slave_, slave_, options);
    ASSERT_NE(display_, nullptr);
  }

  // Reads what the display wrote up to and including the next bell (or, with until, up to
  // that text).
  std::string ReadUntil(const std::string& until) {
    std::string got;
    while (got.find(until) == std::string::npos) {
      pollfd fd = {master_, POLLIN, 0};
      if (poll(&fd, 1, 10000) <= 0) {
        ADD_FAILURE() << "the display wrote no '" << until << "'; got " << got.size() << " bytes";
        break;
      }
      char buffer[4096];
      const ssize_t n = read(master_, buffer, sizeof buffer);
      if (n <= 0) break;
      got.append(buffer, static_cast<size_t>(n));
    }
    return got;
  }

  // Everything written up to a bell the test asks for.
  std::string Drain() {
    display_->SoundBell();
    std::string got = ReadUntil("\a");
    got.erase(got.find('\a'));
    return got;
  }

  std::vector<uint8_t> TakeKeys(size_t count) {
    std::deque<uint8_t> keys;
    while (keys.size() < count) EXPECT_TRUE(display_->WaitForKeys(keys));
    return {keys.begin(), keys.end()};
  }

  int master_ = -1;
  int slave_ = -1;
  std::unique_ptr<Display> display_;
  std::optional<std::string> savedLocale_;
};

TEST_F(PtyTest, RawModeWhileRunningAndTheModesBackAfterFinish) {
  termios before{};
  ASSERT_EQ(tcgetattr(slave_, &before), 0);
  Open();
  termios during{};
  ASSERT_EQ(tcgetattr(slave_, &during), 0);
  EXPECT_EQ(during.c_lflag & (ECHO | ICANON), 0u);
  EXPECT_NE(during.c_lflag & ISIG, 0u);
  EXPECT_EQ(during.c_iflag & (ICRNL | IXON), 0u);
  EXPECT_EQ(MakeTerminalDisplayOn(slave_, slave_, {}), nullptr) << "one display at a time";

  auto console = BlankConsole();
  PutText(*console, 24, 1, "LAST");
  display_->Show(*console);
  display_->Finish(0);
  ModelTerminal term;
  term.Feed(ReadUntil("\x1b[2K"));
  termios after{};
  ASSERT_EQ(tcgetattr(slave_, &after), 0);
  EXPECT_EQ(after.c_lflag, before.c_lflag);
  EXPECT_EQ(after.c_iflag, before.c_iflag);
  EXPECT_EQ(after.c_cc[VQUIT], before.c_cc[VQUIT]);
  EXPECT_EQ(after.c_cc[VMIN], before.c_cc[VMIN]);
  // The last screen stays; the cursor is visible below the text, colours are reset.
  EXPECT_EQ(term.RowText(23), "LAST");
  EXPECT_TRUE(term.cursorVisible);
  EXPECT_TRUE(term.autowrap);
  EXPECT_EQ(term.row, 24);
  EXPECT_EQ(term.column, 0);
}

TEST_F(PtyTest, ATallerTerminalKeepsRow25AndTheCursorGoesBelowIt) {
  SetSize(kTextColumns, 30);
  Open();
  auto console = BlankConsole();
  PutText(*console, 24, 1, "LAST");
  Fill(*console, 0, 384, 7, 391, 6);  // row 25, column 1: yellow over black
  display_->Show(*console);
  display_->Finish(0);
  ModelTerminal term(30, kTextColumns);
  term.Feed(ReadUntil("\x1b[26;1H"));
  EXPECT_EQ(term.RowText(23), "LAST");
  EXPECT_EQ(term.At(24, 0).glyph, kUpperHalfBlock);
  EXPECT_EQ(term.row, 25);
  EXPECT_EQ(term.column, 0);
}

TEST_F(PtyTest, KeysArriveDecoded) {
  Open();
  const std::string typed = "a\r\x7f\x1b[A\xE3\x81\x82";
  ASSERT_EQ(write(master_, typed.data(), typed.size()), static_cast<ssize_t>(typed.size()));
  EXPECT_EQ(TakeKeys(6), (std::vector<uint8_t>{'a', 0x0D, 0x08, 0x1E, 0x82, 0xA0}));
  display_->Finish(0);
}

TEST_F(PtyTest, DrawsOnlyWhatChanged) {
  Open();
  auto console = BlankConsole();
  PutText(*console, 1, 1, "\x82\xB1\x82\xF1\x82\xC9\x82\xBF\x82\xCD", 6);  // こんにちは
  Fill(*console, 0, 16, 15, 23, 2);
  ModelTerminal term;
  term.Feed(ReadUntil("\x1b[?7l"));
  display_->Show(*console);
  term.Feed(Drain());
  Frame frame;
  BuildFrame(*console, false, frame);
  EXPECT_TRUE(Shows(term, frame));
  EXPECT_FALSE(term.cursorVisible);

  display_->Show(*console);
  EXPECT_EQ(Drain(), "") << "nothing changed, nothing written";

  PutText(*console, 5, 10, "X");
  display_->Show(*console);
  const std::string change = Drain();
  EXPECT_LT(change.size(), 20u);
  term.Feed(change);
  BuildFrame(*console, false, frame);
  EXPECT_TRUE(Shows(term, frame));

  display_->SetGraphicsHidden(true);
  term.Feed(Drain());
  BuildFrame(*console, true, frame);
  EXPECT_TRUE(Shows(term, frame));
  display_->Finish(0);
}

TEST_F(PtyTest, MutedBellWritesNothing) {
  Open(true);
  auto console = BlankConsole();
  display_->Show(*console);
  display_->SoundBell();
  PutText(*console, 1, 1, "M");
  display_->Show(*console);
  const std::string got = ReadUntil("M");
  EXPECT_EQ(got.find('\a'), std::string::npos);
  display_->Finish(0);
}

TEST_F(PtyTest, SignalsEndTheRunOnce) {
  struct Case {
    int signal;
    int status;
  };
  for (Case c : {Case{SIGINT, 130}, Case{SIGTERM, 143}, Case{SIGHUP, 129}}) {
    Open();
    auto console = BlankConsole();
    display_->Show(*console);
    raise(c.signal);
    std::deque<uint8_t> keys;
    try {
      display_->WaitForKeys(keys);
      ADD_FAILURE() << "signal " << c.signal << " did not end the run";
    } catch (const RunEnded& end) {
      EXPECT_EQ(end.status, c.status);
    }
    // The run is ending: the display goes on without throwing again.
    EXPECT_NO_THROW(display_->Show(*console));
    EXPECT_NO_THROW(display_->Pause(PauseKind::kHitPause));
    display_->Finish(c.status);
    display_.reset();
    // The signal's old handling is back.
    struct sigaction now {};
    sigaction(c.signal, nullptr, &now);
    EXPECT_EQ(now.sa_handler, SIG_DFL);
  }
}

TEST_F(PtyTest, TooSmallShowsANoticeAndWaits) {
  SetSize(60, 20);
  Open();
  auto console = BlankConsole();
  PutText(*console, 3, 1, "READY");
  ModelTerminal term(20, 60);
  const std::string notice = ReadUntil("60x20");
  EXPECT_NE(notice.find("80x24"), std::string::npos);
  // A key typed while the notice shows is read and dropped: no game input. It is in the
  // terminal's input before the display waits, and read before the terminal grows.
  ASSERT_EQ(write(master_, "k", 1), 1);
  int unread = 0;
  while (ioctl(slave_, FIONREAD, &unread) == 0 && unread == 0) sched_yield();
  std::thread show([&] { display_->Show(*console); });
  while (ioctl(slave_, FIONREAD, &unread) == 0 && unread > 0) sched_yield();
  SetSize(80, 25);
  kill(getpid(), SIGWINCH);
  show.join();
  term = ModelTerminal();
  term.Feed("\x1b[?7l" + ReadUntil("READY"));
  EXPECT_EQ(term.RowText(2), "READY");
  ASSERT_EQ(write(master_, "m", 1), 1);
  EXPECT_EQ(TakeKeys(1), std::vector<uint8_t>{'m'});
  display_->Finish(0);
}

// The notice in the player's language (LANGUAGE=ja, from the build's catalog beside the
// tests), cut where the terminal ends at a whole character: two columns for each Japanese
// one.
TEST_F(PtyTest, TheSmallTerminalsNoticeIsInThePlayersLanguageCutAtWholeCharacters) {
  const char* language = getenv("LANGUAGE");
  const std::optional<std::string> savedLanguage =
      language != nullptr ? std::optional<std::string>(language) : std::nullopt;
  setenv("LANGUAGE", "ja", 1);
  StartMessages();
  struct Restore {
    const std::optional<std::string>& language;
    ~Restore() {
      if (language) {
        setenv("LANGUAGE", language->c_str(), 1);
      } else {
        unsetenv("LANGUAGE");
      }
      setlocale(LC_MESSAGES, "C");
    }
  } restore{savedLanguage};
  const char* english = "velk needs 80x24, this terminal is %dx%d";
  if (Translated(english) == std::string(english)) GTEST_SKIP() << "no Japanese catalog here";
  // 31 columns: "velk には 80x24 が必要です（こ" takes 30, the next character would end at 32.
  SetSize(31, 20);
  Open();
  auto console = BlankConsole();
  PutText(*console, 3, 1, "READY");
  std::string got = ReadUntil("（こ");
  std::thread show([&] { display_->Show(*console); });
  SetSize(80, 25);
  kill(getpid(), SIGWINCH);
  show.join();
  got += ReadUntil("READY");
  EXPECT_NE(got.find("velk には 80x24 が必要です（こ"), std::string::npos);
  EXPECT_EQ(got.find("の端末"), std::string::npos) << "more of the notice than the terminal holds";
  display_->Finish(0);
}

// How wide the terminal draws ○: asked at the start (the test is the terminal and answers),
// or told by the command line, which asks nothing. The answer is never a key; the keys typed
// around it are. The screen is then drawn for a terminal of that width.
TEST_F(PtyTest, DrawsAsWideAsTheTerminalSaysOrTheCommandLine) {
  struct Case {
    const char* name;
    int ambiguousWidth;
    std::string answer;  // empty: no question expected
    bool wide;
  };
  const Case cases[] = {
      {"answered one column", 0, "\x1b[1;2R", false},
      {"answered two columns", 0, "\x1b[1;3R", true},
      {"told narrow", 1, "", false},
      {"told wide", 2, "", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string asked;
    if (c.answer.empty()) {
      Open(false, c.ambiguousWidth);
    } else {
      std::thread open([&] { Open(false, c.ambiguousWidth); });
      asked = ReadUntil("\x1b[6n");
      const std::string typed = "a" + c.answer + "b";
      ASSERT_EQ(write(master_, typed.data(), typed.size()), static_cast<ssize_t>(typed.size()));
      open.join();
      ASSERT_NE(display_, nullptr);
      EXPECT_NE(asked.find("\x1b[H\xE2\x97\x8B\x1b[6n"), std::string::npos)
          << "○ written at the top left before the question";
      EXPECT_EQ(TakeKeys(2), (std::vector<uint8_t>{'a', 'b'}));
    }
    auto console = BlankConsole();
    PutText(*console, 1, 1, "\x81\x9BX\x83\xB6\x84\xAAY");  // ○XΩ━Y
    Fill(*console, 0, 16, 7, 23, 2);                        // (2, 1): red over black
    display_->Show(*console);
    const std::string drawn = Drain();
    EXPECT_EQ((asked + drawn).find("\x1b[6n") != std::string::npos, !c.answer.empty());
    ModelTerminal term(kTextRows, kTextColumns, c.wide);
    term.Feed("\x1b[?7l" + drawn);
    Frame frame;
    const TerminalTraits traits{Charset::kUtf8,
                                c.wide ? AmbiguousWidth::kWide : AmbiguousWidth::kNarrow};
    BuildFrame(*console, false, frame, traits);
    EXPECT_TRUE(Shows(term, frame));
    EXPECT_EQ(term.RowText(0), c.wide ? "\xE2\x97\x8BX\xCE\xA9\xE2\x94\x81Y"
                                      : "\xE2\x97\x8B X\xCE\xA9 \xE2\x94\x81 Y");
    std::deque<uint8_t> keys;
    display_->PollKeys(keys);
    EXPECT_TRUE(keys.empty());
    display_->Finish(0);
    display_.reset();
    tcflush(master_, TCIOFLUSH);
  }
}

// A terminal that does not answer: the display goes on after a while, draws for one that
// draws ○ narrow or wide, and an answer that comes late is no key either.
TEST_F(PtyTest, ATerminalThatDoesNotAnswer) {
  Open(false, 0);
  ReadUntil("\x1b[6n");
  const std::string late = "\x1b[1;2Rk";
  ASSERT_EQ(write(master_, late.data(), late.size()), static_cast<ssize_t>(late.size()));
  EXPECT_EQ(TakeKeys(1), std::vector<uint8_t>{'k'});
  auto console = BlankConsole();
  PutText(*console, 3, 1, "\x81\x9B\x81\x9Bok");  // ○○ok
  display_->Show(*console);
  const std::string drawn = Drain();
  Frame frame;
  BuildFrame(*console, false, frame);
  for (bool wide : {false, true}) {
    ModelTerminal term(kTextRows, kTextColumns, wide);
    term.Feed("\x1b[?7l" + drawn);
    EXPECT_TRUE(Shows(term, frame)) << "drawing " << (wide ? "wide" : "narrow");
  }
  display_->Finish(0);
}

// In a locale whose set has no Japanese the display is not made, and says why; the
// terminal is left as it was.
TEST_F(PtyTest, ALocaleThatCannotShowJapaneseIsRefusedUntouched) {
  for (const char* locale : {"C", "POSIX"}) {
    setenv("LC_ALL", locale, 1);
    termios before{};
    ASSERT_EQ(tcgetattr(slave_, &before), 0);
    std::string refusal;
    EXPECT_EQ(MakeTerminalDisplayOn(slave_, slave_, {}, &refusal), nullptr) << locale;
    EXPECT_NE(refusal.find("ANSI_X3.4-1968"), std::string::npos) << refusal;
    termios after{};
    ASSERT_EQ(tcgetattr(slave_, &after), 0);
    EXPECT_EQ(after.c_lflag, before.c_lflag);
    pollfd fd = {master_, POLLIN, 0};
    EXPECT_EQ(poll(&fd, 1, 0), 0) << "the refused display wrote to the terminal";
  }
}

// 80 x 24 is large enough: row 25 is never written by text, and nothing is drawn there.
struct SizeCase {
  int columns, rows;
  bool enough;
};

class PtySizeTest : public PtyTest, public ::testing::WithParamInterface<SizeCase> {};

TEST_P(PtySizeTest, TheNoticeOnlyBelow80x24) {
  const SizeCase& c = GetParam();
  SetSize(c.columns, c.rows);
  Open();
  auto console = BlankConsole();
  PutText(*console, 24, 1, "LAST ROW");
  const std::string size = std::to_string(c.columns) + "x" + std::to_string(c.rows);
  if (c.enough) {
    display_->Show(*console);
    ModelTerminal term(c.rows, c.columns);
    term.Feed("\x1b[?7l" + ReadUntil("LAST ROW"));
    EXPECT_EQ(term.RowText(23), "LAST ROW");  // rows count from 0 here
    display_->Finish(0);
  } else {
    std::thread show([&] { display_->Show(*console); });
    EXPECT_NE(ReadUntil(size).find("velk needs 80x24"), std::string::npos);
    SetSize(80, 25);
    kill(getpid(), SIGWINCH);
    show.join();
    display_->Finish(0);
  }
}

INSTANTIATE_TEST_SUITE_P(Sizes, PtySizeTest,
                         ::testing::Values(SizeCase{80, 24, true}, SizeCase{120, 24, true},
                                           SizeCase{80, 25, true}, SizeCase{79, 24, false},
                                           SizeCase{80, 23, false}));

}  // namespace
}  // namespace velk::terminal
