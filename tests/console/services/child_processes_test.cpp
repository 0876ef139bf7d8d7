// The listing of the process's own children, both ways it reads /proc: a child started by
// another thread and a child that has ended but is not reaped yet are listed, a grandchild
// is not. And the run's end, which ends the children, leaves the program's own alone.
#include "console/services/child_processes.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <future>
#include <string>
#include <thread>
#include <vector>

#include "console/services/command_groups.h"
#include "support/processes.h"

namespace velk {
namespace {

pid_t Start(const char* command) {
  const pid_t pid = fork();
  if (pid == 0) {
    execl("/bin/sh", "sh", "-c", command, static_cast<char*>(nullptr));
    _exit(127);
  }
  return pid;
}

struct Lister {
  const char* name;
  int (*list)(pid_t*, int);
};

void PrintTo(const Lister& lister, std::ostream* out) { *out << lister.name; }

class ChildProcessesTest : public ::testing::TestWithParam<Lister> {
 protected:
  ~ChildProcessesTest() override {
    if (grandchild_ > 0) kill(grandchild_, SIGKILL);
    for (pid_t child : started_) {
      kill(child, SIGKILL);
      waitpid(child, nullptr, 0);
    }
  }

  std::vector<pid_t> started_;
  pid_t grandchild_ = 0;
};

TEST_P(ChildProcessesTest, ListsEveryChildOfEveryThreadAndNoGrandchild) {
  const std::string pidFile = ::testing::TempDir() + "/grandchild-" + std::to_string(getpid());
  started_.push_back(Start("exec sleep 1000"));
  // The other thread lives on while the children are listed: a thread that ends leaves its
  // children to another one.
  std::promise<pid_t> started;
  std::promise<void> listed;
  std::thread other([&] {
    started.set_value(Start("exec sleep 1000"));
    listed.get_future().wait();
  });
  started_.push_back(started.get_future().get());
  const pid_t ended = Start("exit 0");
  started_.push_back(ended);
  started_.push_back(Start(("sleep 1000 & echo $! > '" + pidFile + "'; wait").c_str()));
  grandchild_ = testing::WaitForPidFile(pidFile);
  ASSERT_GT(grandchild_, 0);
  ASSERT_TRUE(testing::WaitUntil([&] { return testing::ProcessHasEnded(ended); }));

  pid_t children[16];
  const int count = GetParam().list(children, 16);
  std::vector<pid_t> got(children, children + count);
  EXPECT_EQ(GetParam().list(children, 2), 2) << "at most as many as there is room for";
  listed.set_value();
  other.join();
  std::vector<pid_t> expected = started_;
  std::sort(got.begin(), got.end());
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(got, expected);
  unlink(pidFile.c_str());
}

// The run's end ends what a command left, in a group of its own, but never a child of the
// program's own group: a helper the program itself started (the sanitizers' symbolizer).
TEST(EndCommandGroupsTest, LeavesAChildOfTheProgramsOwnGroupAlone) {
  const pid_t own = Start("exec sleep 1000");
  const pid_t moved = fork();
  if (moved == 0) {
    setpgid(0, 0);
    execl("/bin/sh", "sh", "-c", "exec sleep 1000", static_cast<char*>(nullptr));
    _exit(127);
  }
  setpgid(moved, moved);
  EndCommandGroups();
  EXPECT_FALSE(testing::ProcessHasEnded(own));
  EXPECT_EQ(waitpid(moved, nullptr, WNOHANG), -1) << "the run's end reaped it";
  kill(own, SIGKILL);
  EXPECT_EQ(waitpid(own, nullptr, 0), own);
}

// The run's end finds a child of a group of its own in every state it may be in: running,
// stopped, or ended and not yet reaped. Each is reaped by the time it returns.
struct MovedChild {
  const char* name;
  const char* command;
  int signal;  // sent before the end; 0 for none
};

void PrintTo(const MovedChild& child, std::ostream* out) { *out << child.name; }

class EndCommandGroupsStatesTest : public ::testing::TestWithParam<MovedChild> {};

TEST_P(EndCommandGroupsStatesTest, ReapsAMovedChild) {
  const pid_t moved = fork();
  if (moved == 0) {
    setpgid(0, 0);
    execl("/bin/sh", "sh", "-c", GetParam().command, static_cast<char*>(nullptr));
    _exit(127);
  }
  setpgid(moved, moved);
  if (GetParam().signal != 0) kill(moved, GetParam().signal);
  if (std::string(GetParam().command) == "exit 0") {
    ASSERT_TRUE(testing::WaitUntil([&] { return testing::ProcessHasEnded(moved); }));
  }
  EndCommandGroups();
  EXPECT_EQ(waitpid(moved, nullptr, WNOHANG), -1) << "the run's end left it";
  EXPECT_EQ(errno, ECHILD);
}

INSTANTIATE_TEST_SUITE_P(States, EndCommandGroupsStatesTest,
                         ::testing::Values(MovedChild{"Running", "exec sleep 1000", 0},
                                           MovedChild{"Stopped", "exec sleep 1000", SIGSTOP},
                                           MovedChild{"Ended", "exit 0", 0}),
                         [](const ::testing::TestParamInfo<MovedChild>& param) {
                           return std::string(param.param.name);
                         });

INSTANTIATE_TEST_SUITE_P(Listers, ChildProcessesTest,
                         ::testing::Values(Lister{"ChildrenFiles", ListChildProcesses},
                                           Lister{"EveryProcess", ListChildProcessesByParent}),
                         [](const ::testing::TestParamInfo<Lister>& param) {
                           return std::string(param.param.name);
                         });

}  // namespace
}  // namespace velk
