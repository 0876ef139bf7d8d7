#include "console/services/shell_command.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/ioctl.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <string>

#include "console/services/group_spawn.h"
#include "console/services/run_end.h"

namespace velk {
namespace {

// The fatal error for a command that could not be started: out of memory or processes
// (7), out of descriptors (67), anything else (5).
int StartErrorNumber(int error) {
  switch (error) {
    case ENOMEM:
    case EAGAIN:
      return 7;
    case EMFILE:
    case ENFILE:
      return 67;
    default:
      return 5;
  }
}

// A descriptor that becomes readable when the shell ends, so that a quiet command is not
// waited for beyond its end; without one (an old kernel, no descriptor left) the wait
// for output looks again every 50 ms.
struct ShellEndNotice {
  explicit ShellEndNotice([[maybe_unused]] pid_t shell) {
#ifdef SYS_pidfd_open
    fd = static_cast<int>(syscall(SYS_pidfd_open, shell, 0));
#endif
  }
  ~ShellEndNotice() {
    if (fd >= 0) close(fd);
  }
  ShellEndNotice(const ShellEndNotice&) = delete;
  ShellEndNotice& operator=(const ShellEndNotice&) = delete;
  int fd = -1;
};

// Reads once from the pipe; false at its end.
bool ReadSome(int pipe, ShellOutput& output, size_t most) {
  char buffer[4096];
  for (;;) {
    const ssize_t got = read(pipe, buffer, std::min(most, sizeof buffer));
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) return false;
    output.Write(buffer, static_cast<size_t>(got), false);
    return true;
  }
}

// Hands the command's output over until its shell has ended, and then what the pipe holds
// at that moment. A process that the command left in the background, which may hold the pipe
// open and write to it for ever, is not waited for: the shell's end is looked at on every
// wake, after a read as after a quiet moment.
void HandOverOutputUntilTheShellEnds(int pipe, pid_t shell, ShellOutput& output) {
  bool open = true;
  ShellEndNotice ended(shell);
  while (!LeaderHasEnded(shell)) {
    pollfd ready[2] = {{open ? pipe : -1, POLLIN, 0}, {ended.fd, POLLIN, 0}};
    const int events = poll(ready, 2, 50);
    output.Waiting();
    if (events > 0 && open && ready[0].revents != 0) open = ReadSome(pipe, output, 4096);
  }
  // Everything the shell wrote is in the pipe now: that much is read, and no more.
  int left = 0;
  if (open && ioctl(pipe, FIONREAD, &left) != 0) left = 0;
  while (left > 0 && ReadSome(pipe, output, static_cast<size_t>(left))) {
    if (ioctl(pipe, FIONREAD, &left) != 0) break;
  }
  output.Write("", 0, true);
}

// What the pipe holds now, without waiting for more.
std::string ReadWhatIsThere(int pipe) {
  std::string text;
  int left = 0;
  while (ioctl(pipe, FIONREAD, &left) == 0 && left > 0) {
    char buffer[4096];
    const ssize_t got = read(pipe, buffer, std::min(static_cast<size_t>(left), sizeof buffer));
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) break;
    text.append(buffer, static_cast<size_t>(got));
  }
  return text;
}

// The shell's script when the line starts in a given folder: the folder it ended in is
// written to descriptor 3, which the line itself (and what it leaves running) does not hold.
constexpr const char* kInFolderScript =
    "cd \"$1\" || exit; eval \"$2\" 3>&-; status=$?; pwd >&3; exit $status";

}  // namespace

std::string CurrentFolder() {
  std::string folder(4096, '\0');
  while (getcwd(folder.data(), folder.size()) == nullptr) {
    if (errno != ERANGE) return "";
    folder.resize(folder.size() * 2);
  }
  folder.resize(folder.find('\0'));
  return folder;
}

void RunShellLine(const std::string& command, ShellOutput& shellOutput, std::string* folder) {
  int output[2];
  if (pipe2(output, O_CLOEXEC) != 0) RaiseFatal(StartErrorNumber(errno));
  int ended[2] = {-1, -1};
  if (folder != nullptr && pipe2(ended, O_CLOEXEC) != 0) {
    const int error = errno;
    close(output[0]);
    close(output[1]);
    RaiseFatal(StartErrorNumber(error));
  }
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_adddup2(&actions, output[1], 1);
  posix_spawn_file_actions_adddup2(&actions, output[1], 2);
  if (folder != nullptr) posix_spawn_file_actions_adddup2(&actions, ended[1], 3);
  const char* plain[] = {"sh", "-c", command.c_str(), nullptr};
  const char* inFolder[] = {"sh", "-c", kInFolderScript, "sh", folder != nullptr ? folder->c_str() : "",
                            command.c_str(), nullptr};
  pid_t shell;
  const int spawned = SpawnInOwnGroup(shell, "/bin/sh", actions,
                                      const_cast<char**>(folder != nullptr ? inFolder : plain));
  posix_spawn_file_actions_destroy(&actions);
  close(output[1]);
  if (ended[1] >= 0) close(ended[1]);
  auto closeReading = [&] {
    close(output[0]);
    if (ended[0] >= 0) close(ended[0]);
  };
  if (spawned != 0) {
    closeReading();
    RaiseFatal(StartErrorNumber(spawned));
  }
  try {
    HandOverOutputUntilTheShellEnds(output[0], shell, shellOutput);
  } catch (...) {
    // The run ends while the command runs: the command goes, and all it started.
    closeReading();
    EndCommandGroup(shell);
    throw;
  }
  if (folder != nullptr) {
    // The shell has ended, so what it wrote is all there; a line that left the shell
    // early (its own "exit") wrote nothing, and the folder stays as it was.
    std::string endedIn = ReadWhatIsThere(ended[0]);
    if (!endedIn.empty() && endedIn.back() == '\n') {
      endedIn.pop_back();
      if (!endedIn.empty() && endedIn.find('\n') == std::string::npos) *folder = endedIn;
    }
  }
  closeReading();
  ReapCommandGroup(shell);  // what it left in the background stays until the run ends
}

}  // namespace velk
