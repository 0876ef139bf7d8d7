#include "tools/tool_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "console/services/host_files.h"

namespace velk::tools {
namespace {

// Why a file of this kind is not read; nothing for a regular file.
const char* RefusalOf(const struct stat& info) {
  if (S_ISDIR(info.st_mode)) return "it is a directory";
  if (!S_ISREG(info.st_mode)) return "it is not a regular file";
  return nullptr;
}

}  // namespace

ToolFile::~ToolFile() {
  if (fd_ >= 0) close(fd_);
}

bool ToolFile::Open(const std::string& path, std::string& reason) {
  std::string found = path;
  struct stat info;
  if (stat(path.c_str(), &info) != 0) {
    if (int error = LookUpHostPath(path, found)) {
      reason = error == 76 ? "a directory of its path is missing" : "no such file";
      return false;
    }
    if (stat(found.c_str(), &info) != 0) {
      reason = std::strerror(errno);
      return false;
    }
  }
  if (const char* refusal = RefusalOf(info)) {
    reason = refusal;
    return false;
  }
  // Without blocking, and the kind asked again of what was opened: the name may have been
  // given to a FIFO or a device in between.
  fd_ = OpenWithoutWaiting(found);
  if (fd_ < 0) {
    reason = std::strerror(errno);
    return false;
  }
  if (fstat(fd_, &info) != 0) {
    reason = std::strerror(errno);
    return false;
  }
  if (const char* refusal = RefusalOf(info)) {
    reason = refusal;
    return false;
  }
  return true;
}

}  // namespace velk::tools
