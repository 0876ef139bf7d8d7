// A trace or snapshots that cannot be written fail the run with status 4 and a line on
// stderr, instead of an empty record and status 0; a record that cannot even be started
// stops the run before anything happens (no shell line runs).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/game_harness.h"
#include "support/program_run.h"

namespace velk::testing {
namespace {

TEST(RecordFailure, EndsTheRunWithStatusFourAndSaysWhy) {
  ScratchDir dir;
  dir.Write("HERO.KMB", CharacterBytes({}));
  dir.Write("QUEST.VLK", CrLf({"DOS", "echo ran > ran.txt", "WAIT", "WAIT", "WAIT", "END"}));
  dir.Write("PLAIN", "a file, not a folder");
  const struct {
    std::string option;
    bool shellRuns;  // the record fails only once the run is under way
    std::string said;
  } cases[] = {
      {"--trace=/dev/full", true,
       "velk: cannot write the trace /dev/full: No space left on device"},
      {"--trace=no-folder/trace.txt", false,
       "velk: cannot write the trace no-folder/trace.txt: No such file or directory"},
      {"--snapshots=PLAIN", false, "velk: cannot write the snapshots to PLAIN: Not a directory"},
      {"--snapshots=/dev/full/shots", false,
       "velk: cannot write the snapshots to /dev/full/shots: Not a directory"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.option);
    unlink((dir / "ran.txt").c_str());
    const ProgramRun run = RunProgram(
        {"--display=headless", "--keys=\\r\\r\\r\\r", c.option, "HERO", "QUEST"}, dir.path());
    EXPECT_EQ(run.status, 4);
    EXPECT_EQ(run.errors, c.said + "\n");
    EXPECT_EQ(dir.Exists("ran.txt"), c.shellRuns);
  }
}

TEST(RecordFailure, AWritableRecordStillEndsWithTheRunsOwnStatus) {
  ScratchDir dir;
  dir.Write("HERO.KMB", CharacterBytes({}));
  dir.Write("QUEST.VLK", CrLf({"WAIT", "COLOR", "99"}));
  const ProgramRun run = RunProgram({"--display=headless", "--keys=\\r\\r", "--trace=t.txt",
                                     "--snapshots=shots", "HERO", "QUEST"},
                                    dir.path());
  EXPECT_EQ(run.status, 5);
  EXPECT_TRUE(run.errors.starts_with("velk: QUEST.VLK:3: ")) << run.errors << " (only the stop's line)";
  EXPECT_TRUE(dir.Exists("shots/frame-000003.png"));
}

}  // namespace
}  // namespace velk::testing
