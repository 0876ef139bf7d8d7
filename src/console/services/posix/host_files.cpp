// The host's files on a POSIX system: names are bytes, "/" parts them and starts the root.
#include "console/services/host_files.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdlib>
#include <vector>

#include "console/services/host_paths.h"

namespace velk {

// Only ENOENT means the path is missing: a link that leads nowhere exists here, and so does a path
// that lstat cannot look at, for example for EACCES.
bool PathExists(const std::string& path) {
  struct stat info;
  return lstat(path.c_str(), &info) == 0 || errno != ENOENT;
}

bool IsPathSeparator(char c) { return c == '/'; }

size_t PathRootLength(const std::string& path) { return !path.empty() && path[0] == '/' ? 1 : 0; }

// The names come in the order readdir gives them, with "." and ".." among them.
bool ReadFolder(const std::string& folder, std::vector<std::string>& names) {
  names.clear();
  DIR* dir = opendir(folder.c_str());
  if (dir == nullptr) return false;
  while (dirent* entry = readdir(dir)) names.emplace_back(entry->d_name);
  // closedir may set errno itself, so the value from the reading is put back after it.
  const int savedErrno = errno;
  closedir(dir);
  errno = savedErrno;
  return true;
}

int OpenRegularFile(const std::string& hostPath, struct stat& info) {
  int fd;
  do {
    // Without O_NONBLOCK the open of a pipe that has no writer would wait for one, before its type
    // could be looked at.
    fd = open(hostPath.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) return -1;
  if (fstat(fd, &info) != 0) {
    const int why = errno;
    close(fd);
    errno = why;
    return -1;
  }
  // The type is that of the opened descriptor, so a name changed since the open does not matter.
  if (!S_ISREG(info.st_mode)) {
    close(fd);
    return kNotRegularFile;
  }
  // The flag served the open alone; the caller gets a descriptor in blocking mode.
  fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  return fd;
}

int OpenWithoutWaiting(const std::string& hostPath) {
  return open(hostPath.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
}

bool NameExists(const std::string& hostPath) {
  struct stat info;
  return lstat(hostPath.c_str(), &info) == 0;
}

// pread leaves the descriptor's own position alone. The count may be less than size; 0 is the end
// of the file, and -1 leaves the reason in errno.
long long ReadAt(int fd, void* buffer, size_t size, unsigned long long offset) {
  ssize_t got;
  do {
    got = pread(fd, buffer, size, static_cast<off_t>(offset));
  } while (got < 0 && errno == EINTR);
  return got;
}

size_t LongestNameIn(const std::string& hostPath) {
  const long longest = pathconf(DirectoryOf(hostPath).c_str(), _PC_NAME_MAX);
  // pathconf gives -1 for no limit as well as for a failure; NAME_MAX stands in for both.
  return longest > 0 ? static_cast<size_t>(longest) : NAME_MAX;
}

// While SIGXFSZ is ignored, such a write returns EFBIG instead of the signal ending the process.
void LetWritesPastTheSizeLimitFail() { std::signal(SIGXFSZ, SIG_IGN); }

int MakeFolder(const std::string& hostPath) { return mkdir(hostPath.c_str(), 0777); }

std::optional<std::string> RealPath(const std::string& path) {
  char* real = realpath(path.c_str(), nullptr);
  if (real == nullptr) return std::nullopt;
  std::string out = real;
  std::free(real);
  return out;
}

// Works on the text alone: "a/b" gives "a", "/a" gives "/", "a" gives ".".
std::string DirectoryOf(const std::string& path) {
  const size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

}  // namespace velk
