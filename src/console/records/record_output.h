// The file a record of the run is written to (the transcript, the play record), which keeps
// the first write that failed: nothing more is written after it, and the next flush says it
// on stderr, once, and closes the file.
#pragma once

#include <cstdio>
#include <string>

namespace velk {

class RecordOutput {
 public:
  // `cannotWrite` is the message (N_) said when it cannot be written: "velk: cannot write
  // the transcript %s: %s\n" with the path and the reason.
  explicit RecordOutput(const char* cannotWrite) : what_(cannotWrite) {}

  // Makes PATH anew; false (said on stderr) when it cannot be made.
  bool Open(const std::string& path);

  bool IsOpen() const { return file_ != nullptr; }

  // Writes the text, unless a write has failed already.
  void Write(const std::string& text);

  // Flushes the file; false (said on stderr, the file closed) when anything written so far
  // did not reach it. True when no file is open.
  bool Flush();

  // Flushes and closes the file; false (said on stderr) when what was written did not
  // reach it. True when no file is open.
  bool Close();

 private:
  const char* what_;
  std::FILE* file_ = nullptr;
  std::string path_;
  int errorNumber_ = 0;  // the first write that failed, or 0
};

}  // namespace velk
