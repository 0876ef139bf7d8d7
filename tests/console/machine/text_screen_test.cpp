// The text screen: writing characters and numbers, line ends at column 80 and 81,
// double-byte characters, scrolling, the control bytes, clearing and the colour code.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "console/machine/text_screen.h"
#include "console/services/encoding.h"
#include "support/console_fixture.h"

namespace velk {
namespace {

// Prints byte strings on the console's text screen and compares the cursor, the row text, the
// cells, the colour code and the bell count with what is expected. CursorRow, CursorColumn and Row
// count from 1, while console.text.cells counts from 0. Single tests cover line ends, scrolling,
// colours and numbers; the parameterised suites run tables of overwrites, control bytes and clear
// modes. Control bytes travel in the same strings as the text, so Japanese literals, which are
// UTF-8 here, go through Sjis before they are joined to them.
std::string Sjis(const char* utf8) { return Cp932FromUtf8(utf8); }

using TextScreenTest = ConsoleTest;

TEST_F(TextScreenTest, EightyCharactersThenALineEndMoveDownOnce) {
  PrintText(std::string(80, 'a'), false);
  // Column 81 means the row is full but the move down is still owed. That is why the line end
  // below goes to row 2 and not to row 3.
  EXPECT_EQ(CursorColumn(), 81);
  EXPECT_EQ(CursorRow(), 1);
  PrintText("", true);
  EXPECT_EQ(CursorRow(), 2);
  EXPECT_EQ(CursorColumn(), 1);
  PrintText("b", false);
  EXPECT_EQ(Row(1), std::string(80, 'a'));
  EXPECT_EQ(Row(2), "b");
}

TEST_F(TextScreenTest, TheEightyFirstCharacterStartsTheNextRow) {
  PrintText(std::string(81, 'a'), false);
  EXPECT_EQ(Row(2), "a");
  EXPECT_EQ(CursorRow(), 2);
  EXPECT_EQ(CursorColumn(), 2);
}

TEST_F(TextScreenTest, ADoubleByteCharacterAtColumnEightyGoesToTheNextRow) {
  PrintText(std::string(80, 'z'), false);
  // 0x0B moves the cursor home without clearing, so the z of the first print is still in column 80
  // when the pair, needing two cells, finds only one left.
  PrintText("\x0B" + std::string(79, 'a') + Sjis("あ"), false);
  EXPECT_EQ(Row(1), std::string(79, 'a') + "z");  // column 80 keeps what it held
  EXPECT_EQ(Row(2), "あ");
  EXPECT_EQ(CursorRow(), 2);
  EXPECT_EQ(CursorColumn(), 3);
}

TEST_F(TextScreenTest, ADoubleByteCharacterFitsInColumnsSeventyNineAndEighty) {
  PrintText(std::string(78, 'a') + Sjis("あ"), false);
  EXPECT_EQ(Row(1), std::string(78, 'a') + "あ");
  EXPECT_EQ(CursorColumn(), 81);
  PrintText("", true);
  EXPECT_EQ(CursorRow(), 2);
}

TEST_F(TextScreenTest, ALineEndOnRowTwentyFourScrollsTheWindowAndNeverRowTwentyFive) {
  for (int line = 1; line <= 30; ++line) PrintText("line " + std::to_string(line), true);
  EXPECT_EQ(CursorRow(), 24);
  EXPECT_EQ(CursorColumn(), 1);
  EXPECT_EQ(Row(1), "line 8");
  EXPECT_EQ(Row(23), "line 30");
  EXPECT_EQ(Row(24), "");
  EXPECT_EQ(Row(25), "");
  // Index 24 is row 25. Row() drops trailing blanks, so the cells are read directly to show that
  // they hold blanks in colour 7.
  for (const TextCell& cell : console.text.cells[24]) {
    EXPECT_EQ(cell.byte, ' ');
    EXPECT_EQ(cell.colour, 7);
  }
}

TEST_F(TextScreenTest, FullRowsOnRowTwentyFourScrollOncePerRow) {
  PrintText("\x0B", false);
  for (int row = 1; row < 24; ++row) PrintText("", true);
  // The 23 line ends above put the cursor on row 24. The first y scrolls the full row of x up to
  // row 23, and the closing line end scrolls again, leaving x on row 22 and y on row 23.
  PrintText(std::string(80, 'x') + std::string(80, 'y'), true);
  EXPECT_EQ(Row(22), std::string(80, 'x'));
  EXPECT_EQ(Row(23), std::string(80, 'y'));
  EXPECT_EQ(Row(24), "");
  EXPECT_EQ(CursorRow(), 24);
}

TEST_F(TextScreenTest, CellsKeepTheColourCodeTheyWereWrittenWith) {
  SetTextColour(12);
  PrintText("r", false);
  SetTextColour(4);
  PrintText(Sjis("あ"), false);
  EXPECT_EQ(console.text.cells[0][0].colour, 12);
  EXPECT_EQ(console.text.cells[0][1].colour, 4);
  // Both cells of a double-byte character carry the colour, so the trail half is checked too.
  EXPECT_EQ(console.text.cells[0][2].colour, 4);
  EXPECT_EQ(console.text.colour, 4);
}

TEST_F(TextScreenTest, ColourCodesOutsideZeroToThirtyOneAreRefused) {
  SetTextColour(0);
  SetTextColour(31);
  EXPECT_FATAL(SetTextColour(32), 5);
  EXPECT_FATAL(SetTextColour(-1), 5);
  // A refused code leaves the last accepted one in force.
  EXPECT_EQ(console.text.colour, 31);
}

TEST_F(TextScreenTest, ANumberAtColumnEightyOneStartsTheNextRow) {
  PrintText(std::string(80, 'a'), false);
  // The number prints as a blank, the digit and a blank. These fill columns 1 to 3 of row 2, and
  // Row() drops the last one.
  PrintNumber(5, false);
  EXPECT_EQ(Row(2), " 5");
  EXPECT_EQ(CursorColumn(), 4);
  PrintText("\x0B" + std::string(78, 'b'), false);
  // The minus sign and the 7 take columns 79 and 80, the trailing blank goes to row 2, and the
  // line end then moves to row 3.
  PrintNumber(-7, true);  // character by character: the trailing blank wraps
  EXPECT_EQ(Row(1), std::string(78, 'b') + "-7");
  EXPECT_EQ(CursorRow(), 3);
}

TEST_F(TextScreenTest, ALeadByteAtTheEndOfATextIsOneCell) {
  // With no byte after it, 0x82 cannot form a pair. It is stored as a single cell, and Row() shows
  // it as U+FFFD.
  PrintText("a\x82", false);
  EXPECT_EQ(CursorColumn(), 3);
  EXPECT_EQ(console.text.cells[0][1].byte, 0x82);
  EXPECT_EQ(console.text.cells[0][1].kind, CellKind::kSingle);
  EXPECT_EQ(Row(1), "a\xEF\xBF\xBD");
}

// Writing over one half of a double-byte character blanks the other half.
struct OverwriteCase {
  const char* name;
  std::string text;  // written from row 1, column 1
  std::string row;   // row 1 afterwards
};

// GoogleTest calls this to print the parameter, so a failure shows the case's name.
void PrintTo(const OverwriteCase& c, std::ostream* out) { *out << c.name; }

class OverwriteTest : public ConsoleTest, public ::testing::WithParamInterface<OverwriteCase> {};

TEST_P(OverwriteTest, LeavesNoHalfCharacter) {
  PrintText(GetParam().text, false);
  EXPECT_EQ(Row(1), GetParam().row);
}

// 0x1C steps right and 0x1D steps left. In TwoHalves, う lands on columns 2 and 3, the trail of あ
// and the lead of い, so columns 1 and 4 turn blank. In TabOverTrail the tab blanks columns 1 to 8,
// which takes the lead in column 8 and so also blanks the trail in column 9.
INSTANTIATE_TEST_SUITE_P(
    Cases, OverwriteTest,
    ::testing::Values(OverwriteCase{"LeadHalf", Sjis("あ") + "\x0Bx", "x"},
                      OverwriteCase{"TrailHalf", Sjis("あ") + "\x0B\x1Cy", " y"},
                      OverwriteCase{"TwoHalves", Sjis("あい") + "\x0B\x1C" + Sjis("う"), " う"},
                      OverwriteCase{"SameCells", Sjis("あい") + "\x0B" + Sjis("う"), "うい"},
                      OverwriteCase{"BackspaceOnTrail", "a" + Sjis("あ") + "\x08", "a"},
                      OverwriteCase{"BackspaceOnLead", "a" + Sjis("あ") + "b\x1D\x1D\x08", "a  b"},
                      OverwriteCase{"TabOverTrail", "abcdefg" + Sjis("あ") + "\x0B\t", ""}),
    [](const ::testing::TestParamInfo<OverwriteCase>& param) { return std::string(param.param.name); });

// A control byte written with the cursor at a place: where the cursor goes, and what row 1
// and the bell count show afterwards.
struct ControlCase {
  // Becomes part of the test's name, so it must be unique in the table and hold only letters and
  // digits.
  std::string name;
  std::string before;  // written first, from row 1, column 1
  std::string bytes;
  int row;
  int column;
  std::string row1;
  uint64_t beeps = 0;
};

void PrintTo(const ControlCase& c, std::ostream* out) { *out << c.name; }

class ControlByteTest : public ConsoleTest, public ::testing::WithParamInterface<ControlCase> {};

TEST_P(ControlByteTest, ActsOnTheCursor) {
  const ControlCase& c = GetParam();
  PrintText(c.before, false);
  PrintText(c.bytes, false);
  EXPECT_EQ(CursorRow(), c.row);
  EXPECT_EQ(CursorColumn(), c.column);
  EXPECT_EQ(Row(1), c.row1);
  EXPECT_EQ(console.beeps, c.beeps);
}

const std::string k80(80, 'a');
// 0x1F keeps the column, so after "top" the cursor stands at row 24, column 4.
const std::string kDown23(23, '\x1F');  // to row 24

std::vector<ControlCase> ControlCases() {
  // A tab writes blanks up to the next of columns 9, 17 and so on: from column 9 it fills 9 to 16
  // and x lands in 17. A line feed on row 24 scrolls "top" away, while 0x1F there does nothing.
  // "\x1D" and "b" are separate literals because b would be read as another hex digit.
  std::vector<ControlCase> cases = {
      {"Bell", "ab", "\x07\x07", 1, 3, "ab", 2},
      {"BackspaceBlanks", "abcd", "\x08", 1, 4, "abc"},
      {"BackspaceInColumnOne", "\x0B", "\x08", 1, 1, ""},
      {"BackspaceInColumnEightyOne", k80, "\x08", 1, 80, std::string(79, 'a')},
      {"TabFromColumnOne", "", "\tx", 1, 10, "        x"},
      {"TabFromColumnEight", "abcdefg", "\tx", 1, 10, "abcdefg x"},
      {"TabFromColumnNine", "abcdefgh", "\tx", 1, 18, "abcdefgh        x"},
      {"TabWritesBlanksOverText", "abcdefghij", "\x0B\t", 1, 9, "        ij"},
      {"TabFromColumnEighty", std::string(79, 'a'), "\t", 1, 81, std::string(79, 'a')},
      {"TabInColumnEightyOne", k80, "\t", 2, 9, k80},
      {"LineFeed", "ab", "\ncd", 2, 3, "ab"},
      {"CarriageReturn", "ab", "\rcd", 2, 3, "ab"},
      {"LineFeedOnRowTwentyFourScrolls", "top" + kDown23, "\n", 24, 1, ""},
      {"Home", "ab\ncd", "\x0B", 1, 1, "ab"},
      {"ClearTheWindow", "ab\ncd", "\x0C", 1, 1, ""},
      {"Right", "abc", "\x0B\x1C", 1, 2, "abc"},
      {"RightStopsAtColumnEightyOne", k80, "\x1C\x1C", 1, 81, k80},
      {"Left", "abc", "\x1D", 1, 3, "abc"},
      {"LeftInColumnOne", "", "\x1D", 1, 1, ""},
      {"LeftFromColumnEightyOne", k80, "\x1D" "b", 1, 81, std::string(79, 'a') + "b"},
      {"Up", "a\nb", "\x1E", 1, 2, "a"},
      {"UpOnRowOne", "a", "\x1E", 1, 2, "a"},
      {"Down", "a", "\x1F", 2, 2, "a"},
      {"DownOnRowTwentyFour", "top" + kDown23, "\x1F\x1F", 24, 4, "top"},
  };
  // The bytes the rule does not list do nothing at all.
  for (int byte : {0x00, 0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x0E, 0x0F, 0x10, 0x11, 0x12, 0x13,
                   0x14, 0x15, 0x16, 0x17, 0x18, 0x19, 0x1A, 0x1B}) {
    // Built by count and character, since a C string holding byte 0x00 would come out empty.
    cases.push_back({"Unlisted" + std::to_string(byte), "ab", std::string(1, static_cast<char>(byte)), 1, 3, "ab"});
  }
  return cases;
}

INSTANTIATE_TEST_SUITE_P(
    Bytes, ControlByteTest, ::testing::ValuesIn(ControlCases()),
    [](const ::testing::TestParamInfo<ControlCase>& param) { return param.param.name; });

TEST_F(TextScreenTest, ClearTheWindowKeepsTheGraphics) {
  console.graphics.pages[0][1234] = 5;
  PrintText("abc\x0C", false);
  EXPECT_EQ(console.graphics.pages[0][1234], 5);
}

struct ClearCase {
  int mode;
  bool textCleared;
  bool graphicsCleared;
};

class ClearScreenTest : public ConsoleTest, public ::testing::WithParamInterface<ClearCase> {};

TEST_P(ClearScreenTest, ClearsWhatItsModeSaysAndMovesTheCursorHome) {
  const ClearCase& c = GetParam();
  PrintText("text\n\n\nmore", false);
  console.graphics.pages[0][0] = 3;
  // The first and last pixels together show that the clear reaches both ends of the page.
  console.graphics.pages[0][kPlanePixels - 1] = 4;
  console.graphics.pages[1][77] = 6;
  ClearScreen(c.mode);
  EXPECT_EQ(CursorRow(), 1);
  EXPECT_EQ(CursorColumn(), 1);
  EXPECT_EQ(Row(1), c.textCleared ? "" : "text");
  EXPECT_EQ(Row(4), c.textCleared ? "" : "more");
  EXPECT_EQ(console.graphics.pages[0][0], c.graphicsCleared ? 0 : 3);
  EXPECT_EQ(console.graphics.pages[0][kPlanePixels - 1], c.graphicsCleared ? 0 : 4);
  EXPECT_EQ(console.graphics.pages[1][77], 6);  // page 1 is never cleared
}

INSTANTIATE_TEST_SUITE_P(Modes, ClearScreenTest,
                         ::testing::Values(ClearCase{0, true, true}, ClearCase{1, false, true},
                                           ClearCase{2, true, false}));

TEST_F(TextScreenTest, OtherClearModesAreRefused) {
  PrintText("kept", false);
  // The mode is refused before anything is cleared, so the text survives.
  for (int mode : {-1, 3, 4, 100}) EXPECT_FATAL(ClearScreen(mode), 5);
  EXPECT_EQ(Row(1), "kept");
}

}  // namespace
}  // namespace velk
