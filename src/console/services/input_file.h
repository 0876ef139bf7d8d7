// The files a run reads besides its quest and its character: a keys file and a play record.
// Only a regular file is read (a device such as /dev/zero never ends, a FIFO with no writer
// blocks, a folder reads as nothing), it is opened without waiting, and no more of it is
// read than kLargestInputFile.
#pragma once

#include <cstddef>
#include <string>

namespace velk {

// The most bytes a keys file or a record may hold.
constexpr size_t kLargestInputFile = size_t{64} << 20;

// The reason given for a file larger than that.
extern const char* const kInputFileTooLarge;

// The file's whole contents; false with the reason ("not a regular file", the host's own
// words, or kInputFileTooLarge).
bool ReadInputFile(const std::string& path, std::string& contents, std::string& reason);

// An input file read a line at a time, each line held only up to a length.
class InputLines {
 public:
  InputLines() = default;
  ~InputLines();
  InputLines(const InputLines&) = delete;
  InputLines& operator=(const InputLines&) = delete;

  // Opens the file; false with the reason as ReadInputFile gives it.
  bool Open(const std::string& path, std::string& reason);

  // The next line without its LF (nor a CR before it), of which at most `longest` bytes are
  // kept: `cut` tells whether more of it was passed over. False at the end of the file, or
  // when a read fails or the file has grown past kLargestInputFile (then `reason` is set).
  bool Next(std::string& line, size_t longest, bool& cut, std::string& reason);

 private:
  bool Fill(std::string& reason);

  int fd_ = -1;
  std::string buffer_;
  size_t at_ = 0;  // the first byte of buffer_ not yet given
  size_t readSoFar_ = 0;
  bool ended_ = false;
};

}  // namespace velk
