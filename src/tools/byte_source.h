// The bytes of a file the tools read, at any offset and in pieces: an open descriptor,
// mapped into memory where the host can map it and read without moving its offset where
// it cannot, or bytes held in memory.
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
  explicit ByteSource(int fd);
  explicit ByteSource(std::string bytes) : bytes_(std::move(bytes)), view_(bytes_) {}
  ByteSource(const ByteSource&) = delete;
  ByteSource& operator=(const ByteSource&) = delete;
  ~ByteSource();

  // The bytes are all in memory (held, or the file mapped): view() gives them.
  bool InMemory() const { return fd_ < 0 || mapped_ != nullptr; }
  int fd() const { return fd_; }
  std::string_view view() const { return view_; }

  // Hands the bytes from `from` to the end to `visit` in pieces, in order, until it gives
  // false. A descriptor is read a piece of 256 KB at a time; a failed read throws
  // UnreadableFile.
  void Scan(uint64_t from, const std::function<bool(std::string_view piece)>& visit) const;

 private:
  int fd_ = -1;
  std::string bytes_;
  void* mapped_ = nullptr;  // the file's mapping, when it is mapped
  std::string_view view_;   // the bytes in memory
};

}  // namespace velk::tools
