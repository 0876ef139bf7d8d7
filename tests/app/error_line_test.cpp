// Every error stop also writes one line to stderr after the game's own screen: where the
// run stood in its files (the quest and the line last read from it, the character file,
// the name of a file that was not found) and the stop's message, in the locale's
// character set.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>
#include <vector>

#include "support/game_harness.h"
#include "support/program_run.h"

namespace velk::testing {
namespace {

TEST(ErrorLine, SaysWhereAndWhat) {
  ScratchDir dir;
  dir.Write("HERO.KMB", CharacterBytes({}));
  dir.Write("SHORT.KMB", CrLf({"[KAMBO Ver1.5 DATE]", "ABC", " 100 "}));
  dir.Write("LOCKED.KMB", CharacterBytes({}));
  chmod((dir / "LOCKED.KMB").c_str(), 0444);
  dir.Write("COLOUR.VLK", CrLf({"PRINT", "hello", "COLOR", "33", "END"}));
  dir.Write("NOEND.VLK", CrLf({"PRINT", "hello", "a comment"}));
  std::vector<std::string> battle = {"VS", "OGRE", "-", "100000", "won", "lost"};
  battle.insert(battle.end(), 16, "1");
  battle.push_back("END");
  dir.Write("BATTLE.VLK", CrLf(battle));
  const struct {
    std::vector<std::string> words;
    int status;
    std::string line;
  } cases[] = {
      {{"HERO", "COLOUR"}, 5, "velk: COLOUR.VLK:4: 引数が許される範囲ではありません(ERR=5)"},
      {{"HERO", "NOEND"}, 62, "velk: NOEND.VLK:3: ファイルの終わりに達しました(ERR=62)"},
      {{"NOBODY", "COLOUR"}, 53, "velk: NOBODY.KMB: ファイルが見つかりません(ERR=53)"},
      {{"HERO", "NOQUEST"}, 53, "velk: NOQUEST.VLK: ファイルが見つかりません(ERR=53)"},
      {{"SHORT", "COLOUR"}, 62, "velk: SHORT.KMB: ファイルの終わりに達しました(ERR=62)"},
      {{"HERO*", "COLOUR"}, 64, "velk: HERO*.KMB: ファイル名が不適切です(ERR=64)"},
      {{"LOCKED", "BATTLE"}, 70, "velk: LOCKED.KMB: ファイル･ディスクが書き込み禁止です(ERR=70)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.words[0] + " " + c.words[1]);
    std::vector<std::string> arguments = {"--display=headless", "--keys=\\r\\r\\r"};
    arguments.insert(arguments.end(), c.words.begin(), c.words.end());
    const ProgramRun run = RunProgram(arguments, dir.path(), {"LC_ALL=C.UTF-8"});
    EXPECT_EQ(run.status, c.status);
    EXPECT_EQ(run.errors, c.line + "\n");
  }
}

TEST(ErrorLine, IsInTheLocalesCharacterSet) {
  ScratchDir dir;
  dir.Write("HERO.KMB", CharacterBytes({}));
  dir.Write("COLOUR.VLK", CrLf({"COLOR", "33"}));
  const std::vector<std::string> arguments = {"--display=headless", "--keys=\\r", "HERO",
                                              "COLOUR"};
  const ProgramRun ascii = RunProgram(arguments, dir.path(), {"LC_ALL=C"});
  EXPECT_EQ(ascii.status, 5);
  EXPECT_TRUE(ascii.errors.starts_with("velk: COLOUR.VLK:2: ")) << ascii.errors;
  EXPECT_TRUE(ascii.errors.ends_with("(ERR=5)\n")) << ascii.errors;
  for (unsigned char byte : ascii.errors) EXPECT_LT(byte, 0x80) << ascii.errors;
}

TEST(ErrorLine, IsInTheLocalesCharacterSetWhenMemoryRanOut) {
  if (!kAddressSpaceCanBeLimited) GTEST_SKIP() << "the address sanitizer needs more room";
  // The quest's shell line holds velk to the address space it has then; the interactive
  // shell's line then grows with every key until the memory runs out. The locale's
  // character set was loaded at the start: the line is not "?????????(ERR=7)".
  ScratchDir dir;
  dir.Write("HERO.KMB", CharacterBytes({}));
  dir.Write("GROW.VLK",
            CrLf({"DOS",
                  "prlimit --pid $PPID --as=$(awk '/^VmSize/ { print $2 * 1024 }' "
                  "/proc/$PPID/status)",
                  "DOS", "", "END"}));
  dir.Write("keys", std::string(4 << 20, 'a'));
  const ProgramRun run = RunProgram({"--display=headless", "--keys-file=keys", "HERO", "GROW"},
                                    dir.path(), {"LC_ALL=C.UTF-8"});
  EXPECT_EQ(run.status, 7);
  EXPECT_EQ(run.errors, "velk: GROW.VLK:4: メモリが足りません(ERR=7)\n");
}

}  // namespace
}  // namespace velk::testing
