// Start-up: the words of the command tail, the two file choices and their screens, and
// the loading of the character.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include "app/start_up.h"
#include "console/services/encoding.h"
#include "support/game_harness.h"

namespace velk::testing {
namespace {

// Runs the program headless in a scratch folder and compares the frames recorded at its waits for
// a line or a key, with one more frame at the end. The index of a frame therefore tells how far
// the scripted keys have come: \r ends an answer, and a last k meets the closing key wait. The
// files must be written before the run, which lists and opens them itself. The splitting of the
// command tail is checked apart, by direct calls.
const std::string kTitle = "[ VELK.EXE Ver1.5 on the kambo Ver1.5 (ﾗﾝﾀｲﾑ)]";
const std::string kChooseCharacter = "[クエストをする者のファイルを選んでください]";
const std::string kChooseScenario = "[シナリオのファイルを選んでください]";
const std::string kQuest = CrLf({"PRINT", "started", "END"});

struct ParseArgsCase {
  std::string tail;
  std::vector<std::string> words;
};

// A carriage return or a zero byte ends the tail, so "a\rb c" gives just A, while a tab is an
// ordinary character. There are ten slots, so the words 11 and 12 are dropped.
TEST(ParseArgs, SplitsOnBlanksOnlyAndUpperCases) {
  const std::vector<ParseArgsCase> cases = {
      {"", {}},
      {"   ", {}},
      {"hero", {"HERO"}},
      {"  hero   quest1  ", {"HERO", "QUEST1"}},
      {"hero\tquest", {"HERO\tQUEST"}},
      {"a\rb c", {"A"}},
      {std::string("a b\0c d", 7), {"A", "B"}},
      {"\x81\x61" "a", {"\x81\x61" "A"}},  // the byte after a lead byte stays as it is
      {"\x81\x81" "a", {"\x81\x81" "A"}},
      {"\xE0z", {"\xE0z"}},
      {"1 2 3 4 5 6 7 8 9 10 11 12", {"1", "2", "3", "4", "5", "6", "7", "8", "9", "10"}},
      {"mixed,Case x", {"MIXED,CASE", "X"}},
  };
  for (const ParseArgsCase& test : cases) {
    auto words = ParseArgs(test.tail);
    // Slots past the last expected word are compared too and must be empty.
    for (size_t slot = 0; slot < words.size(); ++slot) {
      std::string expected = slot < test.words.size() ? test.words[slot] : "";
      EXPECT_EQ(words[slot], expected) << "tail '" << test.tail << "' slot " << slot + 1;
    }
  }
}

TEST(StartUp, TwoWordsRunWithoutAnyPrompt) {
  ScratchDir dir;
  dir.Write("HERO.KMB", CharacterBytes({}));
  dir.Write("QUEST1.VLK", kQuest);
  // The extra blanks and the empty argument must not count as words, or the quest name would land
  // in the wrong slot.
  GameRun run = RunGame({"--keys=k", "  hero", "", "quest1  "});
  ASSERT_EQ(run.status, 0);
  ASSERT_EQ(run.frames.size(), 2u);
  EXPECT_EQ(run.frames[0].Text(), "started");
  EXPECT_EQ(run.frames[0].page0, run.End().page0) << "the portrait was cleared away";
  EXPECT_EQ(run.End().Text(), "");
}

TEST(StartUp, NoWordsShowTitleListingAndBothPrompts) {
  ScratchDir dir;
  dir.Write("b.kmb", CharacterBytes({}));
  dir.Write("A.KMB", "not chosen");
  dir.Write("notes.txt", "");
  dir.Write("Q.VLK", kQuest);
  dir.Write("z.Vlk", "");
  ASSERT_EQ(mkdir((dir.path() + "/dir.kmb").c_str(), 0755), 0);  // no regular file
  GameRun run = RunGame({"--keys=b\\rq\\rk"});
  ASSERT_EQ(run.status, 0);
  ASSERT_EQ(run.frames.size(), 4u);
  const Frame& first = run.frames[0];
  EXPECT_EQ(first.kind, "line");
  EXPECT_EQ(first.rows[0], kTitle);
  EXPECT_EQ(first.rows[1], "");
  EXPECT_EQ(first.rows[2], kChooseCharacter);
  EXPECT_EQ(first.rows[3], "A.KMB");
  EXPECT_EQ(first.rows[4], "b.kmb");
  EXPECT_EQ(first.rows[5], "[KAMBO FILE ?]");
  // Rows and columns count from 1: the prompt is in rows[5], which is row 6, and its 14 characters
  // leave the cursor in column 15.
  EXPECT_EQ(first.row, 6);
  EXPECT_EQ(first.column, 15);
  const Frame& second = run.frames[1];
  EXPECT_EQ(second.kind, "line");
  EXPECT_EQ(second.Text(), kChooseScenario + "\nQ.VLK\nz.Vlk\n[VELK FILE ?]");
  // The scenario's text follows the prompt: nothing clears the screen in between.
  EXPECT_EQ(run.frames[2].Text(), kChooseScenario + "\nQ.VLK\nz.Vlk\n[VELK FILE ?]q\nstarted");
}

TEST(StartUp, OneWordAsksOnlyForTheScenario) {
  ScratchDir dir;
  dir.Write("HERO.KMB", CharacterBytes({}));
  dir.Write("Q.VLK", kQuest);
  GameRun run = RunGame({"--keys=Q\\rk", "hero"});
  ASSERT_EQ(run.status, 0);
  EXPECT_EQ(run.frames[0].Text(), kChooseScenario + "\nQ.VLK\n[VELK FILE ?]");
  EXPECT_EQ(run.frames[1].Text(), kChooseScenario + "\nQ.VLK\n[VELK FILE ?]Q\nstarted");
}

// The extension is added even to an answer that already has one, so "hero.kmb" opens hero.kmb.KMB.
TEST(StartUp, TheAnswerKeepsItsCaseAndAlwaysGetsTheExtension) {
  ScratchDir dir;
  dir.Write("hero.kmb.KMB", CharacterBytes({}));
  dir.Write("Quest.VLK", kQuest);
  GameRun run = RunGame({"--keys=hero.kmb\\rQuest\\rk"});
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.frames[2].rows[2], "[VELK FILE ?]Quest");
  EXPECT_EQ(run.frames[2].rows[3], "started");
}

TEST(StartUp, AnAnswerOfBlanksFinishesWithAClearedScreen) {
  ScratchDir dir;
  dir.Write("HERO.KMB", CharacterBytes({}));
  GameRun run = RunGame({"--keys=   \\r"});
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.End().Text(), "");
  EXPECT_EQ(run.End().row, 1);
}

TEST(StartUp, AnEmptyScenarioAnswerLeavesTheCharacterFileAlone) {
  ScratchDir dir;
  // A save keeps 28 lines, so a 29th line would be lost if the file were written back.
  const std::string bytes = CharacterBytes({}) + "line 29\r\n";
  dir.Write("HERO.KMB", bytes);
  GameRun run = RunGame({"--keys=\\r", "hero"});
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.End().Text(), "");
  EXPECT_EQ(dir.Read("HERO.KMB"), bytes);
  EXPECT_EQ(dir.Names(), (std::vector<std::string>{"HERO.KMB"}));
}

TEST(StartUp, MissingFilesStopWithFileNotFound) {
  ScratchDir dir;
  GameRun run = RunGame({"--keys=k", "nobody", "q"});
  EXPECT_EQ(run.status, 53);
  EXPECT_EQ(run.End().Text(),
            "ファイルが見つかりません(ERR=53)\nmodule=VELK     at address 0000:0000\n"
            "何かキーを押してください");
  // With the character now present, the same error can come only from the scenario.
  dir.Write("HERO.KMB", CharacterBytes({}));
  run = RunGame({"--keys=k", "hero", "nothing"});
  EXPECT_EQ(run.status, 53);
}

// The words reach the lookup in upper case, as HERO and QUEST, so an exact match would miss both
// files.
TEST(StartUp, NamesAreFoundWhateverTheirCase) {
  ScratchDir dir;
  dir.Write("Hero.Kmb", CharacterBytes({}));
  dir.Write("quest.vlk", kQuest);
  GameRun run = RunGame({"--keys=k", "hero", "quest"});
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.frames[0].Text(), "started");
}

TEST(StartUp, ABadCharacterInTheNameIsABadFileName) {
  ScratchDir dir;
  GameRun run = RunGame({"--keys=k", "he*ro", "q"});
  // The folder is empty, yet the status is 64 and not 53: the bad name is reported ahead of the
  // missing file.
  EXPECT_EQ(run.status, 64);
}

}  // namespace
}  // namespace velk::testing
