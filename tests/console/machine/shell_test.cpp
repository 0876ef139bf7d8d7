// Shell commands: their output on the text screen, the length limit, --no-shell and the
// interactive shell.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <string>

#include "console/machine/display.h"
#include "console/machine/shell.h"
#include "console/machine/text_screen.h"
#include "console/services/command_groups.h"
#include "support/console_fixture.h"
#include "support/processes.h"

namespace velk {
namespace {

using ShellTest = ConsoleTest;

struct OutputCase {
  const char* name;
  const char* command;
  std::vector<std::string> rows;
  int row, column;  // the cursor afterwards
};

void PrintTo(const OutputCase& c, std::ostream* out) { *out << c.name; }

class ShellOutputTest : public ConsoleTest, public ::testing::WithParamInterface<OutputCase> {};

TEST_P(ShellOutputTest, GoesToTheTextScreenFromTheCursorOn) {
  const OutputCase& c = GetParam();
  PrintText("> ", false);
  RunShell(c.command);
  for (size_t i = 0; i < c.rows.size() + 1; ++i) {
    EXPECT_EQ(Row(static_cast<int>(i) + 1), i < c.rows.size() ? c.rows[i] : "") << "row " << i + 1;
  }
  EXPECT_EQ(CursorRow(), c.row);
  EXPECT_EQ(CursorColumn(), c.column);
  EXPECT_FALSE(console.graphics.hidden);
}

INSTANTIATE_TEST_SUITE_P(
    Commands, ShellOutputTest,
    ::testing::Values(
        OutputCase{"Echo", "echo hi", {"> hi"}, 2, 1},
        OutputCase{"NoLineEnd", "printf abc", {"> abc"}, 1, 6},
        OutputCase{"CrLfIsOneLineEnd", "printf 'a\\r\\nb\\r\\n'", {"> a", "b"}, 3, 1},
        OutputCase{"CrAlone", "printf 'a\\rb'", {"> a", "b"}, 2, 2},
        OutputCase{"LfCrIsTwo", "printf 'a\\n\\rb'", {"> a", "", "b"}, 3, 2},
        OutputCase{"ErrorOutputInOrder", "echo one; echo two 1>&2; echo three", {"> one", "two", "three"}, 4, 1},
        OutputCase{"Utf8BecomesShiftJis", "printf '\\343\\201\\202\\360\\237\\230\\200x'", {"> あ?x"}, 1, 7},
        OutputCase{"Latin1BytesAreMarked", "printf 'caf\\351 ok'", {"> caf? ok"}, 1, 10},
        OutputCase{"InputIsEmpty", "cat; echo done", {"> done"}, 2, 1},
        OutputCase{"OutcomeNotExamined", "exit 7", {">"}, 1, 3}),
    [](const ::testing::TestParamInfo<OutputCase>& param) { return std::string(param.param.name); });

TEST_F(ShellTest, LongOutputScrollsAndSplitsNoCharacter) {
  RunShell("i=0; while [ $i -lt 3000 ]; do printf '\\343\\201\\202'; i=$((i+1)); done; echo");
  // 3000 characters of two cells, 40 to a row: the last 23 full rows are on the screen.
  std::string full;
  for (int i = 0; i < 40; ++i) full += "あ";
  for (int row = 1; row <= 23; ++row) EXPECT_EQ(Row(row), full) << row;
  EXPECT_EQ(Row(24), "");
}

TEST_F(ShellTest, OutputSplitBetweenReadsIsJoinedAgain) {
  RunShell("printf 'a\\r'; sleep 0.2; printf '\\nb\\343'; sleep 0.2; printf '\\201\\202'");
  EXPECT_EQ(Row(1), "a");
  EXPECT_EQ(Row(2), "bあ");
  EXPECT_EQ(Row(3), "");
}

// A command has finished when the shell has, even while something it started in the
// background still holds its output open.
TEST_F(ShellTest, ABackgroundProcessDoesNotKeepTheRunWaiting) {
  ScratchDirectory dir;
  const std::string fifo = dir / "fifo";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  RunShell("cat " + fifo + " > /dev/null & echo started");
  EXPECT_EQ(Row(1), "started");
  // Lets the background cat end.
  int fd = open(fifo.c_str(), O_WRONLY);
  ASSERT_GE(fd, 0);
  close(fd);
}

// Whether a row of the screen shows this text.
bool ScreenShows(const std::string& text) {
  for (int row = 1; row <= kWindowRows; ++row) {
    if (TraceRow(row) == text) return true;
  }
  return false;
}

// The commands' process groups: what a test leaves running is ended as a run's end would.
class CommandGroupTest : public ConsoleTest {
 protected:
  void TearDown() override {
    EndCommandGroups();
    ConsoleTest::TearDown();
  }
  ScratchDirectory dir_;
  const std::string pidFile_ = dir_ / "pid";
};

// The shell's end is seen while the output never rests: a process it left in the
// background writes more often than the wait for output lasts.
TEST_F(CommandGroupTest, ABackgroundWriterDoesNotKeepTheCommandRunning) {
  RunShell("(while :; do echo x; sleep 0.01; done) & echo $! > " + pidFile_ + "; echo started");
  EXPECT_TRUE(ScreenShows("started"));
  const pid_t writer = testing::WaitForPidFile(pidFile_);
  ASSERT_GT(writer, 0);
  EndCommandGroups();
  EXPECT_TRUE(testing::ProcessHasEnded(writer));
  EXPECT_EQ(CommandGroupCount(), 0);
}

struct LeftRunningCase {
  const char* name;
  const char* command;  // leaves a process running, its id in the file $P
};

void PrintTo(const LeftRunningCase& c, std::ostream* out) { *out << c.name; }

class LeftRunningTest : public CommandGroupTest,
                        public ::testing::WithParamInterface<LeftRunningCase> {};

// What a command leaves in the background lives on with the run, and the run's end ends
// it, whether it takes SIGTERM or not.
TEST_P(LeftRunningTest, LivesUntilTheRunEnds) {
  RunShell(std::string("P=") + pidFile_ + "; " + GetParam().command);
  const pid_t left = testing::WaitForPidFile(pidFile_);
  ASSERT_GT(left, 0);
  EXPECT_FALSE(testing::ProcessHasEnded(left));
  EXPECT_EQ(CommandGroupCount(), 1);
  EndCommandGroups();
  EXPECT_TRUE(testing::ProcessHasEnded(left));
  EXPECT_EQ(CommandGroupCount(), 0);
}

INSTANTIATE_TEST_SUITE_P(
    Commands, LeftRunningTest,
    ::testing::Values(
        LeftRunningCase{"InTheBackground", "sleep 1000 & echo $! > $P"},
        LeftRunningCase{"IgnoringSigterm", "trap '' TERM; sleep 1000 & echo $! > $P"},
        LeftRunningCase{"Stopped", "sleep 1000 & echo $! > $P; kill -STOP $!"},
        LeftRunningCase{"OrphanOfASubshell", "(sleep 1000 & echo $! > $P); true"},
        LeftRunningCase{"WithNoOutput", "sleep 1000 > /dev/null 2>&1 & echo $! > $P"}),
    [](const ::testing::TestParamInfo<LeftRunningCase>& param) {
      return std::string(param.param.name);
    });

// A group is forgotten once nothing of it is left: the table holds the running ones only.
TEST_F(CommandGroupTest, AGroupIsForgottenOnceNothingOfItIsLeft) {
  RunShell("true");
  EXPECT_EQ(CommandGroupCount(), 0);
  RunShell("sleep 0.1 & echo $! > " + pidFile_);
  const pid_t left = testing::WaitForPidFile(pidFile_);
  ASSERT_GT(left, 0);
  ASSERT_TRUE(testing::WaitUntil([&] { return testing::ProcessHasEnded(left); }));
  RunShell("true");  // a new command looks at the groups before it starts
  EXPECT_EQ(CommandGroupCount(), 0);
}

// With the table of groups full, a new command ends the group noted longest ago.
TEST_F(CommandGroupTest, AFullTableEndsTheOldestGroup) {
  std::vector<pid_t> left;
  for (int i = 0; i <= kMostCommandGroups; ++i) {
    const std::string file = pidFile_ + std::to_string(i);
    RunShell("sleep 1000 & echo $! > " + file);
    left.push_back(testing::WaitForPidFile(file));
    ASSERT_GT(left.back(), 0);
  }
  EXPECT_EQ(CommandGroupCount(), kMostCommandGroups);
  EXPECT_TRUE(testing::ProcessHasEnded(left[0]));
  for (size_t i = 1; i < left.size(); ++i) EXPECT_FALSE(testing::ProcessHasEnded(left[i])) << i;
}

// A scripted player whose display ends the run (as a closed window does) once the file
// is there.
class EndsTheRunWhenFileExists final : public Display {
 public:
  explicit EndsTheRunWhenFileExists(std::string path) : path_(std::move(path)) {}
  void Show(const Console&) override {}
  void PollKeys(std::deque<uint8_t>&) override {
    if (access(path_.c_str(), F_OK) == 0) throw RunEnded{0};
  }
  bool WaitForKeys(std::deque<uint8_t>&) override { return false; }
  void SoundBell() override {}
  void Pause(PauseKind) override {}
  void SetGraphicsHidden(bool) override {}
  void Finish(int) override {}

 private:
  std::string path_;
};

// The run ends while the command runs: the command goes, and everything it started.
TEST_F(CommandGroupTest, ARunEndedMeanwhileEndsAllTheCommandStarted) {
  const std::string background = dir_ / "background", running = dir_ / "running";
  EndsTheRunWhenFileExists player(running + ".done");
  SetUpConsole(player, RunSettings{});
  EXPECT_THROW(RunShellCommand("sleep 1000 & echo $! > " + background + "; sleep 1000 & echo $! > " +
                        running + "; mv " + running + " " + running + ".done; wait"),
               RunEnded);
  const pid_t first = testing::WaitForPidFile(background);
  const pid_t second = testing::WaitForPidFile(running + ".done");
  ASSERT_GT(first, 0);
  ASSERT_GT(second, 0);
  EXPECT_TRUE(testing::ProcessHasEnded(first));
  EXPECT_TRUE(testing::ProcessHasEnded(second));
  EXPECT_EQ(CommandGroupCount(), 0);
}

TEST_F(ShellTest, ALineOfMoreThan124BytesIsRefused) {
  const std::string fits = "echo " + std::string(119, 'x');  // 124 bytes
  RunShell(fits);
  EXPECT_EQ(Row(1), std::string(80, 'x'));
  EXPECT_FATAL(RunShell(fits + "x"), 5);
}

TEST_F(ShellTest, NoShellRunsNothingButKeepsTheLimit) {
  RunSettings settings;
  settings.noShell = true;
  Start("", settings);
  RunShell("echo hi");
  RunShell("");  // no interactive shell either, and no key is asked for
  EXPECT_EQ(Row(1), "");
  EXPECT_EQ(CursorColumn(), 1);
  EXPECT_FATAL(RunShell(std::string(125, 'x')), 5);
}

TEST_F(ShellTest, TheInteractiveShellRunsLinesUntilExit) {
  Start("echo \"a,b\"\r   \r  exit  \r");
  RunShell("");
  EXPECT_EQ(Row(1), "$ echo \"a,b\"");
  EXPECT_EQ(Row(2), "a,b");
  EXPECT_EQ(Row(3), "$");
  EXPECT_EQ(Row(4), "$   exit");
  EXPECT_EQ(CursorRow(), 5);
  EXPECT_FALSE(console.graphics.hidden);
}

// A scripted player that notes whether the graphics were hidden at each key it types.
class HiddenRecorder final : public Display {
 public:
  explicit HiddenRecorder(std::string keys) : keys_(std::move(keys)) {}
  void Show(const Console&) override {}
  void PollKeys(std::deque<uint8_t>&) override {}
  bool WaitForKeys(std::deque<uint8_t>& keys) override {
    if (next_ >= keys_.size()) return false;
    hiddenAtKeys += console.graphics.hidden ? 'H' : 's';
    keys.push_back(static_cast<uint8_t>(keys_[next_++]));
    return true;
  }
  void SoundBell() override {}
  void Pause(PauseKind) override {}
  void SetGraphicsHidden(bool hidden) override { calls += hidden ? 'H' : 's'; }
  void Finish(int) override {}
  std::string hiddenAtKeys, calls;

 private:
  std::string keys_;
  size_t next_ = 0;
};

TEST_F(ShellTest, TheGraphicsAreHiddenWhileTheShellRuns) {
  HiddenRecorder recorder("x\rexit\r");
  SetUpConsole(recorder, RunSettings{});
  RunShell("");
  EXPECT_EQ(recorder.hiddenAtKeys, std::string(7, 'H'));
  EXPECT_EQ(recorder.calls, "Hs");
  RunShell("true");
  EXPECT_EQ(recorder.calls, "HsHs");
  EXPECT_FALSE(console.graphics.hidden);
}

TEST_F(ShellTest, TheInteractiveShellHasNoLengthLimit) {
  Start("echo " + std::string(200, 'y') + "\rexit\r");
  RunShell("");
  EXPECT_EQ(Row(4), std::string(80, 'y'));
  EXPECT_EQ(Row(6), std::string(40, 'y'));
}

// A display that hands its device over: the empty DOS line is its business alone.
class HandingOver final : public Display {
 public:
  void Show(const Console&) override {}
  void PollKeys(std::deque<uint8_t>&) override {}
  bool WaitForKeys(std::deque<uint8_t>&) override {
    ++keyWaits;
    return false;
  }
  void SoundBell() override {}
  void Pause(PauseKind) override {}
  void SetGraphicsHidden(bool hidden) override { calls += hidden ? 'H' : 's'; }
  void Finish(int) override {}
  bool RunInteractiveShell() override {
    calls += 'R';
    return true;
  }
  std::string calls;
  int keyWaits = 0;
};

TEST_F(ShellTest, ADisplayThatHandsOverRunsTheEmptyLineItself) {
  HandingOver display;
  SetUpConsole(display, RunSettings{});
  RunShell("");
  EXPECT_EQ(display.calls, "R");  // no "$ " loop, the graphics never hidden
  EXPECT_EQ(display.keyWaits, 0);
  EXPECT_EQ(Row(1), "");
  RunShell("true");  // a command line is still run by the console
  EXPECT_EQ(display.calls, "RHs");
}

TEST_F(ShellTest, NoShellHandsNothingOver) {
  HandingOver display;
  RunSettings settings;
  settings.noShell = true;
  SetUpConsole(display, settings);
  RunShell("");
  EXPECT_EQ(display.calls, "");
  EXPECT_FATAL(RunShell(std::string(125, 'x')), 5);
  EXPECT_EQ(display.calls, "");
}

// The folder the test runs in.
std::string WorkingFolder() {
  char folder[4096];
  return getcwd(folder, sizeof folder) != nullptr ? folder : "";
}

// Lines of one interactive shell, then "pwd": where the last line starts.
struct FolderCase {
  const char* name;
  std::vector<std::string> lines;
  const char* folder;  // under the scratch folder; "" for the scratch folder itself
};

void PrintTo(const FolderCase& c, std::ostream* out) { *out << c.name; }

class ShellFolderBase : public ConsoleTest {
 protected:
  void SetUp() override {
    ConsoleTest::SetUp();
    previous_ = WorkingFolder();
    ASSERT_EQ(mkdir((dir_ / "sub").c_str(), 0700), 0);
    ASSERT_EQ(mkdir((dir_ / "sub/deeper").c_str(), 0700), 0);
    ASSERT_EQ(chdir(dir_.path().c_str()), 0);
    // The scratch folder as the shell names it (a linked temporary folder resolved).
    scratch_ = WorkingFolder();
  }
  void TearDown() override {
    EXPECT_EQ(chdir(previous_.c_str()), 0);
    ConsoleTest::TearDown();
  }
  // The row that follows the last "$ pwd".
  std::string AfterLastPwd() {
    std::string found = "(no pwd)";
    for (int row = 1; row < 24; ++row) {
      if (Row(row) == "$ pwd") found = Row(row + 1);
    }
    return found;
  }
  ScratchDirectory dir_;
  std::string previous_, scratch_;
};

class ShellFolderTest : public ShellFolderBase, public ::testing::WithParamInterface<FolderCase> {};

TEST_P(ShellFolderTest, EachLineStartsWhereTheLineBeforeEnded) {
  const FolderCase& c = GetParam();
  std::string keys;
  for (const std::string& line : c.lines) keys += line + "\r";
  Start(keys + "pwd\rexit\r");
  RunShell("");
  const std::string expected = scratch_ + (*c.folder != '\0' ? "/" + std::string(c.folder) : "");
  EXPECT_EQ(AfterLastPwd(), expected);
  EXPECT_EQ(WorkingFolder(), scratch_);  // the run itself stays where it was
}

INSTANTIATE_TEST_SUITE_P(
    Lines, ShellFolderTest,
    ::testing::Values(
        FolderCase{"NoCdStaysInTheRunsFolder", {}, ""},
        FolderCase{"CdLastsToTheNextLine", {"cd sub"}, "sub"},
        FolderCase{"CdsAddUp", {"cd sub", "echo x", "cd deeper"}, "sub/deeper"},
        FolderCase{"CdBack", {"cd sub/deeper", "cd ../.."}, ""},
        FolderCase{"MissingFolderLeavesTheFolder", {"cd sub", "cd missing"}, "sub"},
        FolderCase{"FailingLineStillCounts", {"cd sub; false"}, "sub"},
        FolderCase{"LineThatLeavesTheShellKeepsTheFolder", {"cd sub", "cd deeper; exit 3"}, "sub"},
        FolderCase{"SubshellCdDoesNotLast", {"(cd sub)"}, ""},
        FolderCase{"BlankLineKeepsTheFolder", {"cd sub", "   "}, "sub"}),
    [](const ::testing::TestParamInfo<FolderCase>& param) { return std::string(param.param.name); });

// A new interactive shell starts again in the run's own folder; a single command line
// never moves either.
TEST_F(ShellFolderBase, ANewShellStartsInTheRunsFolder) {
  Start("cd sub\rexit\rpwd\rexit\r");
  RunShell("");
  RunShell("cd sub");
  RunShell("");
  EXPECT_EQ(AfterLastPwd(), scratch_);
  EXPECT_EQ(WorkingFolder(), scratch_);
}

}  // namespace
}  // namespace velk
