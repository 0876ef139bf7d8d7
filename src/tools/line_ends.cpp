#include "tools/line_ends.h"

namespace velk::tools {
namespace {

// Classifies line ends byte by byte across the pieces: the CRs met and not told
// yet wait for the byte after them (two of them and an LF are one CR CR LF).
class LineEndCount {
 public:
  void Pass(std::string_view piece) {
    for (char c : piece) {
      if (c == '\r') {
        if (++crs_ == 3) {
          Count(LineEnd::kCr, 1);
          crs_ = 2;
        }
      } else if (c == '\n') {
        if (crs_ == 0) Count(LineEnd::kLineFeed, 1);
        if (crs_ == 1) Count(LineEnd::kCrLf, 1);
        if (crs_ == 2) Count(LineEnd::kCrCrLf, 2);  // an editor sees an empty line in it
        crs_ = 0;
      } else {
        Settle();
      }
    }
  }
  // The CRs left waiting end their lines alone.
  LineEnds Finish() {
    Settle();
    return ends_;
  }

 private:
  void Settle() {
    for (; crs_ > 0; --crs_) Count(LineEnd::kCr, 1);
  }
  void Count(LineEnd end, int64_t lines) {
    LineEnds::Kind &kind = ends_.kinds[static_cast<size_t>(end)];
    ++kind.count;
    if (kind.firstLines.size() < LineEnds::kKeptLines) kind.firstLines.push_back(line_);
    if (end == LineEnd::kLineFeed && last_ != LineEnd::kLineFeed) ++ends_.lineFeedRuns;
    last_ = end;
    line_ += lines;
  }

  LineEnds ends_;
  int crs_ = 0;
  int64_t line_ = 1;
  LineEnd last_ = LineEnd::kCrLf;
};

}  // namespace

LineEnds CountLineEnds(const ByteSource &source, uint64_t readEnd) {
  LineEndCount count;
  uint64_t offset = 0;
  source.Scan(0, [&](std::string_view piece) {
    if (offset + piece.size() > readEnd) piece = piece.substr(0, readEnd - offset);
    count.Pass(piece);
    offset += piece.size();
    return offset < readEnd;
  });
  return count.Finish();
}

}  // namespace velk::tools
