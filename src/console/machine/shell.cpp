#include "console/machine/shell.h"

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

#include "console/services/command_groups.h"
#include "console/machine/console.h"
#include "console/services/encoding.h"
#include "console/machine/keyboard.h"
#include "console/services/run_end.h"
#include "console/machine/text_screen.h"
#include "console/services/utf8_pieces.h"
#include "console/machine/display.h"

namespace velk {
namespace {

// Hides the graphics while a command has the screen, and shows them again afterwards.
void HideGraphics(bool hidden) {
  console.graphics.hidden = hidden;
  console.display->SetGraphicsHidden(hidden);
  ShowScreen();
}

// Turns the command's UTF-8 output into Shift_JIS text for the screen, piece by piece:
// a character split between two reads waits for its rest, and a CR directly followed by
// an LF is one line end.
struct OutputWriter {
  std::string pending;
  bool lastWasCr = false;

  void Write(const char* data, size_t size, bool finished) {
    pending.append(data, size);
    // Leave an unfinished UTF-8 sequence at the end for the next read.
    const size_t complete = finished ? pending.size() : CompleteUtf8Length(pending);
    std::string text = Cp932FromUtf8(std::string_view(pending).substr(0, complete));
    pending.erase(0, complete);
    std::string shown;
    shown.reserve(text.size());
    for (char byte : text) {
      if (byte == '\n' && lastWasCr) {
        lastWasCr = false;
        continue;
      }
      lastWasCr = byte == '\r';
      shown.push_back(byte);
    }
    if (!shown.empty()) PrintText(shown, false);
  }
};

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
bool ReadSome(int pipe, OutputWriter& writer, size_t most) {
  char buffer[4096];
  for (;;) {
    const ssize_t got = read(pipe, buffer, std::min(most, sizeof buffer));
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) return false;
    writer.Write(buffer, static_cast<size_t>(got), false);
    return true;
  }
}

// Shows the command's output until its shell has ended, and then what the pipe holds at
// that moment. A process that the command left in the background, which may hold the pipe
// open and write to it for ever, is not waited for: the shell's end is looked at on every
// wake, after a read as after a quiet moment.
void ShowOutputUntilTheShellEnds(int pipe, pid_t shell) {
  OutputWriter writer;
  bool open = true;
  ShellEndNotice ended(shell);
  while (!LeaderHasEnded(shell)) {
    pollfd ready[2] = {{open ? pipe : -1, POLLIN, 0}, {ended.fd, POLLIN, 0}};
    const int events = poll(ready, 2, 50);
    console.display->PollKeys(console.keys);  // keeps a window answering; the run may end here
    if (events > 0 && open && ready[0].revents != 0) open = ReadSome(pipe, writer, 4096);
  }
  // Everything the shell wrote is in the pipe now: that much is read, and no more.
  int left = 0;
  if (open && ioctl(pipe, FIONREAD, &left) != 0) left = 0;
  while (left > 0 && ReadSome(pipe, writer, static_cast<size_t>(left))) {
    if (ioctl(pipe, FIONREAD, &left) != 0) break;
  }
  writer.Write("", 0, true);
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

// The folder the run is in, as the host names it; empty when it cannot be told.
std::string CurrentFolder() {
  std::string folder(4096, '\0');
  while (getcwd(folder.data(), folder.size()) == nullptr) {
    if (errno != ERANGE) return "";
    folder.resize(folder.size() * 2);
  }
  folder.resize(folder.find('\0'));
  return folder;
}

// The shell's script when the line starts in a given folder: the folder it ended in is
// written to descriptor 3, which the line itself (and what it leaves running) does not hold.
constexpr const char* kInFolderScript =
    "cd \"$1\" || exit; eval \"$2\" 3>&-; status=$?; pwd >&3; exit $status";

}  // namespace

void RunShellCommand(const std::string& line, std::string* folder) {
  std::string command = Utf8FromCp932(line);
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
    ShowOutputUntilTheShellEnds(output[0], shell);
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

void RunInteractiveShell() {
  // Each line starts where the line before it ended; the run stays where it is.
  std::string folder = CurrentFolder();
  for (;;) {
    std::string line = ReadEditedLine("$ ");
    size_t first = line.find_first_not_of(' ');
    if (first == std::string::npos) continue;
    size_t last = line.find_last_not_of(' ');
    if (line.substr(first, last - first + 1) == "exit") return;
    if (folder.empty()) {
      RunShellCommand(line);
    } else {
      RunShellCommand(line, &folder);
    }
  }
}

void RunShell(const std::string& line) {
  if (line.size() > kLongestShellLine) RaiseFatal(5);
  if (console.settings.noShell) return;
  if (line.empty() && console.display->RunInteractiveShell()) return;
  HideGraphics(true);
  if (line.empty()) {
    RunInteractiveShell();
  } else {
    RunShellCommand(line);
  }
  HideGraphics(false);
}

}  // namespace velk
