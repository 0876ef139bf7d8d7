// --check on quests whose operand lines are miscounted: each case with the line and the
// text of what is said; then the same quests played headless by the real program, to show
// that what --check says the run does is what it does.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/game_harness.h"
#include "support/program_run.h"
#include "support/test_files.h"
#include "tools/check.h"

namespace velk::tools {
namespace {

using velk::testing::CrLf;

// Joins the parts in order and adds nothing between them, so a quest can be put together from a
// head, some rows and a tail. The line of any piece is the count of strings before it plus one,
// which is how the expected lines below are worked out.
std::vector<std::string> Lines(std::initializer_list<std::vector<std::string>> parts) {
  std::vector<std::string> out;
  for (const auto& part : parts) out.insert(out.end(), part.begin(), part.end());
  return out;
}

// The count is cast to an unsigned size, so it must not be negative: -1 would ask for a vector of
// enormous length.
std::vector<std::string> Rows(int count, const std::string& row) {
  return std::vector<std::string>(static_cast<size_t>(count), row);
}

// Must stay above the quests built from it. Constants at namespace scope in one source file are
// initialised from top to bottom, and Battle reads this string while kVsShort and the others are
// being built.
const std::string kRow16 = "0123456701234567";

// An opponent beaten at once (its hit points below 0), with `rows` portrait rows written.
std::vector<std::string> Battle(int rows) {
  return Lines({{"VS", "OGRE", "-", "100000", "won", "lost"}, Rows(rows, kRow16)});
}

// The quests of the table, each also played below.
const std::string kCgShort = CrLf({"CG", "3", "4", "000", "111", "WAIT", "PRINT", "after", "END"});
const std::string kCgRight = CrLf({"CG", "2", "4", "00", "11", "WAIT", "PRINT", "after", "END"});
const std::string kCgLong = CrLf({"CG", "2", "4", "12", "34", "56", "END"});
const std::string kCgLongCut = CrLf({"CG", "2", "4", "12", "34", "END"});
const std::string kVsShort = CrLf(Lines({Battle(15), {"PRINT", "hello", "END"}}));
const std::string kVsRight = CrLf(Lines({Battle(16), {"PRINT", "hello", "END"}}));
const std::string kVsLong = CrLf(Lines({Battle(17), {"PRINT", "hello", "END"}}));
const std::string kNumberKeyword = CrLf({"PRINT", "before", "CLS", "WAIT", "END"});
const std::string kNumberRight = CrLf({"PRINT", "before", "CLS", "0", "WAIT", "END"});
const std::string kEatenEnd = CrLf({"PRINT", "hi", "CG", "3", "4", "000", "111", "END"});
const std::string kCrCrLf = "PRINT\r\r\nhello\r\r\nWAIT\r\r\nEND\r\r\n";
const std::string kCrAlone = "PRINT\rhello\rWAIT\rEND\r";
const std::string kLineFeeds = "PRINT\r\na\nWAIT\r\nPRINT\r\nb\nWAIT\r\nEND\r\n";

struct Said {
  int64_t line;
  Severity severity;
  std::string message;  // whole
  // Compared exactly like the other fields, so a case that leaves it out demands 0. The cases
  // about line ends of the whole file do so, as they belong to no one command.
  int64_t commandLine = 0;
};

struct Case {
  std::string name;
  std::string bytes;
  std::vector<Said> said;  // every diagnostic, in order
};

constexpr Severity E = Severity::kError, W = Severity::kWarning, N = Severity::kNote;

// Shown only when a check fails. Each diagnostic takes one line, its own line first and the
// command's line in brackets, as in "  6 (1): " and then the severity and message; with nothing
// found the text is empty.
std::string Listing(const std::vector<Diagnostic>& found) {
  std::string out;
  for (const Diagnostic& d : found) {
    out += "  " + std::to_string(d.line) + " (" + std::to_string(d.commandLine) +
           "): " + SeverityName(d.severity) + ": " + d.message + "\n";
  }
  return out;
}

// Hands each quest to the checker as text, without a file or a run, and compares what is found
// with the table by position. Two diagnostics at one line must therefore also come in the order
// written.
TEST(CheckOperandShapesTest, EveryMiscountIsToldAtItsLine) {
  const std::string err62 = "ファイルの終わりに達しました(ERR=62)";
  const std::vector<Case> cases = {
      {"CG rows short: WAIT read as row 3",
       kCgShort,
       {{6, W,
         "picture row 3 of the CG at line 1 is 'WAIT', a keyword: the CG reads N = 3 rows, so "
         "the run draws this line as cells of colour 0, and WAIT is not run there; most likely "
         "WAIT is meant as a command, and the CG is given one line too few before it",
         1}}},
      {"CG rows right", kCgRight, {}},
      {"CG rows long: row 3 is a comment",
       kCgLong,
       {{6, W,
         "this line looks like picture row 3 of the CG at line 1, but the CG reads N = 2 rows: "
         "the run passes this line over as a comment and does not draw it",
         1}}},
      {"VS portrait rows short: PRINT read as row 16",
       kVsShort,
       {{22, W,
         "picture row 16 of the portrait of the VS at line 1 is 'PRINT', a keyword: the VS "
         "reads 16 portrait rows, so the run draws this line as cells of colour 0, and PRINT "
         "is not run there; most likely PRINT is meant as a command, and the VS is given one "
         "line too few before it",
         1}}},
      {"VS portrait rows right", kVsRight, {}},
      {"VS portrait rows long: row 17 is a comment",
       kVsLong,
       {{23, W,
         "this line looks like picture row 17 of the portrait of the VS at line 1, but the VS "
         "reads 16 portrait rows: the run passes this line over as a comment and does not draw "
         "it",
         1}}},
      {"a number slot holding a keyword",
       kNumberKeyword,
       {{4, W,
         "the mode of the CLS at line 3 is 'WAIT', a keyword: it holds no number, so the run "
         "reads 0, and WAIT is not run there; most likely WAIT is meant as a command, and the "
         "CLS is given one line too few before it",
         3}}},
      {"the picture size holding a keyword",
       CrLf({"CG", "END", "END"}),
       {{2, W, "the picture size of the CG at line 1 is 'END', a keyword: it holds no number", 1},
        {2, W, "the picture size 0 is below 1: CG reads no picture rows and draws nothing", 1},
        {3, W, "the cell side of the CG at line 1 is 'END', a keyword", 1},
        {3, E,
         "the scenario ends without END: the run stops with " + err62 +
             "; the last END, at line 3, is read as the cell side of the CG at line 1",
         1}}},
      {"the modifier line holding a keyword",
       CrLf(Lines({{"VS", "OGRE", "WAIT", "1", "won", "lost"}, Rows(16, kRow16), {"END"}})),
       {{3, W,
         "the modifier line of the VS at line 1 is 'WAIT', a keyword: it is not \"+\", \"-\" "
         "or \"=\", so the opponent's hit points, attack and defence are not set, and WAIT is "
         "not run there",
         1}}},
      {"an eaten END",
       kEatenEnd,
       {{8, W, "picture row 3 of the CG at line 3 is 'END', a keyword", 3},
        {8, E,
         "the scenario ends without END: the run stops with " + err62 +
             "; the last END, at line 8, is read as picture row 3 of the CG at line 3, not as a "
             "command",
         3}}},
      {"an END eaten as a text",
       CrLf({"WAIT", "PRINT", "END"}),
       {{3, E,
         "the scenario ends without END: the run stops with " + err62 +
             "; the last END, at line 3, is read as the text of the PRINT at line 2, not as a "
             "command",
         2}}},
      {"rows of another width and with other bytes, among rows that fit",
       CrLf({"CG", "3", "4", "000", "0000", "1a1", "77", "END"}),
       {{5, W,
         "picture row 2 of the CG at line 1 is 4 bytes long: the CG reads 3 cells of each row, "
         "so the run draws the first 3 and passes over the rest",
         1},
        {6, W,
         "picture row 3 of the CG at line 1 holds 1 byte that is no colour digit (the first, "
         "'a', at cell 2): the run draws colour 0 for it",
         1}}},
      {"a row before the one that fits is told of too",
       CrLf({"CG", "3", "4", "1 1", "12", "123", "END"}),
       {{4, W,
         "picture row 1 of the CG at line 1 holds 1 byte that is no colour digit (the first, "
         "' ', at cell 2): the run draws colour 0 for it",
         1},
        {5, W,
         "picture row 2 of the CG at line 1 is 2 bytes long: the CG reads 3 cells of each row, "
         "so the run draws the cells past its end in colour 0",
         1}}},
      {"rows all shorter than the width are colour 0 at the right",
       CrLf({"CG", "4", "4", "1", "12", "1", "1", "END"}),
       {}},
      {"a row after the last of rows shorter than the width",
       CrLf({"CG", "4", "4", "1", "12", "1", "1", "1", "END"}),
       {{8, W,
         "this line looks like picture row 5 of the CG at line 1, but the CG reads N = 4 rows",
         1}}},
      {"a keyword among keyword rows is taken as meant",
       CrLf({"CG", "2", "4", "END", "WAIT", "END"}),
       {}},
      {"a keyword after a row that is none",
       CrLf({"CG", "2", "4", "hi", "WAIT", "END"}),
       {{5, W, "picture row 2 of the CG at line 1 is 'WAIT', a keyword", 1}}},
      {"CR CR LF",
       kCrCrLf,
       {{1, W,
         "4 lines end with CR CR LF (lines 1, 3, 5 and 7): the runner ends a line at the first "
         "CR and reads the CR LF as an empty line after it, so the operand lines of a command "
         "come one line late, and lines meant as operands are read as comments or commands; "
         "end every line with CR LF"}}},
      {"CR alone",
       kCrAlone,
       {{1, N,
         "4 lines end with a carriage return alone (lines 1, 2, 3 and 4): the runner ends a "
         "line there as at CR LF, but most editors and tools of today see no line end; end "
         "every line with CR LF"}}},
      {"LF alone in two places, mixed with CR LF",
       kLineFeeds,
       {{2, W,
         "2 lines end with a line feed alone (lines 2 and 5), in 2 places: the runner ends a "
         "line only at a carriage return, so it reads each run of them as one line; the other "
         "5 line ends are CR LF; end every line with CR LF"},
        {2, W, "lines 2 to 3 end with a line feed alone", 1}}},
      {"LF alone in one place is told of once",
       "PRINT\nhi\nEND\n",
       {{1, W, "lines 1 to 3 end with a line feed alone"},
        {3, E, "the scenario ends without END: the run stops with " + err62}}},
      {"mixed odd line ends, the first few named",
       "PRINT\rhi\rPRINT\r\r\nho\r\nCLS\r0\r1\r\r\nPRINT\rx\rEND\r\n",
       {{1, N,
         "6 lines end with a carriage return alone (lines 1, 2, 6, 7, 10, ...): the runner ends "
         "a line there as at CR LF, but most editors and tools of today see no line end; the "
         "other 2 line ends are CR LF"},
        {3, W, "2 lines end with CR CR LF (lines 3 and 8)"}}},
  };
  for (const Case& c : cases) {
    const std::vector<Diagnostic> found = CheckScenarioText(c.bytes);
    // Has to stop the test on a mismatch, since the loop below indexes both lists with one
    // counter. The cases after the failing one are then not run.
    ASSERT_EQ(found.size(), c.said.size()) << c.name << ":\n" << Listing(found);
    for (size_t i = 0; i < found.size(); ++i) {
      EXPECT_EQ(found[i].line, c.said[i].line) << c.name << ":\n" << Listing(found);
      EXPECT_EQ(found[i].severity, c.said[i].severity) << c.name << ":\n" << Listing(found);
      EXPECT_EQ(found[i].commandLine, c.said[i].commandLine) << c.name << ":\n" << Listing(found);
      // Only the beginning has to agree, so a case may give the first words of a long message and
      // leave the rest unchecked.
      EXPECT_TRUE(found[i].message.starts_with(c.said[i].message))
          << c.name << ": expected \"" << c.said[i].message << "\" in:\n"
          << Listing(found);
    }
  }
}

// Rows of the width after one that fits are looked at eight bytes at a time: a byte just
// outside the digits ('/', ':', 0x3F, 0xB0) is found at every cell, either side of the
// eighth.
TEST(CheckOperandShapesTest, AByteThatIsNoDigitAtEveryCellOfARowAfterOneThatFits) {
  // '/' (0x2F) and ':' (0x3A) are the neighbours of '0' to '9'. 0x3F shares the upper four bits of
  // the digits, and 0xB0 is '0' with the top bit set, so a test that masks off too much would let
  // them through.
  for (const char odd : {'/', ':', '\x3F', '\xB0'}) {
    std::vector<std::string> rows = Rows(16, kRow16);
    // Puts the odd byte on a diagonal: the second row has it at its first cell, the sixteenth row
    // at its fifteenth. The first row stays whole, so it is the one that fits.
    for (size_t cell = 0; cell < 15; ++cell) rows[cell + 1][cell] = odd;
    const std::vector<Diagnostic> found =
        CheckScenarioText(CrLf(Lines({{"CG", "16", "3"}, rows, {"END"}})));
    ASSERT_EQ(found.size(), 15u) << Listing(found);
    for (size_t cell = 0; cell < 15; ++cell) {
      EXPECT_EQ(found[cell].line, static_cast<int64_t>(cell + 5));
      EXPECT_NE(found[cell].message.find("holds 1 byte that is no colour digit"),
                std::string::npos)
          << found[cell].message;
      // Cells are told counting from 1. The closing bracket is part of the search so that "at cell
      // 1" is not found inside "at cell 10".
      EXPECT_NE(found[cell].message.find("at cell " + std::to_string(cell + 1) + ")"),
                std::string::npos)
          << found[cell].message;
    }
  }
}

// The quest played by the real program, headless, with keys enough for every wait.
struct Played {
  int status = -1;
  std::vector<testing::Frame> frames;
  // Points into `frames`, so that vector must not change once these are taken. Moving a Played
  // keeps them good, as a moved vector hands over its elements, but in a copy they would still
  // point into the original.
  std::vector<const testing::Frame*> keyWaits;
  // The screen at the last wait for a key (the end frame comes after the screen is gone).
  const testing::Frame& Last() const { return *keyWaits.back(); }
  // May be called when there was no wait, and gives an empty text then. Last() may not, so the
  // tests assert that there are waits before they use it.
  std::string Screen() const { return keyWaits.empty() ? "" : Last().Text(); }
};

Played Play(const std::string& quest) {
  const ScratchDirectory dir;
  dir.Write("HERO.KMB", testing::CharacterBytes({}));
  dir.Write("QUEST.VLK", quest);
  const testing::ProgramRun run =
      testing::RunProgram({"--display=headless", "--fast", "--keys=\\r\\r\\r\\r\\r\\r",
                           "--trace=trace.txt", "--practice", "HERO", "QUEST"},
                          dir.path());
  Played played;
  played.status = run.status;
  played.frames = testing::ParseTrace(dir.Read("trace.txt"));
  // Runs only after `frames` has its final contents, because the addresses of its elements are
  // kept. The waits stay in the order of the trace.
  for (const testing::Frame& frame : played.frames) {
    if (frame.kind == "key") played.keyWaits.push_back(&frame);
  }
  return played;
}

bool Shows(const testing::Frame& frame, const std::string& text) {
  return frame.Text().find(text) != std::string::npos;
}

// Mostly plays a miscounted quest beside its right counterpart and compares the key waits, since a
// command that is eaten leaves no wait or text behind. An ASSERT that fails ends the whole test,
// so the blocks after it are not played.
TEST(CheckOperandShapesTest, TheRunDoesWhatTheWarningsSay) {
  {
    SCOPED_TRACE("CG rows short: the WAIT drawn as a row is no wait");
    const Played right = Play(kCgRight), wrong = Play(kCgShort);
    ASSERT_EQ(right.keyWaits.size(), 2u);  // the WAIT, then the END
    // WAIT comes before PRINT in the quest, so at the first wait the text must not be there yet.
    // In the short quest the only wait is the one at END, after the PRINT has run.
    EXPECT_FALSE(Shows(*right.keyWaits[0], "after"));
    ASSERT_EQ(wrong.keyWaits.size(), 1u);  // the END alone
    EXPECT_TRUE(Shows(*wrong.keyWaits[0], "after"));
    EXPECT_EQ(wrong.status, 0);
  }
  {
    SCOPED_TRACE("CG rows long: the third row is not drawn");
    const Played extra = Play(kCgLong), without = Play(kCgLongCut);
    ASSERT_FALSE(extra.keyWaits.empty());
    ASSERT_FALSE(without.keyWaits.empty());
    // The two quests differ only in the line "56", so equal pages mean that it left no mark.
    EXPECT_EQ(extra.keyWaits.back()->page0, without.keyWaits.back()->page0);
    // Without this the equality above would also hold if neither quest drew anything; a quest of
    // END alone gives the page with no picture.
    EXPECT_NE(extra.keyWaits.back()->page0, Play(CrLf({"END"})).keyWaits.back()->page0)
        << "the picture is drawn";
  }
  {
    SCOPED_TRACE("VS portrait rows short: PRINT is no command, its text a comment");
    const Played right = Play(kVsRight), wrong = Play(kVsShort);
    ASSERT_FALSE(right.keyWaits.empty());
    ASSERT_FALSE(wrong.keyWaits.empty());
    EXPECT_TRUE(Shows(right.Last(), "hello")) << right.Screen();
    EXPECT_FALSE(Shows(wrong.Last(), "hello")) << wrong.Screen();
    // The missing "hello" alone could also mean that the run broke off early. "won" on the screen
    // shows that it got through the battle.
    EXPECT_TRUE(Shows(wrong.Last(), "won")) << "the battle is fought: " << wrong.Screen();
  }
  {
    SCOPED_TRACE("VS portrait rows long: row 17 passed over");
    const Played run = Play(kVsLong);
    EXPECT_EQ(run.status, 0);
    ASSERT_FALSE(run.keyWaits.empty());
    EXPECT_TRUE(Shows(run.Last(), "hello")) << run.Screen();
  }
  {
    SCOPED_TRACE("a number slot holding WAIT: no wait, mode 0 clears the text");
    const Played right = Play(kNumberRight), wrong = Play(kNumberKeyword);
    EXPECT_EQ(right.keyWaits.size(), 2u);
    // The wait left is the one at END. It must exist before the next line takes element 0.
    ASSERT_EQ(wrong.keyWaits.size(), 1u);
    EXPECT_FALSE(Shows(*wrong.keyWaits[0], "before")) << wrong.Screen();
  }
  {
    SCOPED_TRACE("an eaten END: the run stops at the end of the file");
    const Played run = Play(kEatenEnd);
    EXPECT_NE(run.status, 0);
    // The run fails, yet there is still a wait for a key with the error on the screen, which is
    // what lets the text be read from the trace.
    ASSERT_FALSE(run.keyWaits.empty());
    EXPECT_TRUE(Shows(run.Last(), "ERR=62")) << run.Screen();
  }
  {
    SCOPED_TRACE("CR CR LF: PRINT prints an empty line, hello is a comment, WAIT waits");
    const Played run = Play(kCrCrLf);
    // The first wait is the WAIT and the second the END. PRINT took the empty line after its own
    // CR as its text, so nothing is on the screen at the first.
    ASSERT_EQ(run.keyWaits.size(), 2u);
    EXPECT_EQ(run.keyWaits[0]->Text(), "") << "an empty screen";
  }
  {
    SCOPED_TRACE("CR alone: the run reads the lines as written");
    const Played run = Play(kCrAlone);
    ASSERT_EQ(run.keyWaits.size(), 2u);
    EXPECT_TRUE(Shows(*run.keyWaits[0], "hello"));
  }
  {
    SCOPED_TRACE("LF alone: each WAIT is part of a text line");
    const Played run = Play(kLineFeeds);
    // Both WAITs are swallowed by the texts before them, so only the wait at END is left.
    EXPECT_EQ(run.keyWaits.size(), 1u);
    EXPECT_EQ(run.status, 0);
  }
}

TEST(CheckOperandShapesTest, JsonLinesForEditors) {
  const ScratchDirectory dir;
  // The quote in the name is there to be escaped: it must come out as a backslash and a quote in
  // the JSON.
  const std::string quest = dir.Write("Q\"1.VLK", kEatenEnd);
  const testing::ProgramRun json =
      testing::RunProgram({"--check", "--format=json", quest, "NONE.VLK"}, dir.path());
  // The quest alone gives 1 for its error, as the text run below shows; the file that cannot be
  // read raises the status to 2.
  EXPECT_EQ(json.status, 2);
  const std::string file = dir.path() + "/Q\\\"1.VLK";
  EXPECT_EQ(json.output,
            "{\"file\":\"" + file +
                "\",\"line\":8,\"severity\":\"warning\",\"message\":\"picture row 3 of the CG at "
                "line 3 is 'END', a keyword: the CG reads N = 3 rows, so the run draws this line "
                "as cells of colour 0, and END is not run there; most likely END is meant as a "
                "command, and the CG is given one line too few before it\",\"command_line\":3}\n"
                "{\"file\":\"" +
                file +
                "\",\"line\":8,\"severity\":\"error\",\"message\":\"the scenario ends without "
                "END: the run stops with ファイルの終わりに達しました(ERR=62); the last END, at "
                "line 8, is read as picture row 3 of the CG at line 3, not as a "
                "command\",\"command_line\":3}\n"
                "{\"file\":\"NONE.VLK\",\"severity\":\"error\",\"message\":\"the file cannot be "
                "read: no such file\"}\n");
  const testing::ProgramRun text =
      testing::RunProgram({"--check", "--format=text", quest}, dir.path());
  EXPECT_EQ(text.status, 1);
  EXPECT_TRUE(text.output.ends_with("1 error, 1 warning\n")) << text.output;
  // A format without --check, and a format of an unknown name, both end with 2, the status also
  // given for the unreadable file.
  EXPECT_EQ(testing::RunProgram({"--format=json", quest}, dir.path()).status, 2);
  EXPECT_EQ(testing::RunProgram({"--check", "--format=xml", quest}, dir.path()).status, 2);
}

}  // namespace
}  // namespace velk::tools
