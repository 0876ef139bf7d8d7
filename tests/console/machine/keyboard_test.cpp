// The keyboard: single keys with their queue, the prompted entry with its item rules, line
// editing and refusal, and the bell.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "console/machine/keyboard.h"
#include "console/machine/text_screen.h"
#include "console/services/encoding.h"
#include "support/console_fixture.h"

namespace velk {
namespace {

// Test literals are UTF-8 but keys arrive as CP932, so kana must pass through here before being
// typed: "あ" is three bytes in the source and two as keys.
std::string Sjis(const char* utf8) { return Cp932FromUtf8(utf8); }

using KeyboardTest = ConsoleTest;

// The script holds three bytes, so the double-byte character takes two waits, lead byte first.
// Column 3 is where printing "xy" left the cursor, which shows that no key was echoed.
TEST_F(KeyboardTest, WaitKeyGivesOneByteAtATimeAndShowsNothing) {
  Start("a" + Sjis("あ"));
  PrintText("xy", false);
  const std::string aa = Sjis("あ");
  EXPECT_EQ(WaitKey(), "a");
  EXPECT_EQ(WaitKey(), aa.substr(0, 1));
  EXPECT_EQ(WaitKey(), aa.substr(1, 1));
  EXPECT_EQ(CursorColumn(), 3);
  EXPECT_EQ(Row(1), "xy");
}

// Keys already in console.keys are taken before the script given to Start, though the script was
// set first.
TEST_F(KeyboardTest, KeysTypedEarlierComeFirst) {
  Start("c");
  console.keys = {'a', 'b'};
  EXPECT_EQ(WaitKey(), "a");
  EXPECT_EQ(WaitKey(), "b");
  EXPECT_EQ(WaitKey(), "c");
}

TEST_F(KeyboardTest, AWaitWithNoScriptedKeyLeftEndsTheRunWithStatusThree) {
  Start("k");
  // Uses up the only scripted key, before the capture starts, so the message compared below comes
  // from the second wait alone.
  WaitKey();
  ::testing::internal::CaptureStderr();
  try {
    WaitKey();
    ADD_FAILURE() << "the wait went on";
  } catch (const RunEnded& end) {
    EXPECT_EQ(end.status, 3);
  }
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "velk: the scripted keys ran out\n");
}

TEST_F(KeyboardTest, BeepCountsEveryBell) {
  Beep();
  Beep();
  // Printing byte 0x07 rings too, making the third bell after two direct calls.
  PrintText("\x07", false);
  EXPECT_EQ(console.beeps, 3u);
}

// One prompted entry: the keys typed, the item it gives, and the screen rows it leaves.
struct EntryCase {
  const char* name;
  std::string keys;
  bool masked;
  std::string item;
  std::vector<std::string> rows;  // rows 1, 2, ... afterwards; the rest are empty
  int row;                        // the cursor afterwards, always in column 1
};

// GoogleTest finds this by argument-dependent lookup and shows the case's name in failures instead
// of a dump of the struct's bytes.
void PrintTo(const EntryCase& c, std::ostream* out) { *out << c.name; }

class PromptedEntryTest : public ConsoleTest, public ::testing::WithParamInterface<EntryCase> {};

TEST_P(PromptedEntryTest, TakesOneItem) {
  const EntryCase& c = GetParam();
  Start(c.keys);
  EXPECT_EQ(PromptedEntry("[NAME ?]", c.masked), c.item);
  for (int row = 1; row <= 24; ++row) {
    const size_t i = static_cast<size_t>(row - 1);
    // Rows beyond the listed ones must be empty, so stray output fails as well. Row gives no
    // trailing blanks, which is why the rows of "BlanksAround" end at "abc".
    EXPECT_EQ(Row(row), i < c.rows.size() ? c.rows[i] : "") << "row " << row;
  }
  EXPECT_EQ(CursorRow(), c.row);
  EXPECT_EQ(CursorColumn(), 1);
}

const char* const kRetry = "再入力してください";

// Each refusal takes three rows: the entry, an empty row and the message. "RefusedTwice" therefore
// prompts on rows 1, 4 and 7 and ends with the cursor on row 8. Masking shows one star per
// character, not per byte: "あいx" is five bytes and three stars. The literal in
// "OtherControlBytesIgnored" is split after \x01 because b is a hex digit and would join the
// escape.
std::vector<EntryCase> EntryCases() {
  return {
      {"BlanksAround", "  abc  \r", false, "abc", {"[NAME ?]  abc"}, 2},
      {"InnerBlanksStay", "a b\r", false, "a b", {"[NAME ?]a b"}, 2},
      {"EmptyLine", "\r", false, "", {"[NAME ?]"}, 2},
      {"OnlyBlanks", "   \r", false, "", {"[NAME ?]"}, 2},
      {"QuotedWithCommasAndBlanks", "\"  a, b \"\r", false, "  a, b ", {"[NAME ?]\"  a, b \""}, 2},
      {"QuotedAfterBlanksThenBlanks", "  \"x\"  \r", false, "x", {"[NAME ?]  \"x\""}, 2},
      {"QuoteNeverClosed", "\" a,b\r", false, " a,b", {"[NAME ?]\" a,b"}, 2},
      {"ShiftJis", Sjis("ユウキ") + "\r", false, Sjis("ユウキ"), {"[NAME ?]ユウキ"}, 2},
      {"Refused",
       "abc,def\rok\r",
       false,
       "ok",
       {"[NAME ?]abc,def", "", kRetry, "[NAME ?]ok"},
       5},
      {"RefusedTextAfterAQuote",
       "\"a\"b\r\r",
       false,
       "",
       {"[NAME ?]\"a\"b", "", kRetry, "[NAME ?]"},
       5},
      {"RefusedTrailingComma", "abc ,\r\"abc ,\"\r", false, "abc ,",
       {"[NAME ?]abc ,", "", kRetry, "[NAME ?]\"abc ,\""}, 5},
      {"RefusedTwice", ",\r,\rz\r", false, "z",
       {"[NAME ?],", "", kRetry, "[NAME ?],", "", kRetry, "[NAME ?]z"}, 8},
      {"Masked", "secret\r", true, "secret", {"[NAME ?]******"}, 2},
      {"MaskedDoubleByte", Sjis("あい") + "x\r", true, Sjis("あい") + "x", {"[NAME ?]***"}, 2},
      {"MaskedRefused", "a,b\rpw\r", true, "pw", {"[NAME ?]***", "", kRetry, "[NAME ?]**"}, 5},
      {"Backspace", "abd\bc\r", false, "abc", {"[NAME ?]abc"}, 2},
      {"BackspaceOverDoubleByte", "a" + Sjis("あ") + "\bb\r", false, "ab", {"[NAME ?]ab"}, 2},
      {"BackspaceMaskedDoubleByte", "a" + Sjis("あ") + "\b\r", true, "a", {"[NAME ?]*"}, 2},
      {"BackspaceOnAnEmptyLine", "\b\bx\r", false, "x", {"[NAME ?]x"}, 2},
      {"OtherControlBytesIgnored", "a\x1B\x01" "b\tc\n\r", false, "abc", {"[NAME ?]abc"}, 2},
  };
}

// The names become part of the test names, so each must be unique and free of blanks and
// punctuation.
INSTANTIATE_TEST_SUITE_P(
    Cases, PromptedEntryTest, ::testing::ValuesIn(EntryCases()),
    [](const ::testing::TestParamInfo<EntryCase>& param) { return std::string(param.param.name); });

TEST_F(KeyboardTest, TheRefusalLooksExactlyLikeThis) {
  Start("abc,def\rok\r");
  // Puts the first prompt in mid-row, while the prompt after the refusal starts at column 1 of row
  // 4.
  PrintText("before", false);
  EXPECT_EQ(PromptedEntry("P>", false), "ok");
  EXPECT_EQ(Row(1), "beforeP>abc,def");
  EXPECT_EQ(Row(2), "");
  EXPECT_EQ(Row(3), kRetry);
  EXPECT_EQ(Row(4), "P>ok");
  std::string retry = Sjis(kRetry);
  // Cells count from 0, so cells[2] is row 3. The cast keeps bytes from 0x80 up from comparing as
  // negative where char is signed.
  for (size_t i = 0; i < retry.size(); ++i) EXPECT_EQ(console.text.cells[2][i].byte, static_cast<uint8_t>(retry[i]));
}

TEST_F(KeyboardTest, BackspaceGoesBackToTheRowAbove) {
  Start("abc\b\bz\r");
  // The cursor stands at column 79, so a and b fill the row and c wraps to row 2. The second
  // Backspace must cross back to column 80, where z then lands.
  PrintText(std::string(78, '-'), false);
  EXPECT_EQ(PromptedEntry("", false), "az");
  EXPECT_EQ(Row(1), std::string(78, '-') + "az");
  EXPECT_EQ(Row(2), "");
  EXPECT_EQ(CursorRow(), 2);
}

TEST_F(KeyboardTest, BackspaceOverAWrappedDoubleByteEchoGoesToWhereItStarted) {
  Start(Sjis("あ") + "\bx\r");
  // Only column 80 is left, too narrow for a double-byte character, so its echo starts on row 2.
  // Backspace returns there and not to column 80, so x appears on row 2.
  PrintText(std::string(79, '-'), false);
  EXPECT_EQ(PromptedEntry("", false), "x");
  EXPECT_EQ(Row(1), std::string(79, '-'));
  EXPECT_EQ(Row(2), "x");
}

TEST_F(KeyboardTest, BackspaceFollowsTheEchoWhenTheWindowScrolls) {
  Start(std::string(80, 'x') + "\b\by\r");
  // Brings the cursor to row 24. "P" and 79 x fill that row and the 80th x scrolls it up to row
  // 23, so a row number noted before the scroll would be one too large. Two Backspaces leave 78 x,
  // and y takes column 80.
  for (int row = 1; row < 24; ++row) PrintText("", true);
  EXPECT_EQ(PromptedEntry("P", false), std::string(78, 'x') + "y");
  EXPECT_EQ(Row(23), "P" + std::string(78, 'x') + "y");
  EXPECT_EQ(Row(24), "");
  EXPECT_EQ(CursorRow(), 24);
}

}  // namespace
}  // namespace velk
