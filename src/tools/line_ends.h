// How the lines of a file end, counted the way a text editor counts lines: the
// runner ends a line at a CR (an LF directly after it belongs to it), so any
// other line end makes it read other lines than the author sees. One pass over
// the bytes the runner can read.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "tools/byte_source.h"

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

// The line ends of the bytes before `readEnd` (where a byte 0x1A ends the file
// for the runner, or its end).
LineEnds CountLineEnds(const ByteSource &source, uint64_t readEnd);

}  // namespace velk::tools
