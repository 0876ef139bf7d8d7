// The files a run reads besides its quest and character, a keys file and a play record:
// only a regular file of at most 64 MiB is read, opened without waiting, so that a device
// that never ends, a FIFO with no writer, a folder or a huge file is refused at once with
// status 2; a record is read a line at a time and a line of 60 MiB is refused without being
// held. Each run is held to a small address space, so that reading any of them whole would
// stop it (or kill it) instead of refusing it.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <string>
#include <vector>

#include "support/game_harness.h"
#include "support/program_run.h"

namespace velk::testing {
namespace {

constexpr rlim_t kLittleRoom = rlim_t{48} << 20;  // several times what velk takes to start

// A file of `bytes` bytes that holds `head`, then NUL bytes (a hole, so it is made at once),
// then `tail`.
void WriteSparse(const std::string& path, const std::string& head, off_t bytes,
                 const std::string& tail = "") {
  std::ofstream(path, std::ios::binary) << head;
  ASSERT_EQ(truncate(path.c_str(), bytes - static_cast<off_t>(tail.size())), 0);
  std::ofstream(path, std::ios::binary | std::ios::app) << tail;
}

class InputBoundsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    folder_.Write("HERO.KMB", CharacterBytes({}));
    folder_.Write("QUEST.VLK", CrLf({"WAIT", "END"}));
    ASSERT_EQ(mkfifo((folder_ / "fifo").c_str(), 0644), 0);
    ASSERT_EQ(mkdir((folder_ / "folder").c_str(), 0755), 0);
    WriteSparse(folder_ / "huge", "words HERO QUEST\n", off_t{1} << 30);
    WriteSparse(folder_ / "over", "words HERO QUEST\n", (off_t{64} << 20) + 1);
  }

  ProgramRun Run(const std::vector<std::string>& arguments) {
    return RunProgram(arguments, folder_.path(), {}, RunLimits{.addressSpaceBytes = kLittleRoom});
  }

  ScratchDirectory folder_;
};

TEST_F(InputBoundsTest, WhatIsNoRegularFileOrTooLargeIsRefusedAtOnce) {
  const std::string tooLarge = "larger than 64 MiB, the most velk reads of such a file";
  const struct {
    std::string file;
    std::string reason;
  } cases[] = {
      {"/dev/zero", "not a regular file"},  // never ends
      {"fifo", "not a regular file"},       // no writer: opening it would wait for one
      {"folder", "not a regular file"},
      {"missing", "No such file or directory"},
      {"huge", tooLarge},
      {"over", tooLarge},  // one byte over
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    const ProgramRun keys = Run({"--display=headless", "--keys-file=" + c.file, "HERO", "QUEST"});
    EXPECT_EQ(keys.status, 2);
    EXPECT_EQ(keys.errors, "velk: cannot read the keys file " + c.file + ": " + c.reason +
                               "; try 'velk --help'\n");
    const ProgramRun replay = Run({"--replay=" + c.file});
    EXPECT_EQ(replay.status, 2);
    EXPECT_EQ(replay.errors, "velk: cannot read the record " + c.file + ": " + c.reason + "\n");
  }
}

TEST_F(InputBoundsTest, AKeysFileUpToTheLimitIsTakenWhole) {
  // 64 MiB of keys: a WAIT takes the first, END the next, and the rest are left over.
  WriteSparse(folder_ / "keys", "ab", off_t{64} << 20);
  const ProgramRun run =
      RunProgram({"--display=headless", "--keys-file=keys", "HERO", "QUEST"}, folder_.path());
  EXPECT_EQ(run.status, 0) << run.errors;
}

TEST_F(InputBoundsTest, ARecordsLinesAreHeldToALengthAndCommentsPassedOverAtAnyLength) {
  const std::string longLine = "a line longer than 64 KiB, the most a record's line holds";
  WriteSparse(folder_ / "key.txt", "words HERO QUEST\nkey ", off_t{60} << 20, "\n");
  WriteSparse(folder_ / "words.txt", "# a comment\nwords ", off_t{60} << 20, "\n");
  WriteSparse(folder_ / "last.txt", "words HERO QUEST\nkey a\nkey ", off_t{60} << 20);  // no LF
  // The longest line read (a CR before its LF is no part of it), then one byte more.
  const size_t longest = size_t{64} << 10;
  folder_.Write("longest.txt", "words " + std::string(longest - 6, 'W') + "\r\nwords B\n");
  folder_.Write("longer.txt", "words " + std::string(longest - 5, 'W') + "\n");
  // A comment far longer than a line may be is passed over: the record plays.
  WriteSparse(folder_ / "comment.txt", "words HERO QUEST\nkey a\nkey b\n# ", off_t{60} << 20,
              "\n");
  const struct {
    std::string record;
    std::string said;
    int status;
  } cases[] = {
      {"key.txt", "key.txt:2: " + longLine, 2},
      {"words.txt", "words.txt:2: " + longLine, 2},
      {"last.txt", "last.txt:3: " + longLine, 2},
      {"longest.txt", "longest.txt:2: a second words line", 2},
      {"longer.txt", "longer.txt:1: " + longLine, 2},
      {"comment.txt", "", 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.record);
    const ProgramRun run = Run({"--replay=" + c.record});
    EXPECT_EQ(run.status, c.status);
    EXPECT_EQ(run.errors, c.said.empty() ? "" : "velk: " + c.said + "\n");
  }
}

TEST_F(InputBoundsTest, AnEmptyRecordIsRefusedAsEmpty) {
  for (const std::string record : {"", "# velk HERO QUEST\n", "\n\r\n# a comment\n\n"}) {
    SCOPED_TRACE(record);
    folder_.Write("play.txt", record);
    const ProgramRun run = Run({"--replay=play.txt"});
    EXPECT_EQ(run.status, 2);
    EXPECT_EQ(run.errors,
              "velk: play.txt: the record is empty (no words line, nothing but comments)\n");
  }
}

}  // namespace
}  // namespace velk::testing
