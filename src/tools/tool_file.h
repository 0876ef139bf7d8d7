// Opening the file a tool is given: found as the runner finds it, and read only when it is
// a regular file, so that a FIFO, a device or a directory is refused at once.
#pragma once

#include <string>

#include "console/services/run_end.h"
#include "tools/byte_source.h"
#include "tools/field_reads.h"
#include "tools/text_reader.h"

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

// Opens the file and hands a reader over it to `read`. False, with the reason, when the
// file cannot be opened or one of its reads fails.
template <typename Read>
bool ReadToolFile(const std::string& file, std::string& reason, Read&& read) {
  ToolFile opened;
  if (!opened.Open(file, reason)) return false;
  try {
    TextReader reader(opened.fd());
    read(reader);
  } catch (const UnreadableFile& failure) {
    reason = failure.reason;
    return false;
  } catch (const FatalError& failure) {
    reason = "a read failed: the runner would stop with " + FatalErrorText(failure.number);
    return false;
  }
  return true;
}

}  // namespace velk::tools
