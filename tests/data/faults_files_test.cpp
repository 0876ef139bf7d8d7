// Files that change under a running quest: the scenario deleted or cut short, the
// character file deleted, replaced by a folder or made unreadable before a victory reloads
// it, files that may not be read at all. Each run ends as its case says, with the message
// on the screen, and never by a crash.
#include "support/fault_runs.h"

namespace velk::testing {
namespace {

struct FileFaultCase {
  const char* name;
  std::string shell;  // the quest's shell line before its battle; empty: none
  bool bigQuest;      // many lines between the shell line and the battle
  bool unprivileged;  // run as a user without root's rights
  const char* lockAtStart;  // a file made unreadable before the run, or nullptr
  int status;
  const char* message;  // on the screen at the end (UTF-8)
};

const char* const kEnd = "the quest is over";

std::vector<FileFaultCase> FileFaultCases() {
  return {
      // An open scenario stays readable after its name is removed: the quest plays on.
      {"ScenarioDeleted", "rm QUEST.VLK", true, false, nullptr, 0, kEnd},
      // Cut short under the reader, beyond what it has read ahead: the end of the file.
      {"ScenarioEmptied", ": > QUEST.VLK", true, false, nullptr, 62,
       "ファイルの終わりに達しました(ERR=62)"},
      {"ScenarioCutInTheMiddle", "truncate -s 2000000 QUEST.VLK", true, false, nullptr, 62,
       "ファイルの終わりに達しました(ERR=62)"},
      {"CharacterDeletedBeforeTheReload", "rm HERO.KMB", false, false, nullptr, 53,
       "ファイルが見つかりません(ERR=53)"},
      {"CharacterReplacedByAFolder", "rm HERO.KMB && mkdir HERO.KMB", false, false, nullptr, 75,
       "パス名が不適切です(ERR=75)"},
      {"CharacterMadeUnreadableBeforeTheReload", "chmod 000 HERO.KMB", false, true, nullptr, 75,
       "パス名が不適切です(ERR=75)"},
      {"CharacterUnreadableAtTheStart", "", false, true, "HERO.KMB", 75,
       "パス名が不適切です(ERR=75)"},
      {"ScenarioUnreadableAtTheStart", "", false, true, "QUEST.VLK", 75,
       "パス名が不適切です(ERR=75)"},
  };
}

class FileFaultTest : public ::testing::TestWithParam<FileFaultCase> {};

TEST_P(FileFaultTest, EndsWithTheRightMessage) {
  const FileFaultCase& fault = GetParam();
  if (fault.unprivileged && !CanRunUnprivileged()) {
    GTEST_SKIP() << "root, and setpriv or the user nobody is missing";
  }
  FaultFolder folder;
  std::vector<std::string> lines = {"PRINT", "start"};
  if (!fault.shell.empty()) lines.insert(lines.end(), {"DOS", fault.shell});
  if (fault.bigQuest) {
    // 4 MB of comment lines, far more than the reader holds ahead of its position.
    lines.insert(lines.end(), 70000, "a comment line of the quest, passed over as no command");
  }
  std::vector<std::string> battle = EasyBattle();
  lines.insert(lines.end(), battle.begin(), battle.end());
  lines.insert(lines.end(), {"PRINT", kEnd, "END"});
  folder.Write("HERO.KMB", CharacterBytes({}));
  folder.Write("QUEST.VLK", CrLf(lines));
  if (fault.unprivileged) folder.GiveToUnprivilegedUser();
  if (fault.lockAtStart != nullptr) {
    ASSERT_EQ(chmod((folder.game() + "/" + fault.lockAtStart).c_str(), 0), 0);
  }
  GameRun run = RunInFolder(folder, "kkk", {"HERO", "QUEST"}, fault.unprivileged);
  EXPECT_EQ(run.status, fault.status);
  ASSERT_GE(run.frames.size(), 2u);
  // The last key wait: the fatal error stop's, or the one of END.
  const std::string screen = run.frames[run.frames.size() - 2].Text();
  EXPECT_NE(screen.find(fault.message), std::string::npos) << screen;
  for (const std::string& name : folder.Names()) {
    EXPECT_EQ(name.rfind(".velk-save", 0), std::string::npos) << "left: " << name;
  }
}

std::string FileFaultName(const ::testing::TestParamInfo<FileFaultCase>& info) {
  return info.param.name;
}

INSTANTIATE_TEST_SUITE_P(Files, FileFaultTest, ::testing::ValuesIn(FileFaultCases()),
                         FileFaultName);

}  // namespace
}  // namespace velk::testing
