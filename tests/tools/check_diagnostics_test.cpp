// --check: each diagnostic on a small scenario, with its line and its message; the report
// format, the summary and the exit status.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "console/services/encoding.h"
#include "support/test_files.h"
#include "tools/check.h"

namespace velk::tools {
namespace {

// Lines written in UTF-8, converted to Shift_JIS and joined with CR LF.
std::string Scenario(const std::vector<std::string>& lines) { return testing::CrLf(lines); }

// The default row is 16 cells wide, so Rows(16) is the portrait that closes a VS definition. Cases
// pass rows such as "END" to show that a row is taken as picture data whatever it says.
std::vector<std::string> Rows(int count, const std::string& row = "0000000000000000") {
  return std::vector<std::string>(static_cast<size_t>(count), row);
}

// Puts lists of lines one after the other. A result can be a part of another Join, which is how a
// whole opponent is set between single command lines.
std::vector<std::string> Join(std::initializer_list<std::vector<std::string>> parts) {
  std::vector<std::string> out;
  for (const auto& part : parts) out.insert(out.end(), part.begin(), part.end());
  return out;
}

// An opponent definition after VS, with the three lines that differ between cases.
std::vector<std::string> Opponent(const std::string& modifier, const std::string& amount) {
  return Join({{"VS", "Ogre", modifier, amount, "You won.", "You lost."}, Rows(16)});
}

// One diagnostic a case must give. Line and severity have to be equal, while the text need only
// occur somewhere in the message, so a case can quote just the part it is about.
struct Expected {
  int line;
  Severity severity;
  std::string text;  // a part of the message
};

// The name appears only in failure messages. The bytes go to the checker unchanged, so a case can
// hold line ends, control bytes or UTF-8 that it writes out itself instead of calling Scenario.
struct Case {
  std::string name;
  std::string bytes;
  std::vector<Expected> expected;  // all the diagnostics, in order
};

// These are the words the written report uses, so AFileReportsWhatItsBytesGive can build its
// expected output from them as well as Listing its failure text.
const char* Name(Severity severity) {
  return severity == Severity::kError     ? "error"
         : severity == Severity::kWarning ? "warning"
                                          : "note";
}

// Gives everything that was found, one diagnostic to a line, so that a failed comparison shows the
// whole result and not just the first difference.
std::string Listing(const std::vector<Diagnostic>& found) {
  std::string out;
  for (const Diagnostic& d : found)
    out += "  " + std::to_string(d.line) + ": " + Name(d.severity) + ": " + d.message + "\n";
  return out;
}

// Compares by position: a missing, additional or misplaced diagnostic fails the case, and an empty
// expected list demands that nothing is reported.
void ExpectDiagnostics(const Case& c) {
  const std::vector<Diagnostic> found = CheckScenarioText(c.bytes);
  // The loop below indexes both lists with one counter, so their sizes must agree first. A failed
  // ASSERT leaves only this function, and the calling test goes on with its next case.
  ASSERT_EQ(found.size(), c.expected.size()) << c.name << ":\n" << Listing(found);
  for (size_t i = 0; i < found.size(); ++i) {
    EXPECT_EQ(found[i].line, c.expected[i].line) << c.name << ":\n" << Listing(found);
    EXPECT_EQ(found[i].severity, c.expected[i].severity) << c.name << ":\n" << Listing(found);
    EXPECT_NE(found[i].message.find(c.expected[i].text), std::string::npos)
        << c.name << ": expected \"" << c.expected[i].text << "\" in:\n"
        << Listing(found);
  }
}

constexpr Severity E = Severity::kError, W = Severity::kWarning, N = Severity::kNote;

TEST(CheckTest, WalkEndsAndFileEnds) {
  // In the second case END is the text of PRINT, so the walk runs out of lines without having met
  // an END. The literal with the byte 0x1A is split in two because the E of END would otherwise be
  // read as one more hexadecimal digit of the escape.
  const std::vector<Case> cases = {
      {"clean", Scenario({"PRINT", "END", "WAIT", "BEEP", "PCOPY", "RECOPY", "END"}), {}},
      {"PRINT of a line that reads END",
       Scenario({"PRINT", "END"}),
       {{2, E,
         "the scenario ends without END: the run stops with "
         "ファイルの終わりに達しました(ERR=62)"}}},
      {"empty file", "", {{1, E, "ends without END"}}},
      {"last line without CR LF", "PRINT\r\nhi\r\nEND", {}},
      {"inside PRINT",
       Scenario({"WAIT", "PRINT"}),
       {{2, E, "the file ends inside the operand lines of PRINT: its text is missing"}}},
      {"inside VS",
       Scenario({"BEEP", "VS", "Ogre", "+", "5", "You won."}),
       {{2, E,
         "inside the operand lines of VS: definition line 5 of 21, the defeat text, is missing"}}},
      {"inside the portrait of VS",
       Scenario(Join({{"VS", "Ogre", "=", "0", "w", "l"}, Rows(15)})),
       {{1, E, "definition line 21 of 21, picture row 16 of the portrait"}}},
      {"inside CG",
       Scenario({"CG", "3", "4", "000", "111"}),
       {{1, E, "inside the operand lines of CG: picture row 3 of 3 is missing"}}},
      {"inside LVL", Scenario({"LVL"}), {{1, E, "LVL: the required level is missing"}}},
      {"lines after END",
       Scenario({"END", "PRINT", "x"}),
       {{2, W, "lines 2 to 3 come after the END that ends the run, and are never read"}}},
      {"one line after END",
       Scenario({"PRINT", "a", "END", "x"}),
       {{4, W, "line 4 comes after the END"}}},
      {"only empty lines after END", Scenario({"END", "", "  "}), {}},
      {"a byte 0x1A ends the file",
       "PRINT\r\nhi\r\n\x1A"
       "END\r\n",
       {{2, E, "ends without END"}, {3, W, "a byte 0x1A ends the file for the runner"}}},
      {"lines ended by LF alone",
       "PRINT\nhi\nEND\n",
       {{1, W, "lines 1 to 3 end with a line feed alone"}, {3, E, "ends without END"}}},
  };
  for (const Case& c : cases) ExpectDiagnostics(c);
}

// An operand line that reads END must not end the walk, or the lines after it would be reported as
// never read.
TEST(CheckTest, OperandLinesAreReadWhateverTheySay) {
  // The number of lines taken is proved by the END that follows. After CG with size 2.5 and side
  // 10 come three END lines: two are picture rows and the third ends the run. Were three rows
  // read, the scenario would end without END. PASS is noted at its own line, DOS at the line of
  // its shell command.
  const std::vector<Case> cases = {
      {"CG 2.5 reads two rows", Scenario({"CG", "2.5", "10", "END", "END", "END"}), {}},
      {"CG 0 reads no row",
       Scenario({"CG", "0", "3", "END"}),
       {{2, W, "the picture size 0 is below 1: CG reads no picture rows and draws nothing"}}},
      {"VS takes 21 lines", Scenario(Join({Opponent("+", "5"), {"END"}})), {}},
      {"a VS definition holding END",
       Scenario(Join({{"VS", "END", "-", "1", "END", "END"}, Rows(16, "END"), {"END"}})),
       {}},
      {"DOS and PASS take one line",
       Scenario({"PASS", "END", "DOS", "END", "END"}),
       {{1, N, "password gate"}, {4, N, "DOS runs the shell command 'END'"}}},
  };
  for (const Case& c : cases) ExpectDiagnostics(c);
}

// A line that differs from a keyword only in case, width, blanks around it or a byte order mark
// gets a warning that names each difference, and is then passed over as a comment.
TEST(CheckTest, KeywordsThatAreNotQuite) {
  const std::vector<Case> cases = {
      {"lower case",
       Scenario({"print", "END"}),
       {{1, W,
         "'print' would be the command PRINT but is not all upper case: a command line must be "
         "exactly "
         "the keyword, so this line is passed over as a comment"}}},
      {"blank after",
       Scenario({"WAIT ", "END"}),
       {{1, W, "would be the command WAIT but has blanks around it"}}},
      {"tab before", Scenario({"\tBEEP", "END"}), {{1, W, "BEEP but has blanks around it"}}},
      {"full-width blank and a blank before",
       Scenario({"　 WAIT", "END"}),
       {{1, W, "WAIT but has blanks around it"}}},
      {"full-width letters",
       Scenario({"ＣＬＳ", "END"}),
       {{1, W, "CLS but is written in full-width letters"}}},
      {"full-width lower case and a full-width blank",
       Scenario({"ｅｎｄ　", "END"}),
       {{1, W,
         "END but has blanks around it, is written in full-width letters and is not all upper "
         "case"}}},
      {"byte order mark",
       "\xEF\xBB\xBFPRINT\r\nhi\r\nEND\r\n",
       {{1, W, "the file looks like UTF-8 text"},
        {1, W, "PRINT but starts with a UTF-8 byte order mark"}}},
      {"hidden command with a blank",
       Scenario({" 松風石", "END"}),
       {{1, W, "would be the command 松風石 but has blanks around it"}}},
      {"hidden command",
       Scenario({"松風石", "END"}),
       {{1, N, "松風石 sets the experience multiplier to 100"}}},
      {"misspelt", Scenario({"PRNT", "Print", "END"}), {{2, W, "PRINT"}}},
      {"a near miss is a comment, its operand a command line",
       Scenario({"Cls", "5", "END"}),
       {{1, W, "CLS"}}},
      {"UTF-8 file",
       "PRINT\r\n\xE3\x81\x93\xE3\x82\x93\r\nEND\r\n",
       {{2, W, "the file looks like UTF-8 text, but the runner reads Shift_JIS"}}},
  };
  for (const Case& c : cases) ExpectDiagnostics(c);
}

// What follows a number on its line matters in two ways. Characters joined to it, as in "1x",
// belong to the same field and are passed over; after a blank or a comma the rest stays for the
// next read, and everything after it comes one read later.
TEST(CheckTest, NumberLines) {
  const std::vector<Case> cases = {
      {"no number",
       Scenario({"LVL", "three", "END"}),
       {{1, N, "level 0 or more"},
        {2, W, "the line for the required level of LVL, 'three', holds no number: it reads as 0"}}},
      {"empty number line",
       Scenario({"CLS", "", "END"}),
       {{2, W, "the mode of CLS, '', holds no number"}}},
      {"blanks around the number are fine",
       Scenario({"LVL", "  3  ", "END"}),
       {{1, N, "level 3 or more"}}},
      {"more than the number in the field",
       Scenario({"CLS", "1x", "END"}),
       {{2, W,
         "the line for the mode of CLS holds more than the number: the runner reads 1 and passes "
         "over 'x'"}}},
      {"a rest read as the next command line",
       Scenario({"LVL", "2 END"}),
       {{1, N, "level 2 or more"},
        {2, W,
         "the line for the required level of LVL holds more than the number: the rest of the line, "
         "'END', is "
         "read as the next command line, and every later line comes one read later"}}},
      {"CG size and side on one line",
       Scenario(Join({{"CG", "2,3"}, Rows(2, "12"), {"END"}})),
       {{2, W, "the rest of the line, '3', is read as the cell side of CG"}}},
      {"the VS amount shifts the definition",
       Scenario(
           Join({{"VS", "Ogre", "+", "5 strong", "You won.", "You lost."}, Rows(16), {"END"}})),
       {{4, W,
         "the line for the modifier amount holds more than the number: the rest of the line, "
         "'strong', is read "
         "as the victory text, line 5 as the defeat text and so on: every later line of the "
         "definition comes "
         "one line later, and line 22, meant as the last picture row, is read as the next command "
         "line"}}},
      {"a rest cut off by the end of the file",
       "CG\r\n2,  ",
       {{1, E, "inside the operand lines of CG: the cell side is missing"},
        {2, W, "the rest of the line, '  ', is left unread when the file ends"}}},
      {"too large",
       Scenario({"LVL", "1e39", "END"}),
       {{2, E,
         "the number '1e39' for the required level of LVL is too large for a game number: the run "
         "stops with "
         "計算結果がオーバーフローしました(ERR=6)"}}},
  };
  for (const Case& c : cases) ExpectDiagnostics(c);
}

// A COLOR value is made whole before its range is tested, while a CLS mode is compared as it
// stands.
TEST(CheckTest, CommandValues) {
  // So -0.4 becomes 0 and passes, 31.5 becomes 32 and fails, and 40000 already fails on being made
  // whole, with the overflow error in place of the range error. The CLS mode 0.5 is not rounded to
  // a valid mode. The three opponents in a row also show that each definition ends exactly where
  // the next VS begins.
  const std::vector<Case> cases = {
      {"COLOR 31 and 0", Scenario({"COLOR", "31", "COLOR", "-0.4", "END"}), {}},
      {"COLOR 32",
       Scenario({"COLOR", "32", "END"}),
       {{2, E,
         "the COLOR value 32 is outside the text colour codes 0 to 31: the run stops with "
         "引数が許される範囲ではありません(ERR=5)"}}},
      {"COLOR 31.5 rounds to 32",
       Scenario({"COLOR", "31.5", "END"}),
       {{2, E, "31.5 (made whole: 32) is outside"}}},
      {"COLOR -1",
       Scenario({"COLOR", "-1", "END"}),
       {{2, E, "-1 is outside the text colour codes"}}},
      {"COLOR too large for a whole number",
       Scenario({"COLOR", "40000", "END"}),
       {{2, E,
         "the COLOR value 40000 is too large for a whole number: the run stops with "
         "計算結果がオーバーフローしました(ERR=6)"}}},
      {"CLS modes",
       Scenario({"CLS", "0", "CLS", "1", "CLS", "2", "CLS", "3", "CLS", "0.5", "END"}),
       {{8, W, "the CLS mode 3 is not 0, 1 or 2: CLS clears nothing"},
        {10, W, "the CLS mode .5 is not 0, 1 or 2"}}},
      {"modifiers",
       Scenario(Join({Opponent("+", "1"), Opponent("-", "1"), Opponent("=", "1"), {"END"}})),
       {}},
      {"modifier with a blank",
       Scenario(Join({Opponent(" +", "1"), {"END"}})),
       {{3, W,
         "the modifier line ' +' is not \"+\", \"-\" or \"=\": the opponent's hit points, attack "
         "and defence "
         "are not set"}}},
      {"full-width modifier",
       Scenario(Join({Opponent("＋", "1"), {"END"}})),
       {{3, W, "the modifier line '＋'"}}},
      {"empty modifier",
       Scenario(Join({Opponent("", "1"), {"END"}})),
       {{3, W, "the modifier line ''"}}},
  };
  for (const Case& c : cases) ExpectDiagnostics(c);
}

// The far edge reported is the size plus one, times the side: 17 × 23 is 391, 133 × 3 is 399, 134
// × 3 is 402 and 41 × 20 is 820. On a screen of 640 × 400 the value 399 is still on the last row.
TEST(CheckTest, PicturesOffTheScreen) {
  auto picture = [](const std::string& size, const std::string& side, int rows) {
    return Scenario(Join({{"CG", size, side}, Rows(rows, "1"), {"END"}}));
  };
  const std::vector<Case> cases = {
      {"fits: 16 cells of side 23 reach 391", picture("16", "23", 16), {}},
      {"fits exactly: 399 is the last row", picture("132", "3", 132), {}},
      {"one row too far",
       picture("133", "3", 133),
       {{3, W,
         "the picture of 133 × 133 cells of side 3 reaches to (402, 402), past the bottom edge of "
         "the 640 × 400 "
         "screen: that part is not drawn"}}},
      {"past both edges",
       picture("40", "20", 40),
       {{3, W, "reaches to (820, 820), past the right and bottom edges"}}},
      {"negative side", picture("4", "-2", 4), {{3, W, "lies partly or wholly off the screen"}}},
      {"side 0 draws at the origin", picture("4", "0", 4), {}},
  };
  for (const Case& c : cases) ExpectDiagnostics(c);
}

// Covers the commands whose operand decides what a player can do: shell lines with their length
// limit, and the gates of LVL and PASS. A gate is noted at the line of its command, while doubts
// about a password are put on the line that holds it.
TEST(CheckTest, ShellLinesAndGates) {
  // The longest shell command that is accepted; one more letter makes the error case.
  const std::string longest(124, 'x');
  // The length counts bytes of Shift_JIS, where a kana takes two: 5 for "echo ", 60 letters and 30
  // kana of two bytes make 125. For passwords, a blank at an end or a comma calls for an answer in
  // double quotes, which in turn cannot hold a double quote. That is why a comma with a quote can
  // never match, while the quote inside ab"c gives no warning.
  const std::vector<Case> cases = {
      {"a shell line is shown whole",
       Scenario({"DOS", "rm -rf ~/.cache/quest && echo done", "END"}),
       {{2, N, "DOS runs the shell command 'rm -rf ~/.cache/quest && echo done'"}}},
      {"control bytes are shown escaped",
       Scenario({"DOS", "echo \x1b[2J", "END"}),
       {{2, N, "'echo \\x1B[2J'"}}},
      {"124 bytes", Scenario({"DOS", longest, "END"}), {{2, N, "DOS runs the shell command"}}},
      {"125 bytes",
       Scenario({"DOS", longest + "y", "END"}),
       {{2, E,
         "the shell command is 125 bytes long; the runner takes at most 124 and stops with "
         "引数が許される範囲ではありません(ERR=5)"}}},
      {"125 bytes of Shift_JIS",
       Scenario({"DOS",
                 "echo " + std::string(60, 'a') +
                     "ああああああああああああああああああああああああああああああ",
                 "END"}),
       {{2, E, "the shell command is 125 bytes long"}}},
      {"interactive shell",
       Scenario({"DOS", "", "END"}),
       {{2, N, "DOS starts the command shell for the player"}}},
      {"level gate",
       Scenario({"LVL", "2.5", "END"}),
       {{1, N,
         "level gate: the quest goes on only for a character of level 2.5 or more; below it the "
         "run ends here"}}},
      {"password gate",
       Scenario({"PASS", "ab\"c", "END"}),
       {{1, N,
         "password gate: the quest goes on only for the right password; a wrong answer ends the "
         "run"}}},
      {"empty password", Scenario({"PASS", "", "END"}), {{1, N, "only for an empty answer"}}},
      {"password with a leading blank",
       Scenario({"PASS", " open", "END"}),
       {{1, N, "password gate"},
        {2, W,
         "the password starts with a blank: only an answer typed between double quotes can match "
         "it"}}},
      {"password with a trailing blank and a comma",
       Scenario({"PASS", "a,b ", "END"}),
       {{1, N, "password gate"},
        {2, W, "the password ends with a blank and holds a comma: only an answer typed between"}}},
      {"password that cannot be typed",
       Scenario({"PASS", "\"open", "END"}),
       {{1, N, "password gate"},
        {2, W,
         "the password starts with a double quote: no answer can match it, so every run ends at "
         "this gate"}}},
      {"password with a comma and a quote",
       Scenario({"PASS", "a,\"b", "END"}),
       {{1, N, "password gate"},
        {2, W, "the password holds a comma and holds a double quote: no answer can match it"}}},
      {"password with a tab",
       Scenario({"PASS", "a\tb", "END"}),
       {{1, N, "password gate"}, {2, W, "holds a control character, which cannot be typed"}}},
  };
  for (const Case& c : cases) ExpectDiagnostics(c);
}

// A read keeps 65536 bytes of a line or field; what a message says is the same for a
// longer one, or a note tells what was not looked at.
TEST(CheckTest, LinesLongerThanAReadKeeps) {
  // More than the 65536 bytes a read keeps, so a keyword placed after these blanks lies wholly in
  // the part that is not kept.
  const std::string blanks(70000, ' ');
  // Lengths are still counted in full: 70000 blanks and PRINT are reported as 70005 bytes. The
  // line of blanks and END does not end the run, so the PRINT after it is reached and lacks its
  // text. Long quoted pieces are cut to 60 characters and three dots. The long password starts
  // with a blank, yet gets only the note that it was not checked.
  const std::vector<Case> cases = {
      {"a long comment line",
       Scenario({std::string(70000, 'x'), "Wait", "END"}),
       {{2, W, "'Wait' would be the command WAIT"}}},
      {"a long line of blanks around a keyword",
       Scenario({blanks + "PRINT", "END"}),
       {{1, N,
         "this line is 70005 bytes long, and --check looks at only its first 65536 bytes, "
         "blanks but for a few: the runner passes it over as a comment, but whether it would be "
         "a command but for the blanks around it is not checked"}}},
      {"a keyword after blanks is not taken for one",
       Scenario({blanks + "END", "PRINT"}),
       {{1, N, "is 70003 bytes long"}, {2, E, "the file ends inside the operand lines of PRINT"}}},
      {"a long shell command",
       Scenario({"DOS", std::string(70000, 'e'), "END"}),
       {{2, E,
         "the shell command is 70000 bytes long; the runner takes at most 124 and stops with "}}},
      {"a long password",
       Scenario({"PASS", " " + std::string(70000, 'p'), "END"}),
       {{1, N, "password gate: the quest goes on only for the right password"},
        {2, N,
         "the password is 70001 bytes long, and --check looks at only its first 65536 bytes: "
         "whether an answer can match it is not checked"}}},
      {"a line feed far into a long line",
       Scenario({"PRINT", std::string(70000, 'a') + "\nb", "END"}),
       {{2, W, "lines 2 to 3 end with a line feed alone"}}},
      {"a long number field",
       Scenario({"CLS", std::string(70000, '0') + "1", "END"}),
       {{2, N,
         "the field for the mode of CLS is 70001 bytes long, and --check looks at only its "
         "first 65536 bytes: its number and what follows it are read from those alone"}}},
      {"a number and a long rest of its field",
       Scenario({"CLS", "1" + std::string(70000, 'q'), "END"}),
       {{2, W, "the runner reads 1 and passes over '" + std::string(60, 'q') + "...'"}}},
      {"a long rest after a number",
       Scenario({"LVL", "2 " + std::string(70000, 'y'), "END"}),
       {{1, N, "level 2 or more"},
        {2, W,
         "the rest of the line, '" + std::string(60, 'y') +
             "...', is read as the next command line"}}},
      {"a long modifier",
       Scenario(Join({Opponent(std::string(70000, 'm'), "1"), {"END"}})),
       {{3, W, "the modifier line '" + std::string(60, 'm') + "...' is not"}}},
      {"lines after END, one long",
       Scenario({"END", std::string(70000, 'z'), "more"}),
       {{2, W, "lines 2 to 3 come after the END"}}},
  };
  for (const Case& c : cases) ExpectDiagnostics(c);
}

// Whether a line too long to keep is blanks but for a keyword's bytes: counted over blanks
// and tabs, with the other bytes at any offset, ASCII or not.
TEST(CheckTest, ALongLineOfBlanksIsToldByItsOtherBytes) {
  // Repeating units of one, two and three bytes, so that blanks and tabs alternate in different
  // rhythms.
  const std::vector<std::string> blankKinds = {" ", "\t", " \t", "\t  "};
  // Appends whole units until at least the wanted length is reached, so the result can be longer:
  // four bytes of the three-byte unit give six.
  const auto blanks = [](const std::string& kind, size_t bytes) {
    std::string out;
    while (out.size() < bytes) out += kind;
    return out;
  };
  for (const std::string& kind : blankKinds) {
    // The growing lead moves the first byte that is no blank to different offsets from the start
    // of the line.
    for (size_t lead = 0; lead <= 17; ++lead) {
      for (const std::string& other : {std::string("x"), std::string("\x81")}) {
        // The two counts stand on either side of the limit: a line with 12 other bytes still
        // counts as blanks but for a few, one with 13 does not.
        for (int others : {12, 13}) {
          std::string line = blanks(kind, lead);
          // After the first of each three no blanks follow, so the other bytes come both singly
          // and in pairs: with "x" and one blank the line goes "xx x xx x".
          for (int i = 0; i < others; ++i) line += other + (i % 3 == 0 ? "" : kind);
          line += std::string(70000, ' ');  // past what a read keeps, cutting no blank
          // The note is known by this phrase from its message; the rest of the listing does not
          // matter here.
          const bool noted =
              Listing(CheckScenarioText(Scenario({line, "END"}))).find("blanks but for a few") !=
              std::string::npos;
          EXPECT_EQ(noted, others <= 12)
              << "blanks '" << kind << "', lead " << lead << ", " << others << " others";
        }
      }
    }
  }
}

TEST(CheckTest, ReportsComeInTheOrderOfTheirLines) {
  // The error of the VS line is found last, the rest of line 4 at the read after it.
  const std::vector<Case> cases = {
      {"cut short after a shifted amount",
       Scenario({"VS", "Ogre", "?", "5 strong"}),
       {{1, E, "definition line 5 of 21, the defeat text, is missing"},
        {3, W, "the modifier line '?'"},
        {4, W, "the rest of the line, 'strong', is read as the victory text"}}},
      {"UTF-8 found before the walk",
       "Wait\r\nPRINT\r\n\xE3\x81\x93\r\nPRINT\r\n",
       {{1, W, "'Wait' would be the command WAIT"},
        {3, W, "the file looks like UTF-8 text"},
        {4, E, "the file ends inside the operand lines of PRINT"}}},
      {"what is said of the whole file first on its line",
       "Wait\r\r\nCLS\r\n\xE3\x81\x93\r\nEND\r\n",
       {{1, W, "line 1 ends with CR CR LF"},
        {1, W, "'Wait' would be the command WAIT"},
        {4, W, "the file looks like UTF-8 text"},
        {4, W, "holds no number"}}},
      {"UTF-8 after line ends of every kind, on the line an editor shows",
       std::string("a\rb\nc\r\r\nd\r\0\ne\r\n\xE3\x81\x93\r\nEND\r\n", 25),
       {{1, N, "2 lines end with a carriage return alone (lines 1 and 5)"},
        {2, W, "(lines 2 and 6), in 2 places"},
        {2, W, "lines 2 to 3 end with a line feed alone"},
        {3, W, "line 3 ends with CR CR LF"},
        {8, W, "the file looks like UTF-8 text"}}},
  };
  for (const Case& c : cases) ExpectDiagnostics(c);
}

// Gives each test a scratch folder of its own, so the files one test writes cannot be found or
// counted by another.
class CheckFilesTest : public ::testing::Test {
 protected:
  // Returns the path of the new file, in the form in which the tests hand it to the checker and
  // expect it at the start of the report lines.
  std::string Write(const std::string& name, const std::string& bytes) {
    return dir_.Write(name, bytes);
  }

  ScratchDirectory dir_;
  // Refers to the path held by dir_, so it must stay declared after it: members are initialised in
  // the order of their declaration.
  const std::string& directory_ = dir_.path();
};

// Files are reported in the order given, with one summary for all of them at the end. The note of
// the first file is printed but not counted.
TEST_F(CheckFilesTest, ReportsInTheFormOfCompilersAndCounts) {
  const std::string good = Write("GOOD.VLK", Scenario({"DOS", "ls", "END"}));
  const std::string bad = Write("BAD.VLK", Scenario({"print", "COLOR", "99"}));
  std::ostringstream out;
  // The error in the second file decides the status. The walk goes on after the bad COLOR value,
  // so the missing END is reported too, on the same last line.
  EXPECT_EQ(CheckScenarioFiles({good, bad}, out), 1);
  EXPECT_EQ(
      out.str(),
      good + ":2: note: DOS runs the shell command 'ls'\n" + bad +
          ":1: warning: 'print' would be the command PRINT but is not all upper case: a command "
          "line must be exactly the keyword, so this line is passed over as a comment\n" +
          bad +
          ":3: error: the COLOR value 99 is outside the text colour codes 0 to 31: the run "
          "stops with 引数が許される範囲ではありません(ERR=5)\n" +
          bad +
          ":3: error: the scenario ends without END: the run stops with "
          "ファイルの終わりに達しました(ERR=62)\n"
          "2 errors, 1 warning\n");
}

// The status is 0 with warnings alone, 1 with an error in a scenario and 2 when a file cannot be
// read.
TEST_F(CheckFilesTest, ExitStatus) {
  const std::string clean = Write("CLEAN.VLK", Scenario({"PRINT", "hi", "END"}));
  const std::string warned = Write("WARNED.VLK", Scenario({"END", "x"}));
  const std::string broken = Write("BROKEN.VLK", Scenario({"PRINT"}));
  struct Run {
    std::vector<std::string> files;
    int status;
    std::string summary;
  };
  // An unreadable file outranks an error whatever the order, and does not keep the others from
  // being checked: the missing file followed by the broken one counts two errors. A folder given
  // as a file counts as unreadable.
  const std::vector<Run> runs = {
      {{clean}, 0, "0 errors, 0 warnings\n"},
      {{clean, warned}, 0, "0 errors, 1 warning\n"},
      {{warned, broken}, 1, "1 error, 1 warning\n"},
      {{clean, directory_ + "/MISSING.VLK"}, 2, "1 error, 0 warnings\n"},
      {{directory_ + "/MISSING.VLK", broken}, 2, "2 errors, 0 warnings\n"},
      {{directory_}, 2, "1 error, 0 warnings\n"},
  };
  for (const Run& run : runs) {
    std::ostringstream out;
    EXPECT_EQ(CheckScenarioFiles(run.files, out), run.status) << out.str();
    const std::string text = out.str();
    // The size is tested first, as the unsigned difference would wrap if the output were shorter
    // than the summary.
    EXPECT_TRUE(text.size() >= run.summary.size() &&
                text.compare(text.size() - run.summary.size(), run.summary.size(), run.summary) ==
                    0)
        << text;
  }
  // An unreadable file has no line to point at, so its message follows the path directly.
  std::ostringstream out;
  CheckScenarioFiles({directory_ + "/MISSING.VLK"}, out);
  EXPECT_EQ(
      out.str(),
      directory_ +
          "/MISSING.VLK: error: the file cannot be read: no such file\n1 error, 0 warnings\n");
}

// A file is read a window at a time and its report written as the walk goes: the report
// is the one its bytes give, in the same order. What is said of the whole file (its line
// ends, its encoding) is known only once it is read, and still comes first on its line,
// with the walk's reports of earlier lines written before it and of later ones after.
TEST_F(CheckFilesTest, AFileReportsWhatItsBytesGive) {
  // One line of 1 MB, longer than the first read of the file and than the bytes kept of a line.
  const std::string window(1 << 20, 'w');
  std::string comments;  // many reads of the file
  // Each line is 18 bytes, so one such block is 720000 bytes and spreads over more than two reads
  // of 256 KB.
  for (int i = 0; i < 40000; ++i) comments += "; a comment line\r\n";
  std::string toRead;  // up to 4 bytes before the end of the first read (256 KB)
  // 52428 lines of 5 bytes are 262140, and 256 KB are 262144.
  for (int i = 0; i < 52428; ++i) toRead += "; c\r\n";
  // The quests put line ends, encodings, long lines and reports far apart or across the edge of a
  // read. In the last two, the four bytes after toRead fill the first read: "ab" with two carriage
  // returns leaves the UTF-8 bytes to the next one, and "a" with three of them parts the last
  // carriage return from its line feed.
  const std::vector<std::string> quests = {
      Scenario({"VS", "Ogre", "?", "5 strong"}),
      Scenario({"print", "LVL", "2 END", "after", "x"}),
      "Wait\r\nPRINT\r\n\xE3\x81\x93\r\nPRINT\r\n",
      Scenario({window, "Wait", window + window, "CLS", "7", "END", "more"}),
      Scenario({"PRINT", "a\nb", window, "CG", "2", "3", "1", "1"}) + "\x1A" + "END\r\n",
      Scenario({"END", "", " "}) + "\r\n\r",
      std::string(1 << 20, '\n') + "\r\r\n" + Scenario({"CLS", "1,2", "END"}),
      comments + "Wait\r\r\n" + comments + "Cls\rx\r\n" + comments + "a\nb\r\n" + comments +
          "c\nd\r\nEND\r\n",
      comments + "Wait\r\n" + comments + "CLS\r\n\xE3\x81\x93\r\n" + comments +
          "PRINT\r\n\xE3\x81\x93\r\nEND\r\n",
      comments + "\xC3\xA9\r\n" + comments + "Wait\r\n" + comments + "\x82\xA0\r\nEND\r\n",
      "END\r\n" + comments + "x\r\r\n" + comments,
      comments + "Wait\r\n" + comments + "\xE3\x81\x93\r\r\nCLS\r\n7\r\n" + comments,
      toRead + "ab\r\r\xE3\x81\x93\r\nEND\r\n",
      toRead + "a\r\r\r\nWait\r\n" + comments + "END\r\n",
  };
  for (size_t i = 0; i < quests.size(); ++i) {
    const std::string path = Write("QUEST" + std::to_string(i) + ".VLK", quests[i]);
    std::string expected;
    int errors = 0, warnings = 0;
    // The check of the bytes held in memory is the measure: the report for the file must be the
    // same, diagnostic by diagnostic, with path and summary added.
    for (const Diagnostic& d : CheckScenarioText(quests[i])) {
      expected +=
          path + ":" + std::to_string(d.line) + ": " + Name(d.severity) + ": " + d.message + "\n";
      // A comparison adds 1 when it is true and 0 otherwise; notes add to neither count.
      errors += d.severity == E;
      warnings += d.severity == W;
    }
    // Only a count of one takes the singular, so zero reads "0 errors".
    expected += std::to_string(errors) + (errors == 1 ? " error, " : " errors, ") +
                std::to_string(warnings) + (warnings == 1 ? " warning\n" : " warnings\n");
    std::ostringstream out;
    EXPECT_EQ(CheckScenarioFiles({path}, out), errors > 0 ? 1 : 0) << "quest " << i;
    EXPECT_EQ(out.str(), expected) << "quest " << i;
  }
}

// The file is written in lower case and asked for in upper case. The empty report with status 0
// shows that it was found and read.
TEST_F(CheckFilesTest, FindsTheFileWhateverTheCaseOfItsName) {
  Write("quest.vlk", Scenario({"END"}));
  std::ostringstream out;
  EXPECT_EQ(CheckScenarioFiles({directory_ + "/QUEST.VLK"}, out), 0);
  EXPECT_EQ(out.str(), "0 errors, 0 warnings\n");
}

TEST_F(CheckFilesTest, ChangesNoFile) {
  const std::string bytes =
      Scenario(Join({Opponent("+", "1 x"), {"DOS", "touch made-by-check", "END"}}));
  const std::string path = Write("QUEST.VLK", bytes);
  std::ostringstream out;
  CheckScenarioFiles({path}, out);
  // Opened as binary so that CR LF pairs are compared byte for byte on every platform.
  std::ifstream in(path, std::ios::binary);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), bytes);
  // The quest must still be the only entry of the folder, so a file left beside it would fail the
  // test.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(directory_), {}), 1);
}

// The bundled quests are clean: no error and no warning.
TEST(CheckExamplesTest, BundledQuestsAreClean) {
  const std::filesystem::path examples = std::filesystem::path(VELK_SOURCE_DIR) / "examples";
  std::vector<std::string> quests;
  for (const auto& entry : std::filesystem::directory_iterator(examples)) {
    std::string extension = entry.path().extension().string();
    // The cast to unsigned char is needed because toupper is undefined for negative values, which
    // a byte above 127 has where char is signed.
    for (char& c : extension) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    // Takes the extension in any case, so quest.vlk is checked as well as QUEST.VLK.
    if (extension == ".VLK") quests.push_back(entry.path().string());
  }
  // Without this, a folder that holds no quest would pass, as the loop below would have nothing to
  // check.
  ASSERT_FALSE(quests.empty()) << "no quest in " << examples;
  for (const std::string& quest : quests) {
    std::ostringstream out;
    EXPECT_EQ(CheckScenarioFiles({quest}, out), 0) << out.str();
    // Status 0 still allows warnings, so the summary is looked at too. It is searched for and not
    // compared with the whole output, because a quest may have notes.
    EXPECT_NE(out.str().find("0 errors, 0 warnings\n"), std::string::npos) << out.str();
  }
}

}  // namespace
}  // namespace velk::tools
