// Saves that fail in the middle of a quest of many victories, on a real file system: the
// disk fills up, or the folder becomes read-only. After each won battle the quest copies
// the character file aside, so that every save can be checked: each one is a whole
// character, and the file left at the end is the last save that succeeded.
#include <sys/stat.h>

#include "support/fault_runs.h"

namespace velk::testing {
namespace {

constexpr const char* kSnapshotEnd = "====";

// A quest of `victories` won battles; after each, the character file is copied to
// ../saves.log and then `afterVictory(i)` (a shell line, or nothing) runs.
template <typename AfterVictory>
std::string ManyVictories(int victories, AfterVictory afterVictory) {
  std::vector<std::string> lines = {"PRINT", "start"};
  for (int i = 1; i <= victories; ++i) {
    std::vector<std::string> battle = EasyBattle();
    lines.insert(lines.end(), battle.begin(), battle.end());
    lines.insert(lines.end(),
                 {"DOS", std::string("cat HERO.KMB >> ../saves.log; echo ") + kSnapshotEnd +
                             " >> ../saves.log"});
    std::string shell = afterVictory(i);
    if (!shell.empty()) lines.insert(lines.end(), {"DOS", shell});
  }
  lines.insert(lines.end(), {"PRINT", "the quest is over", "END"});
  return CrLf(lines);
}

// The copies of the character file taken after each victory.
std::vector<std::string> Snapshots(const FaultFolder& folder) {
  const std::string log = folder.Read(folder.root() + "/saves.log");
  std::vector<std::string> snapshots;
  const std::string separator = std::string(kSnapshotEnd) + "\n";
  size_t start = 0, end;
  while ((end = log.find(separator, start)) != std::string::npos) {
    snapshots.push_back(log.substr(start, end - start));
    start = end + separator.size();
  }
  return snapshots;
}

// What every run of these tests must show: the saves before the fault were whole and
// each grew the character, the fault ended the run with its message and error number, the
// file left is the last good save, and no temporary file is left behind.
void ExpectFaultAfterGoodSaves(const FaultFolder& folder, const GameRun& run, int error,
                               const std::string& message, size_t atLeastSaves) {
  EXPECT_EQ(run.status, error);
  EXPECT_NE(EndScreen(run).find(message), std::string::npos) << EndScreen(run);
  const std::vector<std::string> snapshots = Snapshots(folder);
  EXPECT_GE(snapshots.size(), atLeastSaves);
  for (size_t i = 0; i < snapshots.size(); ++i) {
    EXPECT_TRUE(IsWholeCharacterFile(snapshots[i])) << "save " << i + 1;
    if (i > 0) {
      EXPECT_NE(snapshots[i], snapshots[i - 1]) << "save " << i + 1 << " changed nothing";
    }
  }
  ASSERT_FALSE(snapshots.empty());
  EXPECT_EQ(folder.Read("HERO.KMB"), snapshots.back());
  for (const std::string& name : folder.Names()) {
    EXPECT_TRUE(name == "HERO.KMB" || name == "QUEST.VLK" || name == "FILL") << "left: " << name;
  }
}

TEST(FaultSaveTest, AFullDiskEndsTheQuestWithItsMessageAndKeepsTheLastSave) {
  FaultFolder folder;
  if (!folder.MountTinyDisk("64k")) GTEST_SKIP() << "no tmpfs can be mounted here";
  // Each victory adds 3000 bytes to a filler file, until a save finds no room.
  const int victories = 60;
  folder.Write("HERO.KMB", CharacterBytes({}));
  folder.Write("QUEST.VLK", ManyVictories(victories, [](int) {
                 return std::string("head -c 3000 /dev/zero >> FILL");
               }));
  GameRun run = RunInFolder(folder, std::string(victories + 1, 'k'), {"HERO", "QUEST"});
  ExpectFaultAfterGoodSaves(folder, run, 61, "ディスクに書き込むスペースがありません(ERR=61)", 5);
  EXPECT_LT(Snapshots(folder).size(), static_cast<size_t>(victories));
}

// How the character file becomes read-only after the 12th victory: a tmpfs remounted
// read-only (this stops root too), or the write permission of the file and its folder taken
// away from an unprivileged run (the folder's alone would not stop the save, which then
// writes the file in place).
enum class Lock { kRemount, kPermissions };

class FaultReadOnlyTest : public ::testing::TestWithParam<Lock> {};

TEST_P(FaultReadOnlyTest, ACharacterFileMadeReadOnlyEndsTheQuestWithItsMessageAndKeepsTheLastSave) {
  FaultFolder folder;
  std::string lock;
  const bool unprivileged = GetParam() == Lock::kPermissions;
  if (unprivileged) {
    if (!CanRunUnprivileged()) GTEST_SKIP() << "root, and setpriv or the user nobody is missing";
    lock = "chmod a-w . HERO.KMB";
  } else {
    if (!folder.MountTinyDisk("1m")) GTEST_SKIP() << "no tmpfs can be mounted here";
    lock = "mount -o remount,ro " + folder.game();
  }
  const int victories = 20, locked = 12;
  folder.Write("HERO.KMB", CharacterBytes({}));
  folder.Write("QUEST.VLK", ManyVictories(victories, [&](int i) {
                 return i == locked ? lock : std::string();
               }));
  if (unprivileged) folder.GiveToUnprivilegedUser();
  GameRun run =
      RunInFolder(folder, std::string(victories + 1, 'k'), {"HERO", "QUEST"}, unprivileged);
  ExpectFaultAfterGoodSaves(folder, run, 70, "ファイル･ディスクが書き込み禁止です(ERR=70)",
                            locked);
  EXPECT_EQ(Snapshots(folder).size(), static_cast<size_t>(locked));
}

std::string LockName(const ::testing::TestParamInfo<Lock>& lock) {
  return lock.param == Lock::kRemount ? "Remounted" : "Permissions";
}

INSTANTIATE_TEST_SUITE_P(Locks, FaultReadOnlyTest,
                         ::testing::Values(Lock::kRemount, Lock::kPermissions), LockName);

}  // namespace
}  // namespace velk::testing
