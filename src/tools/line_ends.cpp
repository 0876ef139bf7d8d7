#include "tools/line_ends.h"

#include <cstdint>
#include <cstring>

namespace velk::tools {
namespace {

// Where the next CR or LF stands at or after `from`, or `end`: eight bytes at a time, as
// most of a line is text between them.
const char *NextLineEndByte(const char *from, const char *end) {
  constexpr uint64_t kOnes = 0x0101010101010101u, kHigh = 0x8080808080808080u;
  // The high bit of the first zero byte of `t` is set (and perhaps of bytes after it).
  const auto zeroes = [&](uint64_t t) { return (t - kOnes) & ~t & kHigh; };
  for (; end - from >= 8; from += 8) {
    uint64_t eight;
    std::memcpy(&eight, from, sizeof eight);
    if (zeroes(eight ^ ('\r' * kOnes)) != 0 || zeroes(eight ^ ('\n' * kOnes)) != 0) break;
  }
  while (from < end && *from != '\r' && *from != '\n') ++from;
  return from;
}

}  // namespace

void LineEndCount::Pass(std::string_view piece) {
  const char *at = piece.data();
  const char *const end = at + piece.size();
  while (at < end) {
    const char *next = NextLineEndByte(at, end);
    if (next != at) {
      Settle();  // only the first byte between line ends matters
      at = next;
      if (at == end) break;
    }
    if (*at++ == '\r') {
      if (++crs_ == 3) {
        Count(LineEnd::kCr, 1);
        crs_ = 2;
      }
    } else {
      if (crs_ == 0) Count(LineEnd::kLineFeed, 1);
      if (crs_ == 1) Count(LineEnd::kCrLf, 1);
      if (crs_ == 2) Count(LineEnd::kCrCrLf, 2);  // an editor sees an empty line in it
      crs_ = 0;
    }
  }
}

void LineEndCount::Count(LineEnd end, int64_t lines) {
  LineEnds::Kind &kind = ends_.kinds[static_cast<size_t>(end)];
  ++kind.count;
  if (kind.firstLines.size() < LineEnds::kKeptLines) kind.firstLines.push_back(line_);
  if (end == LineEnd::kLineFeed && last_ != LineEnd::kLineFeed) ++ends_.lineFeedRuns;
  last_ = end;
  line_ += lines;
}

}  // namespace velk::tools
