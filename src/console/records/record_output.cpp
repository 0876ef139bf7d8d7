/*
 * Wraps a stdio file so that callers can write without checking each call: the first error is kept
 * in errorNumber_, later writes are skipped, and Flush or Close reports it.
 */
#include "console/records/record_output.h"

#include <cerrno>

#include "console/records/frames.h"

namespace velk {

bool RecordOutput::Open(const std::string& path) {
  *this = RecordOutput(what_);
  std::FILE* file = std::fopen(path.c_str(), "wb");
  if (file == nullptr) {
    SayCannotWrite(what_, path, errno);
    return false;
  }
  file_ = file;
  path_ = path;
  return true;
}

void RecordOutput::Write(const std::string& text) {
  if (file_ == nullptr || errorNumber_ != 0) return;
  errno = 0;
  if (std::fwrite(text.data(), 1, text.size(), file_) != text.size()) {
    errorNumber_ = errno != 0 ? errno : EIO;
  }
}

bool RecordOutput::Flush() {
  if (file_ == nullptr) return true;
  errno = 0;
  if (errorNumber_ == 0 && std::fflush(file_) != 0) errorNumber_ = errno != 0 ? errno : EIO;
  if (errorNumber_ == 0) return true;
  // Said before the reset below, which empties path_ and errorNumber_.
  SayCannotWrite(what_, path_, errorNumber_);
  std::fclose(file_);
  *this = RecordOutput(what_);
  return false;
}

bool RecordOutput::Close() {
  if (file_ == nullptr) return true;
  // A failed Flush has already reported the error and closed the file, so nothing is left to close
  // here.
  if (!Flush()) return false;
  errno = 0;
  const bool closed = std::fclose(file_) == 0;
  const int errorNumber = errno != 0 ? errno : EIO;
  if (!closed) SayCannotWrite(what_, path_, errorNumber);
  *this = RecordOutput(what_);
  return closed;
}

}  // namespace velk
