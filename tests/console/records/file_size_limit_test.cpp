// A run under a file-size limit (ulimit -f) is not killed by SIGXFSZ: a write past the limit
// fails with EFBIG like any other write. The trace and the snapshots end the run with
// status 4 and say so (the record and the transcript: play_record_test.cpp); a character
// save past it is the write error of a full disk, ERR=61, and leaves the file as it was,
// whichever way the save takes.
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "support/game_harness.h"
#include "support/program_run.h"

namespace velk::testing {
namespace {

// Room for what velk says on stderr (a file of the folder too), not for a whole character.
constexpr rlim_t kLimit = 256;

TEST(FileSizeLimit, ATraceOrASnapshotPastTheLimitEndsTheRunWithStatusFour) {
  const struct {
    std::string option;
    std::string said;
  } cases[] = {
      {"--trace=trace.txt", "velk: cannot write the trace trace.txt: File too large\n"},
      {"--snapshots=shots",
       "velk: cannot write the snapshot shots/frame-000001.png: File too large\n"},
  };
  std::vector<std::string> quest;
  for (int i = 0; i < 10; ++i) quest.insert(quest.end(), {"PRINT", "a line of the quest", "WAIT"});
  quest.push_back("END");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.option);
    ScratchDirectory folder;
    folder.Write("HERO.KMB", CharacterBytes({}));
    folder.Write("QUEST.VLK", CrLf(quest));
    const ProgramRun run = RunProgram(
        {"--display=headless", "--keys=" + std::string(11, 'x'), c.option, "HERO", "QUEST"},
        folder.path(), {}, RunLimits{.fileSizeBytes = kLimit});
    EXPECT_EQ(run.status, 4);
    EXPECT_EQ(run.errors, c.said);
  }
}

TEST(FileSizeLimit, ACharacterSavePastTheLimitIsAWriteErrorAndLeavesTheFileWhole) {
  std::vector<std::string> battle = {"VS", "OGRE", "-", "100000", "won", "lost"};
  battle.insert(battle.end(), 16, "1");
  battle.push_back("END");
  const std::string hero = CharacterBytes({});
  ASSERT_GT(hero.size(), kLimit);
  // One link: the new contents go to a new file beside it; a second link: written in place.
  for (const bool secondLink : {false, true}) {
    SCOPED_TRACE(secondLink ? "in place" : "renamed");
    ScratchDirectory folder;
    folder.Write("HERO.KMB", hero);
    folder.Write("BATTLE.VLK", CrLf(battle));
    if (secondLink) {
      ASSERT_EQ(link((folder / "HERO.KMB").c_str(), (folder / "COPY").c_str()), 0);
    }
    const ProgramRun run =
        RunProgram({"--display=headless", "--keys=\\r\\r\\r", "HERO", "BATTLE"}, folder.path(),
                   {"LC_ALL=C.UTF-8"}, RunLimits{.fileSizeBytes = kLimit});
    EXPECT_EQ(run.status, 61);
    EXPECT_EQ(run.errors, "velk: HERO.KMB: ディスクに書き込むスペースがありません(ERR=61)\n");
    EXPECT_EQ(folder.Read("HERO.KMB"), hero);
    // Without the limit the same battle is won and saved.
    const ProgramRun free =
        RunProgram({"--display=headless", "--keys=\\r\\r\\r", "HERO", "BATTLE"}, folder.path());
    EXPECT_EQ(free.status, 0) << free.errors;
    EXPECT_NE(folder.Read("HERO.KMB"), hero);
  }
}

}  // namespace
}  // namespace velk::testing
