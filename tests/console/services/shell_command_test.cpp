// A shell line as a host service, apart from the screen: its output handed over as the host
// wrote it, and the end of its group when the waiter ends the run. (The folders a line
// starts and ends in are tested through the interactive shell, in shell_test.cpp.)
#include "console/services/shell_command.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <fstream>
#include <string>

#include "console/services/command_groups.h"
#include "console/services/run_end.h"
#include "support/processes.h"
#include "support/test_files.h"

namespace velk {
namespace {

// Keeps what comes, and how it came.
struct KeptOutput final : ShellOutput {
  std::string bytes;
  int finishedCalls = 0;
  bool wroteAfterFinished = false;

  void Write(const char* data, size_t size, bool finished) override {
    if (finishedCalls > 0) wroteAfterFinished = true;
    bytes.append(data, size);
    if (finished) ++finishedCalls;
  }
  void Waiting() override {}
};

class ShellCommandTest : public ::testing::Test {
 protected:
  void TearDown() override { EndCommandGroups(); }
  ScratchDirectory dir_;
};

// Standard output and error in the order written, UTF-8 left as it is even when a
// character is cut between two writes, and one last call once the shell has ended.
TEST_F(ShellCommandTest, HandsTheOutputOverAsItCameAndThenFinishes) {
  KeptOutput output;
  RunShellLine("printf 'a\\343'; sleep 0.1; printf '\\201\\202' 1>&2; echo", output);
  EXPECT_EQ(output.bytes, "a\xE3\x81\x82\n");
  EXPECT_EQ(output.finishedCalls, 1);
  EXPECT_FALSE(output.wroteAfterFinished);
}

// Ends the run (as an end signal would) once the line's background process is there.
struct EndingOutput final : ShellOutput {
  std::string pidFile;
  void Write(const char*, size_t, bool) override {}
  void Waiting() override {
    std::ifstream file(pidFile);
    std::string line;
    if (std::getline(file, line) && file.good()) throw RunEnded{130};
  }
};

TEST_F(ShellCommandTest, AWaiterThatEndsTheRunEndsTheLineAndAllItStarted) {
  EndingOutput output;
  output.pidFile = dir_ / "pid";
  EXPECT_THROW(RunShellLine("sleep 1000 & echo $! > " + output.pidFile + "; wait", output),
               RunEnded);
  const pid_t left = testing::WaitForPidFile(output.pidFile);
  ASSERT_GT(left, 0);
  EXPECT_TRUE(testing::WaitUntil([&] { return testing::ProcessHasEnded(left); }));
  EXPECT_EQ(CommandGroupCount(), 0);
}

}  // namespace
}  // namespace velk
