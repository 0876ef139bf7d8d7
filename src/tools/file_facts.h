// What --check tells of a whole file besides what the walk's reads meet: whether it looks
// like UTF-8, what lies after the last byte that is not blank, and after a byte 0x1A. One
// pass over the file in pieces, before the walk, which counts the line ends on the way.
#pragma once

#include <cstdint>
#include <optional>

#include "tools/byte_source.h"
#include "tools/line_ends.h"

namespace velk::tools {

struct FileFacts {
  uint64_t readEnd = 0;        // the first byte 0x1A, or the end: where every read stops
  bool markEnds = false;       // a byte 0x1A ends the file before its real end
  bool textAfterMark = false;  // a byte other than blanks and line ends follows the 0x1A
  uint64_t blankFrom = 0;      // from here to readEnd only blanks and line ends
  // The file reads as UTF-8 text with characters beyond ASCII, which a Shift_JIS file
  // practically never does: where its first such character starts.
  std::optional<uint64_t> utf8Start;
};

// With `ends`, the line ends of the bytes before readEnd are counted into it as well.
FileFacts ScanFile(const ByteSource& source, LineEndCount* ends = nullptr);

}  // namespace velk::tools
