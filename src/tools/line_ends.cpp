#include "tools/line_ends.h"

#include <cstring>

namespace velk::tools {
namespace {

// Where the next such byte stands at or after `from`, or `end`.
const char *NextOf(const char *from, const char *end, char byte) {
  const void *found = std::memchr(from, byte, static_cast<size_t>(end - from));
  return found != nullptr ? static_cast<const char *>(found) : end;
}

}  // namespace

void LineEndCount::Pass(std::string_view piece) {
  const char *at = piece.data();
  const char *const end = at + piece.size();
  // The next CR and LF, each searched for once over the piece: the bytes between line
  // ends are jumped over, as only the first of them matters (it settles the waiting CRs).
  const char *cr = NextOf(at, end, '\r');
  const char *lf = NextOf(at, end, '\n');
  while (at < end) {
    if (cr < at) cr = NextOf(at, end, '\r');
    if (lf < at) lf = NextOf(at, end, '\n');
    const char *next = cr < lf ? cr : lf;
    if (next != at) {
      Settle();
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
