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

#include "console/services/host_files.h"

namespace velk {
namespace {

constexpr char kPrefix[] = ".velk-save-";
constexpr size_t kPrefixLength = sizeof kPrefix - 1;
constexpr size_t kRandomPartLength = 6;  // mkostemp's XXXXXX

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

bool AllDigits(const std::string& text) {
  return !text.empty() && text.find_first_not_of("0123456789") == std::string::npos;
}

// The process id and start in a new file's name; false for any other name.
bool MakerOf(const std::string& name, std::string& pid, std::string& start) {
  if (name.compare(0, kPrefixLength, kPrefix) != 0) return false;
  const size_t pidEnd = name.find('-', kPrefixLength);
  if (pidEnd == std::string::npos) return false;
  const size_t startEnd = name.find('-', pidEnd + 1);
  if (startEnd == std::string::npos || name.size() - startEnd - 1 != kRandomPartLength) {
    return false;
  }
  pid = name.substr(kPrefixLength, pidEnd - kPrefixLength);
  start = name.substr(pidEnd + 1, startEnd - pidEnd - 1);
  return AllDigits(pid) && AllDigits(start) && pid.size() <= 10;
}

// Whether the run that made a new file has ended: no process has its id, or the process
// that has it now started at another time (the id was given again).
bool MakerHasEnded(const std::string& pid, const std::string& start) {
  const long long id = std::strtoll(pid.c_str(), nullptr, 10);
  if (id <= 0 || id > INT_MAX) return false;
  if (kill(static_cast<pid_t>(id), 0) != 0 && errno == ESRCH) return true;
  const unsigned long long recorded = std::strtoull(start.c_str(), nullptr, 10);
  const unsigned long long now = StartOf(pid);
  return recorded != 0 && now != 0 && now != recorded;
}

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

std::string NewFilePattern(const std::string& folder) {
  const std::string self = std::to_string(getpid());
  return folder + "/" + kPrefix + self + "-" + std::to_string(StartOf(self)) + "-XXXXXX";
}

void HoldNewFile(int fd) { flock(fd, LOCK_EX | LOCK_NB); }

void RemoveLeftoverNewFiles(const std::string& folder) {
  std::vector<std::string> names;
  if (!ReadFolder(folder, names)) return;
  for (const std::string& name : names) {
    std::string pid, start;
    if (!MakerOf(name, pid, start) || !MakerHasEnded(pid, start)) continue;
    const std::string path = folder + "/" + name;
    struct stat info;
    if (lstat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode) || StillHeld(path)) continue;
    unlink(path.c_str());
  }
}

}  // namespace velk
