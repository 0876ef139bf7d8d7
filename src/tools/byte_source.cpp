#include "tools/byte_source.h"

#include <sys/stat.h>
#include <unistd.h>

#ifndef _WIN32
#include <sys/mman.h>
#endif

#include <cerrno>
#include <cstring>
#include <vector>

#include "console/services/host_files.h"

namespace velk::tools {
namespace {

// A piece small enough to be looked at while the processor's cache still holds it from
// the copy or the last look.
constexpr size_t kPiece = size_t{256} << 10;

}  // namespace

// A regular file is mapped: the walk and the passes beside it then read the bytes where
// the system holds them, with no copy, however often they look at them.
ByteSource::ByteSource(int fd) : fd_(fd) {
#ifndef _WIN32
  struct stat info;
  if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode) || info.st_size <= 0) return;
  const auto size = static_cast<size_t>(info.st_size);
  void* mapped = mmap(nullptr, size, PROT_READ, MAP_PRIVATE, fd, 0);
  if (mapped == MAP_FAILED) return;  // read a piece at a time instead
  madvise(mapped, size, MADV_SEQUENTIAL);
  mapped_ = mapped;
  view_ = std::string_view(static_cast<const char*>(mapped), size);
#endif
}

ByteSource::~ByteSource() {
#ifndef _WIN32
  if (mapped_ != nullptr) munmap(mapped_, view_.size());
#endif
}

void ByteSource::Scan(uint64_t from,
                      const std::function<bool(std::string_view piece)>& visit) const {
  if (InMemory()) {
    // In pieces as well, so that a caller that looks at each piece more than once finds it
    // in the processor's cache.
    for (uint64_t offset = from; offset < view_.size(); offset += kPiece) {
      if (!visit(view_.substr(offset, kPiece))) return;
    }
    return;
  }
  std::vector<char> piece(kPiece);
  for (uint64_t offset = from;;) {
    ssize_t got;
    do {
      got = ReadAt(fd_, piece.data(), piece.size(), offset);
    } while (got < 0 && errno == EINTR);
    if (got < 0) throw UnreadableFile{std::strerror(errno)};
    if (got == 0) return;
    if (!visit(std::string_view(piece.data(), static_cast<size_t>(got)))) return;
    offset += static_cast<uint64_t>(got);
  }
}

}  // namespace velk::tools
