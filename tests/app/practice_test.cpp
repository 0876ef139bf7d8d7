// --practice: the battles run and the character grows on the screen as in any run, but the
// character file is never written: its bytes, inode and time stamps stay as they were.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "support/game_harness.h"
#include "support/program_run.h"

namespace velk::testing {
namespace {

// Two battles of a few rounds: the second shows the growth of the first in its status rows.
std::string TwoBattles() {
  std::vector<std::string> lines;
  for (const char* name : {"OGRE", "TROLL"}) {
    lines.insert(lines.end(), {"VS", name, "-", "90", "won", "lost"});
    lines.insert(lines.end(), 16, "1111111111111111");
  }
  lines.insert(lines.end(), {"PRINT", "over", "END"});
  return CrLf(lines);
}

TEST(Practice, PlaysAsUsualAndNeverWritesTheFile) {
  ScratchDir normal, practice;
  for (const ScratchDir* dir : {&normal, &practice}) {
    dir->Write("HERO.KMB", CharacterBytes({}));
    dir->Write("QUEST.VLK", TwoBattles());
  }
  struct stat before;
  ASSERT_EQ(stat((practice / "HERO.KMB").c_str(), &before), 0);
  const std::vector<std::string> common = {"--display=headless", "--clock=12:00:00.00",
                                           "--keys=" + std::string(200, 'Z'), "--trace=trace.txt"};
  std::vector<std::string> plain = common, withPractice = common;
  plain.insert(plain.end(), {"HERO", "QUEST"});
  withPractice.insert(withPractice.end(), {"--practice", "HERO", "QUEST"});

  const ProgramRun played = RunProgram(plain, normal.path());
  const ProgramRun practised = RunProgram(withPractice, practice.path());
  EXPECT_EQ(played.status, 0);
  EXPECT_EQ(practised.status, 0);
  EXPECT_EQ(practice.Read("trace.txt"), normal.Read("trace.txt"))
      << "the same screens: the second battle shows what the first one grew";
  EXPECT_NE(normal.Read("HERO.KMB"), CharacterBytes({})) << "the plain run saved twice";
  const std::string trace = practice.Read("trace.txt");
  EXPECT_NE(trace.find("[TROLL"), std::string::npos) << "the second battle has rounds";

  EXPECT_EQ(practice.Read("HERO.KMB"), CharacterBytes({}));
  struct stat after;
  ASSERT_EQ(stat((practice / "HERO.KMB").c_str(), &after), 0);
  EXPECT_EQ(after.st_ino, before.st_ino);
  EXPECT_EQ(after.st_mtim.tv_sec, before.st_mtim.tv_sec);
  EXPECT_EQ(after.st_mtim.tv_nsec, before.st_mtim.tv_nsec);
  EXPECT_EQ(after.st_ctim.tv_sec, before.st_ctim.tv_sec);
  EXPECT_EQ(after.st_ctim.tv_nsec, before.st_ctim.tv_nsec);
  EXPECT_EQ(practice.Names(), (std::vector<std::string>{"HERO.KMB", "QUEST.VLK", "trace.txt"}));
}

// The link rule guards what a save would write through: a practice run, which writes
// nothing, plays a character linked from outside its folder, and leaves both as they were.
TEST(Practice, PlaysACharacterLinkedFromOutsideItsFolder) {
  ScratchDir outside, here;
  const std::string target = outside.Write("hero.kmb", CharacterBytes({}));
  ASSERT_EQ(symlink(target.c_str(), (here / "HERO.KMB").c_str()), 0);
  here.Write("QUEST.VLK", TwoBattles());
  const std::vector<std::string> common = {"--display=headless", "--clock=12:00:00.00",
                                           "--keys=" + std::string(200, 'Z'), "--trace=trace.txt"};
  std::vector<std::string> plain = common, withPractice = common;
  plain.insert(plain.end(), {"HERO", "QUEST"});
  withPractice.insert(withPractice.end(), {"--practice", "HERO", "QUEST"});

  EXPECT_EQ(RunProgram(plain, here.path()).status, 75) << "a run that saves refuses the link";
  const ProgramRun practised = RunProgram(withPractice, here.path());
  EXPECT_EQ(practised.status, 0) << practised.errors;
  EXPECT_EQ(practised.errors, "");
  const std::string trace = here.Read("trace.txt");
  EXPECT_NE(trace.find("[TROLL"), std::string::npos) << "both battles were played";
  EXPECT_NE(trace.find("over"), std::string::npos);
  EXPECT_EQ(outside.Read("hero.kmb"), CharacterBytes({}));
  EXPECT_EQ(outside.Names(), (std::vector<std::string>{"hero.kmb"}));
  EXPECT_EQ(here.Names(), (std::vector<std::string>{"HERO.KMB", "QUEST.VLK", "trace.txt"}));
  struct stat link;
  ASSERT_EQ(lstat((here / "HERO.KMB").c_str(), &link), 0);
  EXPECT_TRUE(S_ISLNK(link.st_mode));
}

}  // namespace
}  // namespace velk::testing
