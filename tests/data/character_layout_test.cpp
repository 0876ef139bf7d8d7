// The one description of a character file's lines: each line fills its own member of the
// character record, and the runner (load, reload, save) and --show read a file alike.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "console/machine/files.h"
#include "console/services/run_end.h"
#include "data/character_file.h"
#include "data/character_layout.h"
#include "data/game.h"
#include "support/game_harness.h"
#include "tools/show.h"

namespace velk::testing {
namespace {

TEST(CharacterLayoutTest, EachLineHasItsNameKindAndMember) {
  using Kind = CharacterLineKind;
  const struct {
    const char* role;
    Kind kind;
  } expected[kCharacterValueLines] = {
      {"the header line", Kind::kHeader},    {"the name", Kind::kText},
      {"the hit points", Kind::kNumber},     {"extra value 1", Kind::kNumber},
      {"extra value 2", Kind::kNumber},      {"the first technique", Kind::kText},
      {"the second technique", Kind::kText}, {"the attack", Kind::kNumber},
      {"the defence", Kind::kNumber},        {"extra value 3", Kind::kNumber},
      {"the experience", Kind::kNumber},     {"the level", Kind::kNumber},
  };
  // Each line filled through the table with its line number.
  Character filled;
  for (int i = 0; i < kCharacterValueLines; ++i) {
    const CharacterLine& line = kCharacterLines[i];
    const int number = i + 1;
    EXPECT_STREQ(line.role, expected[i].role) << "line " << number;
    EXPECT_EQ(line.kind, expected[i].kind) << "line " << number;
    EXPECT_EQ(line.text != nullptr, line.kind == Kind::kText) << "line " << number;
    EXPECT_EQ(line.number != nullptr, line.kind == Kind::kNumber) << "line " << number;
    if (line.text != nullptr) filled.*line.text = std::to_string(number);
    if (line.number != nullptr) filled.*line.number = static_cast<float>(number);
  }
  // Every member is filled, each by its own line.
  EXPECT_EQ(filled.name, "2");
  EXPECT_EQ(filled.hitPoints, 3);
  EXPECT_EQ(filled.extra1, 4);
  EXPECT_EQ(filled.extra2, 5);
  EXPECT_EQ(filled.firstTechnique, "6");
  EXPECT_EQ(filled.secondTechnique, "7");
  EXPECT_EQ(filled.attack, 8);
  EXPECT_EQ(filled.defence, 9);
  EXPECT_EQ(filled.extra3, 10);
  EXPECT_EQ(filled.experience, 11);
  EXPECT_EQ(filled.level, 12);

  EXPECT_EQ(kCharacterFileLines, 28);
  EXPECT_EQ(PortraitRowLine(0), 13);
  EXPECT_EQ(PortraitRowLine(kPortraitRows - 1), kCharacterFileLines);
  EXPECT_STREQ(kCharacterHeader, "[KAMBO Ver1.5 DATE]");
}

void ExpectSameCharacter(const Character& runner, const Character& shown, bool withPortrait,
                         const std::string& name) {
  EXPECT_EQ(runner.name, shown.name) << name;
  EXPECT_EQ(runner.hitPoints, shown.hitPoints) << name;
  EXPECT_EQ(runner.extra1, shown.extra1) << name;
  EXPECT_EQ(runner.extra2, shown.extra2) << name;
  EXPECT_EQ(runner.firstTechnique, shown.firstTechnique) << name;
  EXPECT_EQ(runner.secondTechnique, shown.secondTechnique) << name;
  EXPECT_EQ(runner.attack, shown.attack) << name;
  EXPECT_EQ(runner.defence, shown.defence) << name;
  EXPECT_EQ(runner.extra3, shown.extra3) << name;
  EXPECT_EQ(runner.experience, shown.experience) << name;
  EXPECT_EQ(runner.level, shown.level) << name;
  // The portrait is compared only on request: the check after LoadCharacter leaves it out, the
  // ones after ReloadCharacter and for --show include it.
  if (withPortrait) {
    EXPECT_EQ(runner.portraitRows, shown.portraitRows) << name;
  }
}

class CharacterReadersAgreeTest : public ConsoleTest {
 protected:
  void SetUp() override {
    ConsoleTest::SetUp();
    game = Game{};
  }
  // The fatal error number the runner stops with, or 0.
  template <typename Operation>
  static int ErrorOf(Operation operation) {
    // Only a FatalError becomes a number; an exception of another type passes through and fails
    // the test.
    try {
      operation();
    } catch (const FatalError& error) {
      return error.number;
    }
    return 0;
  }
  ScratchDir dir_;
};

TEST_F(CharacterReadersAgreeTest, TheRunnerAndShowReadTheSameCharacter) {
  struct Case {
    std::string name;
    std::string bytes;
    int runnerError;  // what LoadCharacter stops with; 0: it loads
  };
  auto spec = [](auto change) {
    CharacterSpec s;
    change(s);
    return CharacterBytes(s);
  };
  const std::string whole = CharacterBytes({});
  const std::vector<Case> cases = {
      {"as written", whole, 0},
      {"texts and numbers of every form", spec([](CharacterSpec& s) {
         s.header = "";
         s.name = "  ユウキ ";
         s.hitPoints = "   120   ";
         s.extra1 = "-1.5";
         s.attack = "2.5E+1";
         s.second = "";
         s.experience = "two";
       }),
       0},
      {"a number line with more on it shifts every later line", spec([](CharacterSpec& s) {
         // The number ends at the blank after 120, and the 5 is read as the next line: it lands in
         // extra1, and the old extra1 line moves on to extra2.
         s.hitPoints = " 120 5";
         s.portrait.push_back("9999");
       }),
       0},
      {"a number too large", spec([](CharacterSpec& s) { s.defence = "1e40"; }), 6},
      {"cut before the level", whole.substr(0, whole.find(" 3 \r\n1234")), 62},
      {"cut before the last portrait row",
       whole.substr(0, whole.rfind("\r\n", whole.size() - 3) + 2), 62},
      {"the last portrait row without its line end", whole.substr(0, whole.size() - 2), 0},
  };
  for (const Case& c : cases) {
    dir_.Write("HERO.KMB", c.bytes);
    const tools::SheetReading shown = tools::ReadCharacterSheet(c.bytes);
    Start("");
    game = Game{};
    EXPECT_EQ(ErrorOf([] { LoadCharacter("HERO.KMB"); }), c.runnerError) << c.name;
    // Reached after a failed load too, since ErrorOf has caught the error, so no file stays open
    // into the next case.
    CloseAllFiles();
    EXPECT_EQ(shown.loads, c.runnerError == 0) << c.name;
    // A load that stopped midway leaves no whole record to compare.
    if (c.runnerError != 0) continue;
    ExpectSameCharacter(game.character, shown.character, false, c.name + " (load)");
    game = Game{};
    ReloadCharacter("HERO.KMB");
    ExpectSameCharacter(game.character, shown.character, true, c.name + " (reload)");
  }
}

TEST_F(CharacterReadersAgreeTest, ASavedCharacterReadsBackWhole) {
  Character& character = game.character;
  character.name = Sj("勇者");
  character.hitPoints = 120;
  character.extra1 = -1.5f;
  character.extra2 = 2;
  character.firstTechnique = Sj("炎の剣");
  character.secondTechnique = "";
  character.attack = 25;
  character.defence = 12.5f;
  character.extra3 = 7;
  character.experience = 3000;
  character.level = 9;
  for (int row = 0; row < kPortraitRows; ++row) {
    // Row r holds r copies of the digit r % 10: row 3 is "333", row 12 is twelve 2s. Row 0 is
    // empty and must still take up a line of its own.
    character.portraitRows[row] = std::string(static_cast<size_t>(row), '0' + row % 10);
  }
  // A copy is needed, as character refers to game.character, which is reset before the reload.
  const Character saved = character;
  SaveCharacter("HERO.KMB");
  const std::string bytes = dir_.Read("HERO.KMB");
  EXPECT_EQ(bytes.rfind(std::string(kCharacterHeader) + "\r\n", 0), 0u) << bytes;
  size_t lines = 0;
  // Counts line ends, stepping 2 past each CR LF, so the total is 28 only if the last row is ended
  // as well.
  for (size_t at = bytes.find("\r\n"); at != std::string::npos; at = bytes.find("\r\n", at + 2))
    ++lines;
  EXPECT_EQ(lines, static_cast<size_t>(kCharacterFileLines)) << bytes;

  const tools::SheetReading shown = tools::ReadCharacterSheet(bytes);
  EXPECT_TRUE(shown.loads);
  EXPECT_TRUE(shown.problems.empty());
  ExpectSameCharacter(saved, shown.character, true, "--show");
  game = Game{};
  ReloadCharacter("HERO.KMB");
  ExpectSameCharacter(saved, game.character, true, "reload");
}

}  // namespace
}  // namespace velk::testing
