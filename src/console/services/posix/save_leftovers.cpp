// The runs behind the saves' new files on a POSIX system: process ids, the start times of
// /proc, and flock.
#include "console/services/save_leftovers.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <vector>

#include "console/services/save_leftover_runs.h"

namespace velk {
namespace {

// When the process started (field 22 of /proc/PID/stat, in clock ticks since the machine
// started); 0 when it cannot be read.
unsigned long long StartOf(const std::string& pid) {
  std::ifstream stat("/proc/" + pid + "/stat");
  std::string line;
  std::getline(stat, line);
  // The command name, field 2, is in brackets and may hold blanks and brackets itself.
  const size_t nameEnd = line.rfind(')');
  if (nameEnd == std::string::npos) return 0;
  std::istringstream fields(line.substr(nameEnd + 1));
  std::string field;
  for (int number = 3; fields >> field; ++number) {
    if (number == 22) return std::strtoull(field.c_str(), nullptr, 10);
  }
  return 0;
}

}  // namespace

// No process has the id, or the process that has it now started at another time (the id
// was given again).
bool MakerHasEnded(const std::string& pid, const std::string& start) {
  const long long id = std::strtoll(pid.c_str(), nullptr, 10);
  if (id <= 0 || id > INT_MAX) return false;
  if (kill(static_cast<pid_t>(id), 0) != 0 && errno == ESRCH) return true;
  const unsigned long long recorded = std::strtoull(start.c_str(), nullptr, 10);
  const unsigned long long now = StartOf(pid);
  return recorded != 0 && now != 0 && now != recorded;
}

namespace {

// Whether a process still holds the file's lock. This holds across what process ids cannot
// see, such as a run in another process id namespace sharing the folder.
bool StillHeld(const std::string& path) {
  const int fd = open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return false;  // unreadable to this run: the process id decides alone
  const bool held = flock(fd, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK;
  close(fd);
  return held;
}

}  // namespace

bool LeftoverStaysPut(const std::string& path) {
  struct stat info;
  return lstat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode) || StillHeld(path);
}

std::string ThisRunsMark() {
  const std::string self = std::to_string(getpid());
  return self + "-" + std::to_string(StartOf(self));
}

void HoldNewFile(int fd) { flock(fd, LOCK_EX | LOCK_NB); }

}  // namespace velk
