// Opening the file a tool is given: found as the runner finds it, and read only when it is
// a regular file, so that a FIFO, a device or a directory is refused at once.
#pragma once

#include <string>

namespace velk::tools {

class ToolFile {
 public:
  ToolFile() = default;
  ToolFile(const ToolFile&) = delete;
  ToolFile& operator=(const ToolFile&) = delete;
  ~ToolFile();

  // Opens the file for reading. The name is a host path; when it is not there as written,
  // it is looked up without regard to ASCII case, as the runner does. On failure gives
  // false and a short reason ("no such file", "it is a directory", ...).
  bool Open(const std::string& path, std::string& reason);

  int fd() const { return fd_; }

 private:
  int fd_ = -1;
};

}  // namespace velk::tools
