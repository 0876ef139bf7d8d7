// What --check tells of a whole file besides what the walk's reads meet: whether it looks
// like UTF-8, what lies after the last byte that is not blank, and after a byte 0x1A. Made
// a piece at a time as the walk reads the file (FileLook), with the line ends counted on
// the way; ScanFile reads the file once for them alone.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "console/machine/line_reader.h"
#include "tools/byte_source.h"
#include "tools/line_ends.h"

namespace velk::tools {

struct FileFacts {
  uint64_t readEnd = 0;        // the first byte 0x1A, or the end: where every read stops
  bool markEnds = false;       // a byte 0x1A ends the file before its real end
  bool textAfterMark = false;  // a byte other than blanks and line ends follows the 0x1A
  uint64_t blankFrom = 0;      // from here to readEnd only blanks and line ends
  // The file reads as UTF-8 text with characters beyond ASCII, which a Shift_JIS file
  // practically never does: where its first such character starts, and its line.
  std::optional<uint64_t> utf8Start;
  int64_t utf8Line = 0;
};

// Whether the bytes read as UTF-8 with a character of three bytes or more, taken a piece at
// a time: a sequence may go on in the next piece.
class Utf8Look {
 public:
  void Pass(std::string_view piece, uint64_t offset);
  // The bytes are no UTF-8, whatever follows: a Shift_JIS file is told apart at its first
  // bytes beyond ASCII, and the rest need not be looked at.
  bool Decided() const { return !valid_; }
  // No sequence goes on: ASCII bytes next change nothing of what is found.
  bool BetweenCharacters() const { return continuations_ == 0; }
  // Where the first character beyond ASCII starts, while the bytes may still be UTF-8.
  std::optional<uint64_t> FirstSoFar() const { return valid_ ? first_ : std::nullopt; }
  std::optional<uint64_t> FirstCharacter() const {
    if (!valid_ || continuations_ > 0 || !wide_) return std::nullopt;
    return first_;
  }

 private:
  bool valid_ = true;
  bool wide_ = false;
  size_t continuations_ = 0;  // the bytes the sequence being read still needs
  std::optional<uint64_t> first_;
};

// The facts and the line ends of a file whose bytes are seen in order, in pieces of any
// size.
class FileLook {
 public:
  void See(std::string_view piece);
  // Nothing after the bytes seen can change what is found.
  bool Done() const { return done_; }
  // The bytes seen, from the start of the file.
  uint64_t Seen() const { return offset_; }

  // The line of the first character beyond ASCII while the bytes seen may be UTF-8 (0 when
  // there is none): a report for it is to come.
  int64_t Utf8LineSoFar() const { return look_.FirstSoFar() ? utf8Line_ : 0; }
  const LineEndCount& ends() const { return ends_; }

  // Once every byte is seen.
  FileFacts Facts() const;
  LineEnds LineEndsFound() const {
    LineEndCount ends = ends_;
    return ends.Finish();
  }

 private:
  FileFacts facts_;
  Utf8Look look_;
  LineEndCount ends_;
  int64_t utf8Line_ = 0;
  uint64_t offset_ = 0;
  bool done_ = false;
};

// A FileLook shown the reads of a LineReader as it makes them (see ReadLook), which tells
// the reader in turn whether an LF has stood alone among the bytes so far.
struct FileReadLook : ReadLook {
  FileReadLook() { see = See; }
  static void See(ReadLook& look, const char* bytes, size_t count) {
    FileReadLook& self = static_cast<FileReadLook&>(look);
    self.file.See(std::string_view(bytes, count));
    self.loneLineFeeds = self.file.ends().SoFar().of(LineEnd::kLineFeed).count > 0;
  }
  FileLook file;
};

// The facts of the whole file, read once for them; with `ends`, its line ends as well.
FileFacts ScanFile(const ByteSource& source, LineEndCount* ends = nullptr);

}  // namespace velk::tools
