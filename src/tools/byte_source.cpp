#include "tools/byte_source.h"

#include <unistd.h>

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
