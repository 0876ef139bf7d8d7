#include "console/services/input_file.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "console/services/host_files.h"
#include "console/services/messages.h"

namespace velk {

const char* const kInputFileTooLarge = N_("larger than 64 MiB, the most velk reads of such a file");

namespace {

static_assert(kLargestInputFile == size_t{64} << 20, "kInputFileTooLarge names the size");

constexpr size_t kReadChunk = size_t{64} << 10;

// Opens a keys file or a record as OpenRegularFile does (without waiting): -1 with the
// reason when it is no regular file or too large.
int OpenInputFile(const std::string& path, std::string& reason) {
  struct stat info;
  const int fd = OpenRegularFile(path, info);
  if (fd == kNotRegularFile) {
    reason = _("not a regular file");
  } else if (fd < 0) {
    reason = std::strerror(errno);
  } else if (static_cast<unsigned long long>(info.st_size) > kLargestInputFile) {
    reason = Translated(kInputFileTooLarge);
    close(fd);
  } else {
    return fd;
  }
  return -1;
}

// Reads what comes next, at most `room` bytes; the count, or -1 (errno tells why).
ssize_t ReadSome(int fd, char* into, size_t room) {
  ssize_t got;
  do {
    got = read(fd, into, room);
  } while (got < 0 && errno == EINTR);
  return got;
}

}  // namespace

bool ReadInputFile(const std::string& path, std::string& contents, std::string& reason) {
  const int fd = OpenInputFile(path, reason);
  if (fd < 0) return false;
  contents.clear();
  for (;;) {
    // One byte more than the most it may hold tells a file that has grown since it was opened.
    const size_t held = contents.size();
    contents.resize(std::min(held + kReadChunk, kLargestInputFile + 1));
    const ssize_t got = ReadSome(fd, contents.data() + held, contents.size() - held);
    contents.resize(held + static_cast<size_t>(got < 0 ? 0 : got));
    if (got < 0) reason = std::strerror(errno);
    if (contents.size() > kLargestInputFile) reason = Translated(kInputFileTooLarge);
    if (got <= 0 || !reason.empty()) break;
  }
  close(fd);
  return reason.empty();
}

InputLines::~InputLines() {
  if (fd_ >= 0) close(fd_);
}

bool InputLines::Open(const std::string& path, std::string& reason) {
  fd_ = OpenInputFile(path, reason);
  return fd_ >= 0;
}

bool InputLines::Fill(std::string& reason) {
  if (ended_) return false;
  buffer_.resize(kReadChunk);
  at_ = 0;
  const ssize_t got = ReadSome(fd_, buffer_.data(), buffer_.size());
  buffer_.resize(got < 0 ? 0 : static_cast<size_t>(got));
  readSoFar_ += buffer_.size();
  if (got < 0) {
    reason = std::strerror(errno);
  } else if (readSoFar_ > kLargestInputFile) {
    reason = Translated(kInputFileTooLarge);  // it has grown since it was opened
  }
  ended_ = got <= 0 || !reason.empty();
  return !ended_;
}

bool InputLines::Next(std::string& line, size_t longest, bool& cut, std::string& reason) {
  line.clear();
  cut = false;
  bool found = false;  // a byte or a line end
  size_t length = 0;   // the whole line's
  // One byte more than kept tells a line cut short from one that ends in CR LF.
  const size_t kept = longest + 1;
  for (;;) {
    if (at_ == buffer_.size() && !Fill(reason)) {
      if (!reason.empty()) return false;
      break;
    }
    const char* start = buffer_.data() + at_;
    const size_t left = buffer_.size() - at_;
    const char* end = static_cast<const char*>(std::memchr(start, '\n', left));
    const size_t piece = end != nullptr ? static_cast<size_t>(end - start) : left;
    found = true;
    if (line.size() < kept) line.append(start, std::min(piece, kept - line.size()));
    length += piece;
    at_ += end != nullptr ? piece + 1 : piece;
    if (end != nullptr) break;
  }
  if (!found) return false;
  if (length == line.size() && !line.empty() && line.back() == '\r') {
    line.pop_back();
    --length;
  }
  cut = length > longest;
  if (cut) line.resize(longest);
  return true;
}

}  // namespace velk
