// The scenario commands, run headless from whole scenario files.
#include <gtest/gtest.h>

#include "support/game_harness.h"

namespace velk::testing {
namespace {

// Plays short scenarios through the whole game and checks the exit status and the screens it
// leaves. A test hands its scenario lines and key script to Play, which returns a GameRun. The
// run's frames follow its waits: a WAIT, a line entry or the key wait of END gives one, and a last
// one shows the screen when the run is over. Frame indexes in the tests therefore depend on how
// many waits the scenario reaches, and the key script must answer each of them.
class InterpreterTest : public ::testing::Test {
 protected:
  void SetUp() override { dir_.Write("HERO.KMB", CharacterBytes({})); }
  // Replaces QUEST.VLK on each call, so one test can play several scenarios, while HERO.KMB is
  // written only by SetUp. Extra options go before the two names, which must stay in the order
  // character, quest.
  GameRun Play(const std::vector<std::string>& scenario, const std::string& keys,
               std::vector<std::string> options = {}) {
    dir_.Write("QUEST.VLK", CrLf(scenario));
    options.push_back("--keys=" + keys);
    options.push_back("--clock=10:20:30.40");
    options.push_back("HERO");
    options.push_back("QUEST");
    return RunGame(options);
  }
  ScratchDir dir_;
};

// A keyword counts only when the whole line matches in case, width and blanks. Had one of these
// lines counted as PRINT, it would have printed its successor and moved the cursor off row 1.
TEST_F(InterpreterTest, LinesThatAreNoKeywordArePassedOverSilently) {
  GameRun run = Play({"", "print", "PRINT ", " PRINT", "ＰＲＩＮＴ", "WAIT", "END"}, "ab");
  ASSERT_EQ(run.status, 0);
  ASSERT_EQ(run.frames.size(), 3u);
  EXPECT_EQ(run.frames[0].Text(), "");
  EXPECT_EQ(run.frames[0].row, 1);
  EXPECT_EQ(run.frames[0].column, 1);
}

TEST_F(InterpreterTest, PrintTakesTheNextLineWhateverItSays) {
  GameRun run = Play({"PRINT", "END", "PRINT", "  two  blanks ", "PRINT", "", "END"}, "k");
  ASSERT_EQ(run.status, 0);
  EXPECT_EQ(run.frames[0].rows[0], "END");
  EXPECT_EQ(run.frames[0].rows[1], "  two  blanks");
  // Three prints from row 1 leave the cursor on row 4, so the empty operand also used up a row.
  EXPECT_EQ(run.frames[0].row, 4);
}

TEST_F(InterpreterTest, ARightPasswordShowsOnlyTheRequestAndThePrompt) {
  GameRun run = Play({"PASS", "Sesame", "PRINT", "in", "END"}, "Sesame\\rk");
  ASSERT_EQ(run.status, 0);
  EXPECT_EQ(run.frames[0].kind, "line");
  EXPECT_EQ(run.frames[0].Text(), "[パスワードを入力してください]\n[PASSWORD]");
  EXPECT_EQ(run.frames[1].Text(), "[パスワードを入力してください]\n[PASSWORD]******\nin");
}

TEST_F(InterpreterTest, AWrongPasswordEndsTheRunAndLeavesTheMessages) {
  // The picture is drawn first so that the page comparison below can show that this ending, unlike
  // END, clears nothing.
  GameRun run = Play({"CG", "1", "5", "7", "PASS", "Sesame", "PRINT", "in", "END"}, "sesame\\rk");
  ASSERT_EQ(run.status, 0);
  ASSERT_EQ(run.frames.size(), 3u);
  const std::string screen =
      "[パスワードを入力してください]\n[PASSWORD]******\n[パスワードが違います]\n"
      "[強制終了します(HIT AND KEY!!)]";
  EXPECT_EQ(run.frames[1].Text(), screen);
  EXPECT_EQ(run.End().Text(), screen) << "nothing is cleared";
  EXPECT_EQ(run.End().page0, run.frames[1].page0);
  EXPECT_EQ(run.End().colour, 7);
  EXPECT_EQ(dir_.Read("HERO.KMB"), CharacterBytes({}));
}

// The typed answer is read as an input field: outer blanks are dropped and a bare comma spoils the
// entry, unless a quote opens it. The closing quote may be absent, as in the second case.
TEST_F(InterpreterTest, PasswordsWithBlanksOrCommasMatchOnlyBetweenQuotes) {
  struct Case {
    std::string password;
    std::string typed;
    bool passes;
  } cases[] = {
      {" open", " open\\r", false},   {" open", "\" open\\r", true},
      {"a,b", "a,b\\r", false},        {"a,b", "\"a,b\"\\r", true},
      {"close ", "close \\r", false},  {"close ", "\"close \"  \\r", true},
      {"Abc", "abc\\r", false},        {"", "\\r", true},
  };
  for (const Case& test : cases) {
    // A refused entry asks again: an empty line then ends the entry with a wrong answer.
    GameRun run = Play({"PASS", test.password, "PRINT", "in", "END"}, test.typed + "\\rkk");
    ASSERT_EQ(run.status, 0);
    bool passed = false;
    // Row index 2 is the first one below the request and the prompt, so "in" stands there only if
    // the password passed at the first entry.
    for (const Frame& frame : run.frames) passed = passed || frame.rows[2] == "in";
    EXPECT_EQ(passed, test.passes) << "password '" << test.password << "' typed " << test.typed;
  }
}

TEST_F(InterpreterTest, TheLevelGatePassesAnEqualLevelAndStopsAHigherRequirement) {
  GameRun equal = Play({"LVL", "3", "PRINT", "in", "END"}, "k");
  EXPECT_EQ(equal.frames[0].Text(), "in");
  // The fraction counts: 3.5 refuses the character that 3 lets in.
  GameRun above = Play({"CG", "1", "5", "7", "LVL", "3.5", "PRINT", "in", "END"}, "k");
  ASSERT_EQ(above.status, 0);
  ASSERT_EQ(above.frames.size(), 2u);
  EXPECT_EQ(above.frames[0].Text(),
            "[ABCはこのクエストに必要なだけのレベルがありません]\n[HIT AND KEY!!]");
  EXPECT_EQ(above.End().Text(), "");
  EXPECT_NE(above.End().page0, above.frames[0].page0) << "the finish clears the pictures";
}

TEST_F(InterpreterTest, ClearTakesOnlyTheModesZeroOneAndTwo) {
  const std::vector<std::string> picture = {"CG", "1", "5", "7", "PRINT", "text"};
  auto run = [&](const std::string& mode) {
    std::vector<std::string> scenario = picture;
    scenario.insert(scenario.end(), {"WAIT", "CLS", mode, "END"});
    return Play(scenario, "kk");
  };
  // Frame 0 is taken at the WAIT, before CLS runs, so it serves as the picture before clearing
  // whatever the mode.
  const GameRun before = run("3");
  const Frame shown = before.frames[0];
  // Modes are compared unrounded: 2.0001 does not act as 2, nor 0.5 as a neighbouring whole
  // number.
  for (const char* mode : {"3", "0.5", "-1", "2.0001"}) {
    const Frame after = run(mode).frames[1];
    EXPECT_EQ(after.Text(), "text") << mode;
    EXPECT_EQ(after.page0, shown.page0) << mode;
    EXPECT_EQ(after.row, 2) << mode;
  }
  // Mode 1 clears the picture and homes the cursor but keeps the text; mode 2 does the reverse for
  // text and picture; mode 0 clears both.
  const Frame one = run("1").frames[1];
  EXPECT_EQ(one.Text(), "text");
  EXPECT_NE(one.page0, shown.page0);
  EXPECT_EQ(one.row, 1);
  const Frame two = run("2").frames[1];
  EXPECT_EQ(two.Text(), "");
  EXPECT_EQ(two.page0, shown.page0);
  const Frame zero = run("0").frames[1];
  EXPECT_EQ(zero.Text(), "");
  EXPECT_EQ(zero.page0, one.page0);
  const Frame word = run("x").frames[1];  // a line with no number reads as 0
  EXPECT_EQ(word.Text(), "");
  EXPECT_EQ(word.page0, one.page0);
}

// The last CG has N = 2.5 and side 1, and reads two rows, "5" and "5". A third row would swallow
// END, and the run would stop with status 62 instead of 0.
TEST_F(InterpreterTest, PicturesReadExactlyTheirRows) {
  // N = 2 reads two rows, so the third line is a command again; N = 0 reads none.
  GameRun two = Play({"CG", "2", "4", "12", "34", "PRINT", "after two", "CG", "0", "9",
                      "PRINT", "after none", "CG", "2.5", "1", "5", "5", "END"},
                     "k");
  ASSERT_EQ(two.status, 0);
  EXPECT_EQ(two.frames[0].Text(), "after two\nafter none");
}

TEST_F(InterpreterTest, HugePicturesReadRowsUntilTheFileEnds) {
  // A thousand million rows: the three there are drawn, then the file ends.
  for (const char* side : {"1E-07", "0", "1", "1E+30", "-2.5"}) {
    GameRun run = Play({"CG", "1E+09", side, "123", "456", "789"}, "k");
    EXPECT_EQ(run.status, 62) << side;
    EXPECT_EQ(run.End().rows[1], "ファイルの終わりに達しました(ERR=62)") << side;
  }
}

// CLS 1 between the two copies empties page 0 alone, so the picture in the third frame can only
// have come back from page 1.
TEST_F(InterpreterTest, PagesAreCopiedAndRestored) {
  GameRun run = Play({"CG", "2", "4", "12", "34", "WAIT", "PCOPY", "CLS", "1", "WAIT", "RECOPY",
                      "WAIT", "END"},
                     "kkkk");
  ASSERT_EQ(run.status, 0);
  EXPECT_EQ(run.frames[1].page1, run.frames[0].page0);
  EXPECT_NE(run.frames[1].page0, run.frames[0].page0);
  EXPECT_EQ(run.frames[2].page0, run.frames[0].page0);
}

TEST_F(InterpreterTest, ColourAndBeepChangeWhatTheTraceCounts) {
  GameRun run = Play({"COLOR", "4.5", "BEEP", "BEEP", "WAIT", "COLOR", "31", "END"}, "kk");
  ASSERT_EQ(run.status, 0);
  EXPECT_EQ(run.frames[0].colour, 4);
  EXPECT_EQ(run.frames[0].beeps, 2);
  // 31 is the highest colour taken; the next test shows 32 refused.
  EXPECT_EQ(run.frames[1].colour, 31);
}

TEST_F(InterpreterTest, OutOfRangeColoursStopTheRun) {
  GameRun tooHigh = Play({"COLOR", "32", "END"}, "k");
  EXPECT_EQ(tooHigh.status, 5);
  EXPECT_EQ(tooHigh.End().rows[1], "引数が許される範囲ではありません(ERR=5)");
  // A number this large fails as an overflow, error 6, rather than as an argument out of range,
  // error 5. The exit status is the error's number.
  GameRun tooLarge = Play({"COLOR", "1E+10", "END"}, "k");
  EXPECT_EQ(tooLarge.status, 6);
  EXPECT_EQ(tooLarge.End().rows[1], "計算結果がオーバーフローしました(ERR=6)");
}

TEST_F(InterpreterTest, TheHiddenCommandNeedsNoOperandAndShowsNothing) {
  GameRun run = Play({"松風石", "松風石", "WAIT", "END"}, "kk");
  ASSERT_EQ(run.status, 0);
  EXPECT_EQ(run.frames[0].Text(), "");
}

// There is no implied END: running past the last line is an error, whether a command or the
// operand of PRINT was due.
TEST_F(InterpreterTest, RunningOutOfLinesStopsWithEndOfFile) {
  GameRun run = Play({"PRINT", "last"}, "k");
  EXPECT_EQ(run.status, 62);
  EXPECT_EQ(run.End().Text(),
            "last\nファイルの終わりに達しました(ERR=62)\nmodule=VELK     at address 0000:0000\n"
            "何かキーを押してください");
  GameRun cut = Play({"PRINT"}, "k");
  EXPECT_EQ(cut.status, 62);
}

// Both output streams reach the screen, and CR LF counts as one line break like a plain LF. Output
// starts on row 2 and fills three rows, which leaves the cursor on row 5.
TEST_F(InterpreterTest, ShellLinesWriteTheirOutputWhereTheCursorStood) {
  GameRun run = Play({"PRINT", "before", "DOS", "printf 'ab\\r\\ncd\\n'; echo 日本語 >&2", "WAIT",
                      "END"},
                     "kk");
  ASSERT_EQ(run.status, 0);
  EXPECT_EQ(run.frames[0].Text(), "before\nab\ncd\n日本語");
  EXPECT_EQ(run.frames[0].row, 5);
}

TEST_F(InterpreterTest, AnEmptyShellLineRunsTheInteractiveShellUntilExit) {
  GameRun run = Play({"DOS", "", "PRINT", "back", "END"}, "echo hi\\r   \\r  exit \\rk");
  ASSERT_EQ(run.status, 0);
  // Three line entries, the key wait of END and the final screen make five. The entry of blanks
  // alone runs nothing and prompts again, and exit is recognised with blanks around it.
  ASSERT_EQ(run.frames.size(), 5u);
  EXPECT_EQ(run.frames[0].kind, "line");
  EXPECT_EQ(run.frames[0].Text(), "$");
  EXPECT_EQ(run.frames[3].Text(), "$ echo hi\nhi\n$\n$   exit\nback");
}

TEST_F(InterpreterTest, ShellLinesOverTheLimitStopAndNoShellRunsNothing) {
  // Five characters of "echo " and 119 of x make 124, the longest line accepted; one more stops
  // the run with error 5.
  const std::string longest = "echo " + std::string(119, 'x');
  GameRun fits = Play({"DOS", longest, "WAIT", "END"}, "kk");
  EXPECT_EQ(fits.status, 0);
  GameRun over = Play({"DOS", longest + "x", "WAIT", "END"}, "kk");
  EXPECT_EQ(over.status, 5);
  GameRun skipped = Play({"DOS", "echo ran", "DOS", "", "WAIT", "END"}, "kk", {"--no-shell"});
  EXPECT_EQ(skipped.status, 0);
  EXPECT_EQ(skipped.frames[0].Text(), "");
  // The length is checked even when no shell may run, so --no-shell does not hide an overlong
  // line.
  GameRun checked = Play({"DOS", longest + "x", "END"}, "k", {"--no-shell"});
  EXPECT_EQ(checked.status, 5);
}

TEST_F(InterpreterTest, EndWaitsForAKeyThenClears) {
  GameRun run = Play({"PRINT", "bye", "END", "PRINT", "never"}, "k");
  ASSERT_EQ(run.status, 0);
  ASSERT_EQ(run.frames.size(), 2u);
  EXPECT_EQ(run.frames[0].Text(), "bye");
  EXPECT_EQ(run.End().Text(), "");
}

}  // namespace
}  // namespace velk::testing
