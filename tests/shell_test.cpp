// Shell commands: their output on the text screen, the length limit, --no-shell and the
// interactive shell.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "console/shell.h"
#include "console/display.h"
#include "console/text_screen.h"
#include "console_fixture.h"

namespace velk {
namespace {

using ShellTest = ConsoleTest;

// One command with the screen and cursor it must leave; rows and columns count from 1.
struct OutputCase {
  const char* name;
  const char* command;
  std::vector<std::string> rows;
  int row, column;  // the cursor afterwards
};

// GoogleTest finds this by argument lookup and prints the case's name instead of the raw bytes of
// the struct.
void PrintTo(const OutputCase& c, std::ostream* out) { *out << c.name; }

class ShellOutputTest : public ConsoleTest, public ::testing::WithParamInterface<OutputCase> {};

TEST_P(ShellOutputTest, GoesToTheTextScreenFromTheCursorOn) {
  const OutputCase& c = GetParam();
  // The text leaves the cursor at column 3, so output must continue on that row: "abc" then ends
  // with the cursor at column 6.
  PrintText("> ", false);
  RunShell(c.command);
  // Goes one row past the expected ones, which must be blank, to catch an extra line. Trailing
  // blanks do not show in a row's text: after "exit 7" the row reads ">" though the cursor is at
  // column 3.
  for (size_t i = 0; i < c.rows.size() + 1; ++i) {
    EXPECT_EQ(Row(static_cast<int>(i) + 1), i < c.rows.size() ? c.rows[i] : "") << "row " << i + 1;
  }
  EXPECT_EQ(CursorRow(), c.row);
  EXPECT_EQ(CursorColumn(), c.column);
  EXPECT_FALSE(console.graphics.hidden);
}

// The doubled backslashes leave the escapes for the shell's printf to turn into bytes. In the
// UTF-8 case あ takes two cells and the emoji, which Shift JIS lacks, becomes one "?", so the
// cursor ends at 2 + 2 + 1 + 1 + 1 = 7. The last argument names each test after its case, so names
// must be unique and hold no spaces.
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
  // 3000 characters fill 75 rows, so rows 53 to 75 remain; the final echo ends the last one and
  // leaves row 24 blank.
  RunShell("i=0; while [ $i -lt 3000 ]; do printf '\\343\\201\\202'; i=$((i+1)); done; echo");
  // 3000 characters of two cells, 40 to a row: the last 23 full rows are on the screen.
  std::string full;
  for (int i = 0; i < 40; ++i) full += "あ";
  for (int row = 1; row <= 23; ++row) EXPECT_EQ(Row(row), full) << row;
  EXPECT_EQ(Row(24), "");
}

TEST_F(ShellTest, OutputSplitBetweenReadsIsJoinedAgain) {
  // The sleeps part the output inside a CR LF pair and inside the three bytes of あ. A CR taken at
  // once as a whole line end would add a blank row, and a lone first byte would be marked as bad.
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
  // Opening a fifo to read blocks until a writer comes, so cat outlives the shell. Only its
  // standard output is redirected; its error output still holds the command's output open.
  RunShell("cat " + fifo + " > /dev/null & echo started");
  EXPECT_EQ(Row(1), "started");
  // Lets the background cat end.
  int fd = open(fifo.c_str(), O_WRONLY);
  ASSERT_GE(fd, 0);
  close(fd);
}

TEST_F(ShellTest, ALineOfMoreThan124BytesIsRefused) {
  const std::string fits = "echo " + std::string(119, 'x');  // 124 bytes
  RunShell(fits);
  EXPECT_EQ(Row(1), std::string(80, 'x'));
  // One byte more makes 125, over the limit.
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
  // The length is checked even when nothing would be run.
  EXPECT_FATAL(RunShell(std::string(125, 'x')), 5);
}

TEST_F(ShellTest, TheInteractiveShellRunsLinesUntilExit) {
  // Each \r is the Return key. The line of blanks runs nothing and brings a new prompt, and "exit"
  // counts despite the blanks around it.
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
    // False tells the caller that the script has no more keys.
    if (next_ >= keys_.size()) return false;
    // Noted before the key is handed over, so it is the state during the wait.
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
  // The script is seven keys long, counting both Returns, and each must find the graphics hidden.
  EXPECT_EQ(recorder.hiddenAtKeys, std::string(7, 'H'));
  EXPECT_EQ(recorder.calls, "Hs");
  RunShell("true");
  // The record is not cleared between runs, so a single command adds its own hide and show to the
  // first pair.
  EXPECT_EQ(recorder.calls, "HsHs");
  EXPECT_FALSE(console.graphics.hidden);
}

TEST_F(ShellTest, TheInteractiveShellHasNoLengthLimit) {
  Start("echo " + std::string(200, 'y') + "\rexit\r");
  RunShell("");
  // The typed line with its prompt is 2 + 5 + 200 = 207 cells and fills rows 1 to 3; the output
  // follows as 80, 80 and 40 cells on rows 4 to 6.
  EXPECT_EQ(Row(4), std::string(80, 'y'));
  EXPECT_EQ(Row(6), std::string(40, 'y'));
}

}  // namespace
}  // namespace velk
