// How the lines of a file end, counted the way a text editor counts lines: the
// runner ends a line at a CR (an LF directly after it belongs to it), so any
// other line end makes it read other lines than the author sees. Counted as the
// walk reads the file (tools/file_facts.h), a piece at a time.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>
#include <vector>

namespace velk::tools {

enum class LineEnd : uint8_t {
  kCrLf,      // what the runner expects
  kLineFeed,  // an LF alone: the runner reads on into the next line
  kCrCrLf,    // a CR, then CR LF: the runner reads an empty line after the text
  kCr,        // a CR alone: the runner ends the line there as at CR LF
};
inline constexpr size_t kLineEndKinds = 4;

struct LineEnds {
  // The first lines that end so are kept; the count is of all of them.
  static constexpr size_t kKeptLines = 5;
  struct Kind {
    uint64_t count = 0;
    std::vector<int64_t> firstLines;  // at most kKeptLines
  };
  std::array<Kind, kLineEndKinds> kinds{};
  // Runs of lines ended by an LF alone, each between other line ends: the
  // runner reads each run as one line.
  uint64_t lineFeedRuns = 0;

  const Kind &of(LineEnd end) const { return kinds[static_cast<size_t>(end)]; }
};

// Classifies line ends across the pieces of the bytes passed in order: the CRs
// met and not told yet wait for the byte after them (two of them and an LF are
// one CR CR LF).
class LineEndCount {
 public:
  // With the widest way of the block count the processor has; a test holds each of the
  // WayCount() ways, the portable one first, against the count byte by byte.
  LineEndCount() : LineEndCount(static_cast<size_t>(-1)) {}
  explicit LineEndCount(size_t way);
  static size_t WayCount();

  void Pass(std::string_view piece);
  // The file's one pass in a single look at each byte: the 64-byte blocks at the start of
  // the piece that hold no byte 0x1A, no byte beyond ASCII unless `beyondAscii` allows
  // them, and no line end but CR LF are counted at once. Gives how many bytes it counted
  // (0 where the count waits on a CR, or names the first lines, and is passed byte by
  // byte); the caller passes the rest.
  size_t PassPlainBlocks(std::string_view piece, bool beyondAscii);
  // The line of a byte after those passed that is no line end (the CRs waiting end their
  // lines alone before it).
  int64_t NextByteLine() const { return line_ + crs_; }
  // The line ends told so far: the CRs waiting for the byte after them aside.
  const LineEnds &SoFar() const { return ends_; }
  // The CRs left waiting end their lines alone.
  LineEnds Finish() {
    Settle();
    return ends_;
  }

 private:
  void Settle() {
    for (; crs_ > 0; --crs_) Count(LineEnd::kCr, 1);
  }
  void Count(LineEnd end, int64_t lines);
  void PassBytes(const char *at, const char *end);
  const char *PassCrLfBlocks(const char *at, const char *end);
  using Kind = LineEnds::Kind;

  using PlainBlocks = const char *(*)(const char *, const char *, bool, uint64_t &, bool &);
  PlainBlocks way_ = nullptr;
  LineEnds ends_;
  int crs_ = 0;
  int64_t line_ = 1;
  LineEnd last_ = LineEnd::kCrLf;
};

}  // namespace velk::tools
