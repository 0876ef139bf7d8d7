// Whole battles run headless: the battle screen, victories that grow and save the
// character, defeats that leave it, and battles that repeat with the same clock.
#include <gtest/gtest.h>

#include "support/game_harness.h"

namespace velk::testing {
namespace {

// Plays battles through the whole program: a test writes the character file, Play writes the
// scenario and runs both with scripted keys and a fixed clock, and the frames and the saved file
// are then checked. Many opponents are given hit points below zero by a large "-" amount, so the
// battle ends at its first check and no tactic has to be chosen. A victory rewrites HERO.KMB and
// Play does not restore it, so a test that compares runs has to write it again before each one.
const std::vector<std::string> kPortrait(16, "1234567012345670");

// A VS definition: name, modifier, amount, victory text, defeat text, 16 rows.
std::vector<std::string> Opponent(const std::string& name, const std::string& modifier,
                                  const std::string& amount) {
  // The result is 22 lines, six of text and 16 portrait rows. The reader takes them by position,
  // so a scenario must keep this count for its next command to be found.
  std::vector<std::string> lines = {"VS", name, modifier, amount, "won", "lost"};
  lines.insert(lines.end(), kPortrait.begin(), kPortrait.end());
  return lines;
}

class BattleRunTest : public ::testing::Test {
 protected:
  // The scenario file is replaced at each call, but the character stays as the last run left it.
  GameRun Play(std::vector<std::string> scenario, const std::string& keys,
               const std::string& clock = "10:20:30.40") {
    dir_.Write("QUEST.VLK", CrLf(scenario));
    return RunGame({"--keys=" + keys, "--clock=" + clock, "HERO", "QUEST"});
  }
  static std::vector<std::string> With(std::vector<std::string> a, const std::vector<std::string>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
  }
  ScratchDir dir_;
};

TEST_F(BattleRunTest, TheBattleScreenShowsPortraitsTableAndMenu) {
  CharacterSpec hero;
  dir_.Write("HERO.KMB", CharacterBytes(hero));
  GameRun run = Play(With(Opponent("OGRE", "+", "2.5"), {"END"}), "q");
  // The key q chooses no tactic, so the run stops with status 3 while the battle still waits for
  // one.
  ASSERT_EQ(run.status, 3);
  const Frame& screen = run.frames[0];
  EXPECT_EQ(screen.kind, "key");
  const std::vector<std::string> rows(screen.rows.begin(), screen.rows.begin() + 10);
  EXPECT_EQ(rows, (std::vector<std::string>{
                      "", "", "", "", "[名前      体力      攻撃力      防御力]",
                      "[ABC  100   20   15 ]", "[OGRE  102.5   22.5   17.5 ]",
                      "[どういう戦法でいきますか？]",
                      "[(Z) PUNCH (X) KICKで叩く (C) タックル]:", ""}));
  // The menu line ends with a line break, so the cursor waits at the start of the row below it.
  EXPECT_EQ(screen.row, 10);
  EXPECT_EQ(screen.column, 1);
  // Rejected keys print the menu again, one line each, lower case included.
  run = Play(With(Opponent("OGRE", "+", "2.5"), {"END"}), "zxc\\x81q");
  ASSERT_GE(run.frames.size(), 5u);
  // Frame 0 comes before the first key, so frame 5 shows the menu after five rejected keys.
  const Frame& again = run.frames[5];
  for (int row = 9; row <= 13; ++row) {
    EXPECT_EQ(again.rows[row - 1], "[(Z) PUNCH (X) KICKで叩く (C) タックル]:") << row;
  }
  EXPECT_EQ(again.rows[7], "[どういう戦法でいきますか？]");
}

TEST_F(BattleRunTest, ThePortraitsArePastedAtTheirPlaces) {
  CharacterSpec hero;
  hero.portrait = std::vector<std::string>(16, "");
  hero.portrait[0] = "6";
  dir_.Write("HERO.KMB", CharacterBytes(hero));
  // The opponent's one cell of colour 2 is its bottom right one.
  std::vector<std::string> scenario = {"VS", "OGRE", "=", "0", "won", "lost"};
  scenario.insert(scenario.end(), 15, "");
  scenario.insert(scenario.end(), {"0000000000000002", "END"});
  GameRun run = Play(scenario, "q");
  ASSERT_FALSE(run.frames.empty());
  std::vector<uint8_t> page(640 * 400, 0);
  // A portrait cell covers 3 x 3 pixels. The character's top left cell starts at x 52, y 3.
  for (int y = 3; y <= 5; ++y) {
    for (int x = 52; x <= 54; ++x) page[y * 640 + x] = 6;
  }
  // The opponent's portrait starts at x 152, y 3, and its last cell lies 15 x 3 = 45 pixels
  // further on both axes, at 197 and 48.
  for (int y = 48; y <= 50; ++y) {
    for (int x = 197; x <= 199; ++x) page[y * 640 + x] = 2;
  }
  // A frame holds a hash of the page instead of its pixels, so the expected page is hashed in the
  // same way, pixel by pixel in row order. Any stray pixel elsewhere would change the result too.
  uint64_t hash = 0xcbf29ce484222325ull;
  for (uint8_t colour : page) hash = (hash ^ colour) * 0x100000001b3ull;
  char text[17];
  std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(hash));
  EXPECT_EQ(run.frames[0].page0, text);
}

TEST_F(BattleRunTest, AVictoryGrowsTheCharacterFromItsFileAndSavesIt) {
  CharacterSpec hero;
  hero.hitPoints = " 100 ";
  dir_.Write("HERO.KMB", CharacterBytes(hero) + "line 29\r\nline 30\r\n");
  // The opponent starts below zero hit points: the first round top is a victory.
  GameRun run = Play(With(Opponent("OGRE", "-", "101"), {"PRINT", "next", "END"}), "vk");
  ASSERT_EQ(run.status, 0);
  ASSERT_EQ(run.frames.size(), 3u);
  EXPECT_EQ(run.frames[0].Text(), "won\n[NIT AND KEY!!]");
  // A victory rings 51 times and a defeat 50, so the count also tells which ending was played.
  EXPECT_EQ(run.frames[0].beeps, 51);
  EXPECT_EQ(run.frames[1].Text(), "won\n[NIT AND KEY!!]\nnext");
  const std::string saved = dir_.Read("HERO.KMB");
  const auto lines = [&] {
    std::vector<std::string> out;
    size_t start = 0, end;
    while ((end = saved.find("\r\n", start)) != std::string::npos) {
      out.push_back(saved.substr(start, end - start));
      start = end + 2;
    }
    return out;
  }();
  // The file had 30 lines; the save writes the 28 it knows and drops the two added ones.
  ASSERT_EQ(lines.size(), 28u);
  EXPECT_EQ(lines[0], "[KAMBO Ver1.5 DATE]");
  // 40 + 3 x 10 = 70 with the level before the victory, which then rises from 3 to 4.
  EXPECT_EQ(lines[10], " 70 ");
  EXPECT_EQ(lines[11], " 4 ");
  EXPECT_EQ(lines[9], " 3 ");
  EXPECT_EQ(lines[27], kPortrait[15]);
}

TEST_F(BattleRunTest, AWonBattleSavesTheFileHitPointsNotTheBattlesLeftovers) {
  CharacterSpec hero;
  hero.hitPoints = " 100 ";
  hero.attack = " 1000 ";
  hero.defence = " -1000 ";
  dir_.Write("HERO.KMB", CharacterBytes(hero));
  // Each round both sides can hit hard; play Z until one side falls.
  std::string keys;
  // One round takes two keys: Z for the tactic and k for the key wait after the result.
  for (int i = 0; i < 60; ++i) keys += "Zk";
  // An amount of 0 gives the opponent the hero's own values. An ordinary hit then does at least
  // 1000 + 1000 = 2000 damage and a critical one 1000, so the first hit decides a battle over 100
  // hit points.
  GameRun run = Play(With(Opponent("OGRE", "-", "0"), {"PRINT", "after", "END"}), keys);
  ASSERT_TRUE(run.status == 0 || run.status == 3) << run.status;
  const std::string saved = dir_.Read("HERO.KMB");
  // A defeat does not write the file, so unchanged bytes mean there was no victory to check.
  if (saved == CharacterBytes(hero)) GTEST_SKIP() << "the battle was lost with this clock";
  // The hit points are the third line, so two line ends are skipped before the number is read.
  float hitPoints = std::stof(saved.substr(saved.find("\r\n", saved.find("\r\n") + 2) + 2));
  // Growth adds 0 to 24 to the 100 hit points of the file.
  EXPECT_GE(hitPoints, 100);
  EXPECT_LE(hitPoints, 124);
}

TEST_F(BattleRunTest, TwoVictoriesRaiseTheLevelTwiceAndTheHiddenCommandCounts) {
  dir_.Write("HERO.KMB", CharacterBytes({}));
  // The second amount must exceed the hero's hit points after growth: at most 124 - 500 = -376,
  // still an instant victory. The hidden command between the battles raises the multiplier from 10
  // to 100.
  GameRun run = Play(With(With(Opponent("A", "-", "200"), {"松風石"}),
                          With(Opponent("B", "-", "500"), {"END"})),
                     "vvk");
  ASSERT_EQ(run.status, 0);
  const std::string saved = dir_.Read("HERO.KMB");
  // 40 + 3 x 10 after the first, + 4 x 100 after the second.
  EXPECT_NE(saved.find("\r\n 470 \r\n 5 \r\n"), std::string::npos) << saved;
}

TEST_F(BattleRunTest, ADefeatLeavesTheFileAndFinishes) {
  CharacterSpec hero;
  hero.hitPoints = " -1 ";
  const std::string bytes = CharacterBytes(hero) + "extra\r\n";
  dir_.Write("HERO.KMB", bytes);
  // The hero has -1 hit points and the opponent -501; the character is tested first, so it loses.
  GameRun run = Play(With(Opponent("OGRE", "-", "500"), {"END"}), "k");
  ASSERT_EQ(run.status, 0);
  ASSERT_EQ(run.frames.size(), 2u);
  EXPECT_EQ(run.frames[0].Text(), "lost\n[NIT AND KEY!!]") << "both below zero is a defeat";
  EXPECT_EQ(run.frames[0].beeps, 50);
  EXPECT_EQ(run.End().Text(), "");
  // The added last line would vanish in a save, so equal bytes show that none took place.
  EXPECT_EQ(dir_.Read("HERO.KMB"), bytes);
}

TEST_F(BattleRunTest, ACharacterFileDeletedBeforeTheVictoryStopsAfterTheBells) {
  dir_.Write("HERO.KMB", CharacterBytes({}));
  // The command deletes the file after the character was loaded, so the battle can start, but the
  // growth has to read the file again.
  GameRun run = Play(With({"DOS", "rm HERO.KMB"}, With(Opponent("OGRE", "-", "200"), {"END"})), "k");
  EXPECT_EQ(run.status, 53);
  // The error already stands in the first frame, so the file is read after the line asking for a
  // key is printed and before that key is awaited.
  EXPECT_EQ(run.frames[0].Text(),
            "won\n[NIT AND KEY!!]\nファイルが見つかりません(ERR=53)\n"
            "module=VELK     at address 0000:0000\n何かキーを押してください");
  EXPECT_EQ(run.frames[0].beeps, 51);
}

TEST_F(BattleRunTest, UnrecognisedModifiersKeepTheLastValues) {
  dir_.Write("HERO.KMB", CharacterBytes({}));
  // First battle: 0, 0, 0. After a won battle: the last opponent's values, below zero,
  // so the next battle is won at once.
  GameRun first = Play(With(Opponent("OGRE", "+ ", "5"), {"END"}), "q");
  EXPECT_NE(first.frames[0].Text().find("[OGRE  0   0   0 ]"), std::string::npos);
  GameRun second = Play(With(With(Opponent("A", "-", "200"), {}),
                             With(Opponent("B", "?", "5"), {"PRINT", "done", "END"})),
                        "vvk");
  ASSERT_EQ(second.status, 0);
  // The second battle starts on a cleared screen, so the first victory's text does not appear
  // twice.
  EXPECT_EQ(second.frames[1].Text(), "won\n[NIT AND KEY!!]");
  EXPECT_EQ(second.frames[2].Text(), "won\n[NIT AND KEY!!]\ndone");
}

TEST_F(BattleRunTest, AnAmountWithTrailingTextShiftsTheDefinition) {
  dir_.Write("HERO.KMB", CharacterBytes({}));
  // "200 more" leaves "more" as the victory text; the meant victory text becomes the
  // defeat text and the last portrait row is read as a command line: PRINT.
  std::vector<std::string> scenario = {"VS", "OGRE", "-", "200 more", "won", "lost"};
  // Fifteen rows are enough, because the shift makes "lost" the first of the 16 portrait rows.
  // PRINT is then the next line to be read as a command.
  scenario.insert(scenario.end(), 15, "1");
  scenario.insert(scenario.end(), {"PRINT", "shifted", "END"});
  GameRun run = Play(scenario, "vk");
  ASSERT_EQ(run.status, 0);
  EXPECT_EQ(run.frames[0].Text(), "more\n[NIT AND KEY!!]");
  EXPECT_EQ(run.frames[1].Text(), "more\n[NIT AND KEY!!]\nshifted");
}

TEST_F(BattleRunTest, TheSameClockGivesTheSameBattleAndOthersDiffer) {
  CharacterSpec hero;
  hero.hitPoints = " 60 ";
  dir_.Write("HERO.KMB", CharacterBytes(hero));
  std::string keys;
  for (int i = 0; i < 40; ++i) keys += "Zk";
  const auto scenario = With(Opponent("OGRE", "=", "0"), {"END"});
  const GameRun a = Play(scenario, keys, "07:00:00.00");
  // The first run may have ended in a victory and changed the file, which would make the second
  // run start from another character.
  dir_.Write("HERO.KMB", CharacterBytes(hero));
  const GameRun b = Play(scenario, keys, "07:00:00.00");
  EXPECT_EQ(a.trace, b.trace);
  int differing = 0;
  for (const char* clock : {"19:30:00.00", "13:45:12.50", "23:59:59.99"}) {
    dir_.Write("HERO.KMB", CharacterBytes(hero));
    // The whole traces are compared, so a single different hit or number counts as another battle.
    if (Play(scenario, keys, clock).trace != a.trace) ++differing;
  }
  EXPECT_EQ(differing, 3);
}

}  // namespace
}  // namespace velk::testing
