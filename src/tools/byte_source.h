// The bytes of a file the tools read, at any offset and in pieces: an open descriptor,
// read without moving its offset, or bytes held in memory. A file is read, not mapped: a
// mapped file that another program cuts short would end the run with SIGBUS, where a read
// says the file cannot be read.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

namespace velk::tools {

// A read of the file failed: why, in a few words.
struct UnreadableFile {
  std::string reason;
};

class ByteSource {
 public:
  // The descriptor stays the caller's.
  explicit ByteSource(int fd) : fd_(fd) {}
  explicit ByteSource(std::string bytes) : bytes_(std::move(bytes)), view_(bytes_) {}
  ByteSource(const ByteSource&) = delete;
  ByteSource& operator=(const ByteSource&) = delete;

  // The bytes are all in memory: view() gives them.
  bool InMemory() const { return fd_ < 0; }
  int fd() const { return fd_; }
  std::string_view view() const { return view_; }

  // Hands the bytes from `from` to the end to `visit` in pieces, in order, until it gives
  // false. A descriptor is read a piece of 256 KB at a time; a failed read throws
  // UnreadableFile.
  void Scan(uint64_t from, const std::function<bool(std::string_view piece)>& visit) const;

 private:
  int fd_ = -1;
  std::string bytes_;
  std::string_view view_;  // the bytes in memory
};

}  // namespace velk::tools
