// What the tests of shell commands ask about processes: whether one has ended, the id a
// command wrote to a pid file, and a generous wait for either.
#pragma once

#include <signal.h>
#include <sys/types.h>

#include <cerrno>
#include <chrono>
#include <fstream>
#include <string>
#include <thread>

namespace velk::testing {

// Whether the process has ended: it is gone, or a zombie that no one has reaped yet.
inline bool ProcessHasEnded(pid_t pid) {
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::string line;
  if (!std::getline(stat, line)) return true;
  const size_t nameEnd = line.rfind(')');  // the name may hold blanks and parentheses
  if (nameEnd == std::string::npos || nameEnd + 2 >= line.size()) return true;
  const char state = line[nameEnd + 2];
  return state == 'Z' || state == 'X';
}

// Whether the process is gone altogether: ended and reaped, not even a zombie. Right after
// velk has ended, a process velk ended is gone only when velk reaped it itself.
inline bool ProcessIsGone(pid_t pid) { return kill(pid, 0) != 0 && errno == ESRCH; }

// Waits, for a minute at most, until the condition holds; gives whether it did.
template <typename Condition>
bool WaitUntil(Condition condition) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(1);
  while (!condition()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return true;
}

// The process id that a command wrote to the file, once the whole line is there; 0 when
// it never comes.
inline pid_t WaitForPidFile(const std::string& path) {
  pid_t pid = 0;
  WaitUntil([&] {
    std::ifstream file(path);
    std::string text;
    if (!std::getline(file, text) || file.eof()) return false;  // the line end not written yet
    pid = static_cast<pid_t>(std::stol(text));
    return true;
  });
  return pid;
}

}  // namespace velk::testing
