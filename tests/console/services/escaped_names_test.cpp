// Names and texts from outside the program reach the terminal escaped: a quest named with
// an OSC that sets the terminal's title, a CSI and a BEL, through --check's report, the
// error stop's line on stderr, a record's refusals and the lines that say a file cannot be
// written. Only control characters (C0, DEL, C1) and bytes that are no UTF-8 are escaped;
// Japanese names and blanks print as they are.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "console/services/escaped_text.h"
#include "support/game_harness.h"
#include "support/program_run.h"

namespace velk::testing {
namespace {

// An OSC that would set the terminal's title, a CSI that would clear the screen, a C1 CSI.
const std::string kTitle = "\x1B]0;PWNED\x07";
const std::string kShownTitle = "\\x1B]0;PWNED\\x07";

// Whether every line of the text is one that nothing in can act on a terminal.
bool Inert(const std::string& text) {
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    const std::string line = text.substr(start, end - start);
    if (EscapeControls(line) != line) return false;
    start = end + 1;
  }
  return true;
}

TEST(EscapeControlsTest, EscapesControlsAndWhatIsNoUtf8AndNothingElse) {
  const struct {
    std::string text;
    std::string shown;
  } cases[] = {
      {"", ""},
      {"HERO.KMB", "HERO.KMB"},
      {"クエスト 1.VLK", "クエスト 1.VLK"},                    // Japanese and blanks as they are
      {"\xF0\x9F\x98\x80 \xC2\xA0\xC2\xA9", "\xF0\x9F\x98\x80 \xC2\xA0\xC2\xA9"},  // past C1
      {kTitle, kShownTitle},
      {"\x1B[2J\t\r\n", "\\x1B[2J\\x09\\x0D\\x0A"},
      {"a\x7F" "b", "a\\x7Fb"},
      {"\xC2\x9B" "31m\xC2\x80\xC2\x9F", "\\u009B31m\\u0080\\u009F"},  // C1 as UTF-8
      {"\x82\xA0", "\\x82\\xA0"},                                     // Shift_JIS, no UTF-8
      {"\xFF\xC0\xAF", "\\xFF\\xC0\\xAF"},                             // overlong
      {"\xE0\x80\x80", "\\xE0\\x80\\x80"},                             // overlong
      {"\xED\xA0\x80", "\\xED\\xA0\\x80"},                             // a surrogate
      {"\xF4\x90\x80\x80", "\\xF4\\x90\\x80\\x80"},                    // past U+10FFFF
      {"\xE3\x81", "\\xE3\\x81"},                                      // cut short
      {"\xE3\x81" "a", "\\xE3\\x81a"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(EscapeControls(c.text), c.shown);
    EXPECT_EQ(EscapeControls(c.shown), c.shown) << "escaping twice changes nothing";
  }
  // A quote keeps at most so many characters, an escape counting as one.
  EXPECT_EQ(QuotedText("あいう\x1B" "b", 4), "'あいう\\x1B...'");
  EXPECT_EQ(QuotedText("あいう\x1B", 4), "'あいう\\x1B'");
  EXPECT_EQ(QuotedText(std::string(100, 'x')), "'" + std::string(60, 'x') + "...'");
}

class EscapedNamesTest : public ::testing::Test {
 protected:
  void SetUp() override { folder_.Write("HERO.KMB", CharacterBytes({})); }

  ProgramRun Run(const std::vector<std::string>& arguments) {
    return RunProgram(arguments, folder_.path(), {"LC_ALL=C.UTF-8"});
  }

  ScratchDirectory folder_;
};

TEST_F(EscapedNamesTest, CheckNamesTheFileEscaped) {
  const std::string name = "Q" + kTitle + "\x1B[2J\xC2\x9B" "31m\x7F\xFF.VLK";
  const std::string shown = "Q" + kShownTitle + "\\x1B[2J\\u009B31m\\x7F\\xFF.VLK";
  folder_.Write(name, CrLf({"PRINT", "hello"}));
  const ProgramRun run = Run({"--check", name, "NO" + kTitle + ".VLK"});
  EXPECT_TRUE(Inert(run.output)) << run.output;
  EXPECT_TRUE(run.output.starts_with(shown + ":2: error: ")) << run.output;
  EXPECT_NE(run.output.find("\nNO" + kShownTitle + ".VLK: error: the file cannot be read: "),
            std::string::npos)
      << run.output;
}

TEST_F(EscapedNamesTest, TheErrorStopsLineNamesTheFileEscaped) {
  folder_.Write("\x7F" "あ.VLK", CrLf({"PRINT", "hello"}));
  folder_.Write("クエスト.VLK", CrLf({"PRINT", "hello"}));
  const struct {
    std::string word;
    int status;
    std::string line;
  } cases[] = {
      // A name with a control byte is refused before any file is looked for.
      {"Q" + kTitle, 64, "velk: Q" + kShownTitle + ".VLK: ファイル名が不適切です(ERR=64)"},
      // DEL is allowed in a name: the quest plays and stops at its end.
      {"\x7F" "あ", 62, "velk: \\x7Fあ.VLK:2: ファイルの終わりに達しました(ERR=62)"},
      {"\x7F" "い", 53, "velk: \\x7Fい.VLK: ファイルが見つかりません(ERR=53)"},
      {"クエスト", 62, "velk: クエスト.VLK:2: ファイルの終わりに達しました(ERR=62)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line);
    const ProgramRun run = Run({"--display=headless", "--keys=\\r\\r", "HERO", c.word});
    EXPECT_EQ(run.status, c.status);
    EXPECT_EQ(run.errors, c.line + "\n");
  }
}

TEST_F(EscapedNamesTest, ARecordsRefusalsAndWordsAreEscaped) {
  folder_.Write("words.txt", "words HERO Q\\x1B]0;PWNED\\x07\nkey \\r\n");
  const std::string badTime = "time 1" + std::string(100, '0');
  const struct {
    std::string name;
    std::string record;
    int status;
    std::string line;
  } cases[] = {
      {"words.txt", "", 64, "velk: Q" + kShownTitle + ".VLK: ファイル名が不適切です(ERR=64)"},
      {"r" + kTitle, "words\nclock " + kTitle + "\n", 2,
       "velk: r" + kShownTitle + ":2: bad clock '" + kShownTitle + "' (HH:MM:SS.hh)"},
      {"kind.txt", "words\n\x1B[2Jfoo bar\n", 2,
       "velk: kind.txt:2: '\\x1B[2Jfoo' is no line of a record (words, option, clock, "
       "character, quest, key, time, or # for a comment)"},
      {"long.txt", "words\n" + badTime + "\n", 2,
       "velk: long.txt:2: bad time '1" + std::string(59, '0') +
           "...' (HH:MM:SS.hh, then *COUNT for so many readings)"},
      {"keys.txt", "words\nkey a\x1B[2J\n", 2,
       "velk: keys.txt:2: the key line 'a\\x1B[2J' holds more than one key (one character or "
       "one escape a line)"},
      {"none" + kTitle, "", 2,
       "velk: cannot read the record none" + kShownTitle + ": No such file or directory"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    if (!c.record.empty()) folder_.Write(c.name, c.record);
    const ProgramRun run = Run({"--replay=" + c.name});
    EXPECT_EQ(run.status, c.status);
    EXPECT_EQ(run.errors, c.line + "\n");
  }
}

TEST_F(EscapedNamesTest, OptionValuesAndFilesThatCannotBeWrittenAreEscaped) {
  folder_.Write("QUEST.VLK", CrLf({"WAIT", "END"}));
  const std::string folder = "no" + kTitle;
  const std::string shownFolder = "no" + kShownTitle;
  const struct {
    std::string option;
    int status;
    std::string line;
  } cases[] = {
      {"--trace=" + folder + "/t.txt", 4,
       "velk: cannot write the trace " + shownFolder + "/t.txt: No such file or directory"},
      {"--record=" + folder + "/r.txt", 4,
       "velk: cannot write the record " + shownFolder + "/r.txt: No such file or directory"},
      {"--transcript=" + folder + "/t.txt", 4,
       "velk: cannot write the transcript " + shownFolder +
           "/t.txt: No such file or directory"},
      {"--clock=" + kTitle, 2,
       "velk: bad --clock '" + kShownTitle +
           "' (HH:MM:SS or HH:MM:SS.hh); try 'velk --help'"},
      {"--keys-file=" + folder, 2,
       "velk: cannot read the keys file " + shownFolder +
           ": No such file or directory; try 'velk --help'"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line);
    const ProgramRun run = Run({"--display=headless", "--keys=\\r\\r", c.option, "HERO", "QUEST"});
    EXPECT_EQ(run.status, c.status);
    EXPECT_EQ(run.errors, c.line + "\n");
  }
}

}  // namespace
}  // namespace velk::testing
