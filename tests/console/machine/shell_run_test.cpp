// Whole headless runs of the velk program with shell lines: the signals that end a run
// while a command runs, the run's own end, processes that left the command's group
// (setsid), a signal while the character file is being saved, and a run short of file
// descriptors. Whatever ends the run, no process that a shell line started outlives it.
#include <signal.h>
#include <sys/resource.h>

#include <random>

#include "support/fault_runs.h"
#include "support/processes.h"

namespace velk::testing {
namespace {

// A run of velk started in the background, headless in the game folder, with a trace
// and the scripted keys; optionally with at most this many file descriptors.
class BackgroundRun {
 public:
  BackgroundRun(const FaultFolder& folder, const std::string& keys,
                const std::vector<std::string>& words, int descriptorLimit = 0)
      : folder_(folder) {
    const std::string keysFile = folder.root() + "/keys";
    std::ofstream(keysFile, std::ios::binary) << keys;
    std::vector<std::string> arguments = {"--display=headless", "--fast", "--clock=12:00:00.00",
                                          "--trace=" + Trace(), "--keys-file=" + keysFile};
    arguments.insert(arguments.end(), words.begin(), words.end());
    // The run starts with standard input, output and error only.
    pid_ = StartProgram(
        {.arguments = arguments,
         .folder = folder.game(),
         .limits = {.openFiles = static_cast<rlim_t>(descriptorLimit), .noCoreFiles = true},
         .outputFile = folder.root() + "/output.txt",
         .onlyStandardFiles = true});
  }
  ~BackgroundRun() {
    if (pid_ > 0) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
  }
  BackgroundRun(const BackgroundRun&) = delete;
  BackgroundRun& operator=(const BackgroundRun&) = delete;

  pid_t pid() const { return pid_; }

  // Waits for the end: the exit status, or 1000 + the signal that ended it.
  GameRun Wait() {
    GameRun run;
    run.status = WaitForProgram(pid_);
    pid_ = 0;
    run.trace = folder_.Read(Trace());
    run.frames = ParseTrace(run.trace);
    return run;
  }

 private:
  std::string Trace() const { return folder_.root() + "/trace.txt"; }

  const FaultFolder& folder_;
  pid_t pid_ = -1;
};

void WriteQuest(const FaultFolder& folder, const std::vector<std::string>& lines) {
  folder.Write("HERO.KMB", CharacterBytes({}));
  folder.Write("QUEST.VLK", CrLf(lines));
}

// A quest that leaves a process in the background, then runs a command that waits for
// ever: the ids of both are in pid files of the game folder.
const std::vector<std::string> kWaitingQuest = {
    "PRINT", "start",
    "DOS", "sleep 1000 > /dev/null 2>&1 & echo $! > background.pid",
    "DOS", "sleep 1000 & echo $! > running.pid; wait",
    "PRINT", "never", "END"};

struct SignalCase {
  const char* name;
  int signal;
  int status;         // the exit status, or 1000 + the signal that ends velk
  bool endsInOrder;   // the run comes to its end and writes the end frame
};

void PrintTo(const SignalCase& c, std::ostream* out) { *out << c.name; }

class SignalWhileACommandRunsTest : public ::testing::TestWithParam<SignalCase> {};

TEST_P(SignalWhileACommandRunsTest, EndsTheRunAndEveryProcessItsCommandsStarted) {
  const SignalCase& c = GetParam();
  FaultFolder folder;
  WriteQuest(folder, kWaitingQuest);
  BackgroundRun velk(folder, "k", {"HERO", "QUEST"});
  const pid_t running = WaitForPidFile(folder.game() + "/running.pid");
  const pid_t background = WaitForPidFile(folder.game() + "/background.pid");
  ASSERT_GT(running, 0);
  ASSERT_GT(background, 0);
  ASSERT_EQ(kill(velk.pid(), c.signal), 0);
  GameRun run = velk.Wait();
  EXPECT_EQ(run.status, c.status);
  EXPECT_TRUE(WaitUntil([&] { return ProcessHasEnded(running); })) << "the running command";
  EXPECT_TRUE(WaitUntil([&] { return ProcessHasEnded(background); })) << "the background";
  if (c.endsInOrder) {
    ASSERT_FALSE(run.frames.empty());
    EXPECT_EQ(run.End().kind, "end");
    EXPECT_EQ(run.End().status, c.status);
    EXPECT_EQ(run.End().Text(), "start");
  }
  EXPECT_TRUE(IsWholeCharacterFile(folder.Read("HERO.KMB")));
}

INSTANTIATE_TEST_SUITE_P(
    Signals, SignalWhileACommandRunsTest,
    ::testing::Values(SignalCase{"Sigterm", SIGTERM, 143, true},
                      SignalCase{"Sighup", SIGHUP, 129, true},
                      SignalCase{"Sigint", SIGINT, 130, true},
                      SignalCase{"Sigquit", SIGQUIT, 1000 + SIGQUIT, false}),
    [](const ::testing::TestParamInfo<SignalCase>& param) { return std::string(param.param.name); });

// A quest that ends by itself ends what its commands left running, even what does not
// take SIGTERM.
TEST(ShellRunTest, TheRunsEndEndsWhatItsCommandsLeftRunning) {
  FaultFolder folder;
  WriteQuest(folder, {"DOS", "sleep 1000 > /dev/null 2>&1 & echo $! > background.pid",
                      "DOS", "trap '' TERM; sleep 1000 > /dev/null 2>&1 & echo $! > stubborn.pid",
                      "PRINT", "done", "END"});
  BackgroundRun velk(folder, "k", {"HERO", "QUEST"});
  GameRun run = velk.Wait();
  EXPECT_EQ(run.status, 0);
  for (const char* name : {"background.pid", "stubborn.pid"}) {
    const pid_t left = WaitForPidFile(folder.game() + "/" + name);
    ASSERT_GT(left, 0) << name;
    EXPECT_TRUE(WaitUntil([&] { return ProcessHasEnded(left); })) << name;
  }
}

// Processes that leave the command's process group: one in a session of its own; one
// whose parent (in a session of its own) ends at once, so that velk adopts it, and which
// ignores SIGTERM; and one that ignores SIGTERM and starts a process every 10 ms until it
// is killed, each id in forks.pid. The last line waits until each has written an id.
const std::vector<std::string> kSetsidLines = {
    "DOS", "setsid sh -c 'echo $$ > setsid.pid; exec sleep 1000' > /dev/null 2>&1 &",
    "DOS", "trap '' TERM; setsid sh -c 'sleep 1000 > /dev/null 2>&1 & echo $! > adopted.pid' &",
    "DOS", "trap '' TERM; setsid sh -c 'while :; do sleep 1000 & echo $! >> forks.pid; sleep 0.01; done' &",
    "DOS", "while [ ! -s setsid.pid ] || [ ! -s adopted.pid ] || [ ! -s forks.pid ]; do sleep 0.01; done"};

// The ids of the whole lines of a pid file.
std::vector<pid_t> PidsIn(const std::string& path) {
  std::ifstream file(path);
  std::vector<pid_t> pids;
  std::string line;
  while (std::getline(file, line) && !file.eof()) {
    pids.push_back(static_cast<pid_t>(std::stol(line)));
  }
  return pids;
}

struct LeftGroupCase {
  const char* name;
  int signal;  // sent once the last command runs, or 0 for a quest that ends by itself
  int status;
};

void PrintTo(const LeftGroupCase& c, std::ostream* out) { *out << c.name; }

class LeftTheGroupTest : public ::testing::TestWithParam<LeftGroupCase> {};

// velk has reaped every one of them before it ends: right after its end, none of their
// ids is there any more, not even as a zombie.
TEST_P(LeftTheGroupTest, NoneOutlivesTheRun) {
  const LeftGroupCase& c = GetParam();
  FaultFolder folder;
  std::vector<std::string> quest = kSetsidLines;
  if (c.signal == 0) {
    quest.insert(quest.end(), {"PRINT", "done", "END"});
  } else {
    quest.insert(quest.end(), {"DOS", "sleep 1000 & echo $! > running.pid; wait", "END"});
  }
  WriteQuest(folder, quest);
  BackgroundRun velk(folder, "k", {"HERO", "QUEST"});
  std::vector<std::string> names = {"setsid.pid", "adopted.pid"};
  if (c.signal != 0) {
    names.push_back("running.pid");
    ASSERT_GT(WaitForPidFile(folder.game() + "/running.pid"), 0);
    ASSERT_EQ(kill(velk.pid(), c.signal), 0);
  }
  GameRun run = velk.Wait();
  EXPECT_EQ(run.status, c.status);
  std::vector<std::pair<std::string, pid_t>> left;
  for (const std::string& name : names) {
    left.emplace_back(name, WaitForPidFile(folder.game() + "/" + name));
    ASSERT_GT(left.back().second, 0) << name;
  }
  const std::vector<pid_t> forks = PidsIn(folder.game() + "/forks.pid");
  EXPECT_GT(forks.size(), 0u);
  for (pid_t pid : forks) left.emplace_back("forks.pid", pid);
  for (const auto& [name, pid] : left) {
    EXPECT_TRUE(ProcessIsGone(pid)) << name << ": " << pid;
    if (!ProcessIsGone(pid)) kill(pid, SIGKILL);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Ends, LeftTheGroupTest,
    ::testing::Values(LeftGroupCase{"ItsOwnEnd", 0, 0}, LeftGroupCase{"Sigterm", SIGTERM, 143},
                      LeftGroupCase{"Sigquit", SIGQUIT, 1000 + SIGQUIT}),
    [](const ::testing::TestParamInfo<LeftGroupCase>& param) {
      return std::string(param.param.name);
    });

// SIGTERM at any moment of a quest that saves the character again and again: the run ends
// in order with 143, and the character file is whole, with no save left half-done.
TEST(ShellRunTest, ASignalDuringSavesLeavesTheCharacterWhole) {
  FaultFolder folder;
  std::vector<std::string> lines;
  for (int i = 0; i < 2000; ++i) {
    std::vector<std::string> battle = EasyBattle();
    lines.insert(lines.end(), battle.begin(), battle.end());
  }
  lines.push_back("END");
  WriteQuest(folder, lines);
  const std::string keys(2001, 'k');
  // How long the first save takes here, so that the signals below fall during and between
  // the saves that follow it. Each later run is signalled only after its own first save,
  // so that a start slowed down by a busy machine never takes the signal before the run
  // has set up its handlers.
  std::chrono::microseconds firstSave;
  std::mt19937 random(2024);
  for (int attempt = 0; attempt <= 10; ++attempt) {
    const std::string before = folder.Read("HERO.KMB");
    const auto began = std::chrono::steady_clock::now();
    BackgroundRun velk(folder, keys, {"HERO", "QUEST"});
    ASSERT_TRUE(WaitUntil([&] { return folder.Read("HERO.KMB") != before; }))
        << "attempt " << attempt;
    if (attempt == 0) {
      firstSave = std::chrono::duration_cast<std::chrono::microseconds>(
          std::chrono::steady_clock::now() - began);
    } else {
      std::this_thread::sleep_for(firstSave * (random() % 3000) / 1000);
    }
    ASSERT_EQ(kill(velk.pid(), SIGTERM), 0);
    GameRun run = velk.Wait();
    EXPECT_EQ(run.status, 143) << "attempt " << attempt;
    ASSERT_FALSE(run.frames.empty()) << "attempt " << attempt;
    EXPECT_EQ(run.End().kind, "end") << "attempt " << attempt;
    EXPECT_TRUE(IsWholeCharacterFile(folder.Read("HERO.KMB"))) << "attempt " << attempt;
    for (const std::string& name : folder.Names()) {
      EXPECT_EQ(name.rfind(".velk-save", 0), std::string::npos) << "left: " << name;
    }
  }
}

// With few descriptors left, a shell line that cannot get its pipe stops with ERR=67 (too
// many files), and no run ends any other way: it plays through, or stops with ERR=67 and
// its message where it ran short.
TEST(ShellRunTest, TooFewDescriptorsForAShellLineIsErr67) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "the sanitizers' own checks need descriptors that these runs do not have";
#endif
  bool stoppedAtTheShellLine = false;
  for (int limit = 5; limit <= 8; ++limit) {
    FaultFolder folder;
    WriteQuest(folder, {"PRINT", "start", "DOS", "echo from the shell", "PRINT", "end", "WAIT",
                        "END"});
    BackgroundRun velk(folder, "kk", {"HERO", "QUEST"}, limit);
    GameRun run = velk.Wait();
    ASSERT_TRUE(run.status == 0 || run.status == 67) << "limit " << limit << ": " << run.status;
    // The last key wait: WAIT's, or the fatal error stop's.
    ASSERT_GE(run.frames.size(), 2u) << "limit " << limit;
    const std::string screen = run.frames[run.frames.size() - 2].Text();
    if (run.status == 0) {
      EXPECT_EQ(screen, "start\nfrom the shell\nend") << "limit " << limit;
      continue;
    }
    EXPECT_NE(screen.find("ファイルが多すぎます(ERR=67)"), std::string::npos) << screen;
    if (screen.rfind("start\n", 0) == 0) stoppedAtTheShellLine = true;
  }
  EXPECT_TRUE(stoppedAtTheShellLine) << "no limit of 5 to 8 descriptors stopped the shell line";
}

}  // namespace
}  // namespace velk::testing
