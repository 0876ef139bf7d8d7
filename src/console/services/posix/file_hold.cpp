#include "console/services/file_hold.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "console/services/host_files.h"

namespace velk {
namespace {

struct Hold {
  int fd = -1;
  std::string realPath;
};
Hold hold;

std::string RealPathOf(const std::string& path) { return RealPath(path).value_or(path); }

bool SameFile(const struct stat& a, const struct stat& b) {
  return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

int LockWithoutWaiting(int fd) {
  int result;
  do {
    result = flock(fd, LOCK_EX | LOCK_NB);
  } while (result != 0 && errno == EINTR);
  return result;
}

// The process that holds the file open as `fd` with flock, as /proc/locks tells; 0 when
// unknown.
pid_t FlockHolder(int fd) {
  struct stat info;
  if (fstat(fd, &info) != 0) return 0;
  std::ifstream locks("/proc/locks");
  // "1: FLOCK  ADVISORY  WRITE 1234 08:01:5678 0 EOF"; a waiting lock's line has "->".
  // The device is in hexadecimal; on some file systems (overlays) it is not the one stat
  // gives, so a lock on the same inode number counts when no line matches both.
  char wanted[64];
  std::snprintf(wanted, sizeof wanted, "%02x:%02x:%llu", major(info.st_dev), minor(info.st_dev),
                static_cast<unsigned long long>(info.st_ino));
  const std::string inodeOnly = ":" + std::to_string(static_cast<unsigned long long>(info.st_ino));
  pid_t byInode = 0;
  std::string line;
  while (std::getline(locks, line)) {
    std::istringstream fields(line);
    std::string id, kind, mode, access, pid, where;
    fields >> id >> kind;
    if (kind == "->" || kind != "FLOCK") continue;  // "->": a waiter, not the holder
    fields >> mode >> access >> pid >> where;
    const pid_t number = static_cast<pid_t>(std::atol(pid.c_str()));
    if (number <= 0) continue;
    if (where == wanted) return number;
    if (where.size() > inodeOnly.size() &&
        where.compare(where.size() - inodeOnly.size(), inodeOnly.size(), inodeOnly) == 0) {
      byInode = number;
    }
  }
  return byInode;
}

}  // namespace

HoldResult HoldFile(const std::string& hostPath, pid_t& holder) {
  holder = 0;
  const std::string real = RealPathOf(hostPath);
  if (hold.fd >= 0 && hold.realPath == real) return HoldResult::kHeld;
  ReleaseHold();
  // A save by another run may put a new file in place of the one opened here: the hold
  // counts only when the name still names the file held, else the new one is tried.
  for (int attempt = 0; attempt < 100; ++attempt) {
    struct stat opened;
    const int fd = OpenRegularFile(real, opened);
    if (fd < 0) return HoldResult::kNoHold;
    if (LockWithoutWaiting(fd) != 0) {
      const int why = errno;
      if (why == EWOULDBLOCK) holder = FlockHolder(fd);
      close(fd);
      return why == EWOULDBLOCK ? HoldResult::kHeldByOther : HoldResult::kNoHold;
    }
    struct stat named;
    if (stat(real.c_str(), &named) == 0 && SameFile(opened, named)) {
      hold.fd = fd;
      hold.realPath = real;
      return HoldResult::kHeld;
    }
    close(fd);
  }
  return HoldResult::kNoHold;
}

int CarryHoldTo(const std::string& targetPath, const std::string& newFilePath) {
  if (hold.fd < 0 || RealPathOf(targetPath) != hold.realPath) return -1;
  // Opened for reading only: a file held open for writing would keep its file system from
  // being made read-only.
  return open(newFilePath.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NOCTTY);
}

void HoldCarried(int& carried) {
  if (carried < 0 || LockWithoutWaiting(carried) == 0) return;
  close(carried);
  carried = -1;
}

void HoldMoved(int carried) {
  if (carried < 0) return;
  if (hold.fd >= 0) close(hold.fd);
  hold.fd = carried;
}

void ReleaseHold() {
  if (hold.fd >= 0) close(hold.fd);
  hold = Hold{};
}


}  // namespace velk
