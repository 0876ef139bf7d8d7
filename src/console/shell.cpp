#include "console/shell.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "console/console.h"
#include "console/encoding.h"
#include "console/keyboard.h"
#include "console/run_end.h"
#include "console/text_screen.h"
#include "console/utf8_pieces.h"
#include "console/display.h"

extern char** environ;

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

}  // namespace

void RunShellCommand(const std::string& line) {
  std::string command = Utf8FromCp932(line);
  int output[2];
  if (pipe2(output, O_CLOEXEC) != 0) RaiseFatal(errno == ENOMEM ? 7 : 5);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_adddup2(&actions, output[1], 1);
  posix_spawn_file_actions_adddup2(&actions, output[1], 2);
  const char* argv[] = {"sh", "-c", command.c_str(), nullptr};
  pid_t child;
  int spawned = posix_spawn(&child, "/bin/sh", &actions, nullptr, const_cast<char**>(argv), environ);
  posix_spawn_file_actions_destroy(&actions);
  close(output[1]);
  if (spawned != 0) {
    close(output[0]);
    RaiseFatal(spawned == ENOMEM || spawned == EAGAIN ? 7 : 5);
  }
  OutputWriter writer;
  char buffer[4096];
  // The command has finished when the shell has: once it has ended, what is left in the
  // pipe is read, and a process it started in the background, which may hold the pipe
  // open for ever, is not waited for.
  bool finished = false;
  try {
    for (;;) {
      pollfd ready{output[0], POLLIN, 0};
      int events = poll(&ready, 1, finished ? 0 : 50);
      console.display->PollKeys(console.keys);  // keeps a window answering while it waits
      if (events <= 0) {
        if (finished) break;
        finished = waitpid(child, nullptr, WNOHANG) != 0;
        continue;
      }
      ssize_t got = read(output[0], buffer, sizeof buffer);
      if (got < 0 && errno == EINTR) continue;
      if (got <= 0) break;
      writer.Write(buffer, static_cast<size_t>(got), false);
    }
  } catch (...) {
    // The run ends while the command runs (the window was closed): the command goes too.
    close(output[0]);
    if (!finished) {
      kill(child, SIGTERM);
      while (waitpid(child, nullptr, 0) < 0 && errno == EINTR) {
      }
    }
    throw;
  }
  writer.Write("", 0, true);
  close(output[0]);
  if (!finished) {
    while (waitpid(child, nullptr, 0) < 0 && errno == EINTR) {
    }
  }
}

void RunInteractiveShell() {
  for (;;) {
    std::string line = ReadEditedLine("$ ");
    size_t first = line.find_first_not_of(' ');
    if (first == std::string::npos) continue;
    size_t last = line.find_last_not_of(' ');
    if (line.substr(first, last - first + 1) == "exit") return;
    RunShellCommand(line);
  }
}

void RunShell(const std::string& line) {
  if (line.size() > kLongestShellLine) RaiseFatal(5);
  if (console.settings.noShell) return;
  HideGraphics(true);
  if (line.empty()) {
    RunInteractiveShell();
  } else {
    RunShellCommand(line);
  }
  HideGraphics(false);
}

}  // namespace velk
