#include "console/services/child_processes.h"

#if defined(__linux__)
#include <fcntl.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#endif

namespace velk {
namespace {

#if defined(__linux__)

// Everything here is signal-safe: plain system calls, no allocation, no stdio.

struct Found {
  pid_t* children;
  int most;
  int count = 0;
  void Add(long pid) {
    if (pid > 0 && count < most) children[count++] = static_cast<pid_t>(pid);
  }
};

// Appends the decimal digits of a number that is not negative; gives the end.
char* AppendNumber(char* at, long number) {
  char digits[24];
  int n = 0;
  do {
    digits[n++] = static_cast<char>('0' + number % 10);
    number /= 10;
  } while (number > 0);
  while (n > 0) *at++ = digits[--n];
  *at = '\0';
  return at;
}

char* AppendText(char* at, const char* text) {
  while (*text != '\0') *at++ = *text++;
  *at = '\0';
  return at;
}

// The number a name is, or -1 when it is not all digits.
long NumberOf(const char* name) {
  if (*name == '\0') return -1;
  long number = 0;
  for (; *name != '\0'; ++name) {
    if (*name < '0' || *name > '9') return -1;
    number = number * 10 + (*name - '0');
  }
  return number;
}

// Calls visit with each name of the folder that is a number (a process's, a thread's);
// false when the folder cannot be read. getdents64 itself, since readdir allocates.
template <typename Visit>
bool EachNumberedEntry(const char* folder, Visit visit) {
  const int fd = open(folder, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return false;
  // An entry: the inode (8 bytes), the offset (8), the entry's length (2), the type (1),
  // then the name with its terminating zero.
  constexpr size_t kLengthAt = 16;
  constexpr size_t kNameAt = 19;
  alignas(8) char entries[4096];
  for (;;) {
    const long got = syscall(SYS_getdents64, fd, entries, sizeof entries);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) break;
    for (long at = 0; at < got;) {
      unsigned short length = 0;
      std::memcpy(&length, entries + at + kLengthAt, sizeof length);
      const long number = NumberOf(entries + at + kNameAt);
      if (number >= 0) visit(number);
      at += length;
    }
  }
  close(fd);
  return true;
}

// Reads the descriptor to its end and adds each number in it (blank-separated) to found.
void AddNumbersIn(int fd, Found& found) {
  char buffer[512];
  long number = 0;
  bool inNumber = false;
  for (;;) {
    const ssize_t got = read(fd, buffer, sizeof buffer);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) break;
    for (ssize_t i = 0; i < got; ++i) {
      if (buffer[i] >= '0' && buffer[i] <= '9') {
        number = number * 10 + (buffer[i] - '0');
        inNumber = true;
      } else if (inNumber) {
        found.Add(number);
        number = 0;
        inNumber = false;
      }
    }
  }
  if (inNumber) found.Add(number);
}

// From /proc/self/task/TID/children, a file for each thread; false where the kernel has
// none of them (a thread that ends meanwhile takes its file with it, so one missing file
// alone says nothing).
bool FromChildrenFiles(Found& found) {
  bool anyFile = false;
  const bool listed = EachNumberedEntry("/proc/self/task", [&](long task) {
    char path[64];
    AppendText(AppendNumber(AppendText(path, "/proc/self/task/"), task), "/children");
    const int fd = open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0) return;
    anyFile = true;
    AddNumbersIn(fd, found);
    close(fd);
  });
  return listed && anyFile;
}

// The parent's id in /proc/PID/stat, or -1: the fourth field, after the name in
// parentheses (which may hold blanks and parentheses itself).
long ParentIn(long pid) {
  char path[64];
  AppendText(AppendNumber(AppendText(path, "/proc/"), pid), "/stat");
  const int fd = open(path, O_RDONLY | O_CLOEXEC);
  if (fd < 0) return -1;
  char stat[512];
  ssize_t got;
  do {
    got = read(fd, stat, sizeof stat - 1);
  } while (got < 0 && errno == EINTR);
  close(fd);
  if (got <= 0) return -1;
  stat[got] = '\0';
  const char* nameEnd = nullptr;
  for (const char* at = stat; *at != '\0'; ++at) {
    if (*at == ')') nameEnd = at;
  }
  // ") S PPID ..."
  if (nameEnd == nullptr || nameEnd[1] != ' ' || nameEnd[2] == '\0' || nameEnd[3] != ' ') return -1;
  long parent = 0;
  const char* at = nameEnd + 4;
  if (*at < '0' || *at > '9') return -1;
  for (; *at >= '0' && *at <= '9'; ++at) parent = parent * 10 + (*at - '0');
  return parent;
}

void FromEveryProcess(Found& found) {
  const long self = getpid();
  EachNumberedEntry("/proc", [&](long pid) {
    if (ParentIn(pid) == self) found.Add(pid);
  });
}

#endif

}  // namespace

int ListChildProcesses([[maybe_unused]] pid_t* children, [[maybe_unused]] int most) {
#if defined(__linux__)
  const int savedErrno = errno;
  Found found{children, most};
  if (!FromChildrenFiles(found)) {
    found.count = 0;
    FromEveryProcess(found);
  }
  errno = savedErrno;
  return found.count;
#else
  return 0;  // no processes to list here (the browser)
#endif
}

int ListChildProcessesByParent([[maybe_unused]] pid_t* children, [[maybe_unused]] int most) {
#if defined(__linux__)
  const int savedErrno = errno;
  Found found{children, most};
  FromEveryProcess(found);
  errno = savedErrno;
  return found.count;
#else
  return 0;
#endif
}

}  // namespace velk
