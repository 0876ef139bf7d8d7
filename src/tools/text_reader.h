// A reader of a text file that cuts lines and number fields with the runner's own reading
// rules (console/machine/line_reader.h), without opening anything through the console: the tools
// walk a file the way a run would read it, tell on which line each read starts, and report
// what the runner would stop at instead of stopping. It reads a descriptor a window at a
// time, or bytes held in memory, and holds no line whatever its length.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include "console/machine/line_reader.h"
#include "tools/byte_source.h"

namespace velk::tools {

// One number field as the runner reads it.
struct NumberField {
  int64_t line = 0;         // the line of its first byte (after the blanks before it)
  std::string text;         // the field up to the blank, comma or CR that ends it: at
                            // most its first TextReader::kKeptBytes bytes
  uint64_t length = 0;      // the whole field's length
  size_t numberLength = 0;  // how many bytes of the field the number takes (0: no number)
  float value = 0;          // what the runner gets (0 when there is no number)
  bool tooLarge = false;    // beyond single precision: the run stops with ERR=6
  bool restOnLine = false;  // the next read starts on the same line, after this field
};

class TextReader {
 public:
  // The most of a line or number field a read keeps. Every message quotes at most 60
  // characters of a text, a shell command is at most 124 bytes long, a keyword 12 and a
  // portrait row gives 16 cells, so a line longer than this is one no quest means; it is
  // also small beside the 1 MB read window, so that the few lines a walk holds at once
  // add little to it.
  static constexpr size_t kKeptBytes = 64 * 1024;

  // The bytes of the whole file.
  explicit TextReader(std::string bytes, size_t kept = kKeptBytes);
  // An open descriptor at the start of its file; it stays the caller's.
  explicit TextReader(int fd, size_t kept = kKeptBytes);
  // The reader reads the bytes where they are: it stays where it is made.
  TextReader(const TextReader&) = delete;
  TextReader& operator=(const TextReader&) = delete;

  // The next line, its first `kept` bytes, or null when no byte is left (the run stops
  // with ERR=62). NUL bytes are dropped; a CR ends the line unless the byte before it in
  // the line is an LF. The line is held in the reader's one line buffer, whose room every
  // read uses again: it stands until the next read.
  const std::string* ReadLine() {
    if (!reader_.ReadLineKeeping(line_, kept_, lastLine_)) return nullptr;
    lastReadLine_ = static_cast<int64_t>(reader_.LastStartLine());
    return &line_;
  }
  // The whole length of the last line read, and whether it holds an LF.
  uint64_t LastLineLength() const { return lastLine_.length; }
  bool LastLineCut() const { return lastLine_.length > kept_; }
  bool LastLineHoldsLineFeed() const { return lastLine_.lineFeeds; }

  // The next number field, or null when no byte is left after the blanks. The field is
  // held in the reader's one field record, whose room every read of a field uses again: it
  // stands until the next one.
  const NumberField* ReadNumber();
  // The same, the field given as a copy.
  std::optional<NumberField> ReadNumberField() {
    if (const NumberField* field = ReadNumber()) return *field;
    return std::nullopt;
  }

  // The line, counted as a text editor counts them, where the last read began.
  int64_t LastReadLine() const { return lastReadLine_; }
  // The line of the last byte read, and of the byte at the position.
  int64_t LastByteLine() { return static_cast<int64_t>(reader_.LastByteLine()); }
  int64_t PositionLine() { return static_cast<int64_t>(reader_.PositionLine()); }
  // Where the next read starts, in bytes from the start of the file.
  uint64_t position() const { return reader_.Offset(); }

  // The bytes from the position up to the next CR or the end, as far as a quote shows
  // them, left for the next read.
  std::string RestOfLine();

  // The line of any byte of the file, counted on over the bytes after those read so far
  // (or from the start, for a byte before them).
  int64_t LineOf(uint64_t offset) const;
  // The number of the last line that holds a byte the runner can read (1 for no byte).
  int64_t LastLine() const;

  // Passes over the lines ahead that are empty, or at least `shortest` bytes long and kept
  // whole with a first byte for which `passable` (256 entries) holds, as far as the reader
  // can tell them at once (see LineReader::PassPlainLines): lines a walk has nothing to say
  // of. The line of the last read stays as it was.
  void PassPlainLines(size_t shortest, const bool* passable) {
    reader_.PassPlainLines(shortest, kept_, passable);
  }

  // Every LF of the file stands directly after a CR: the reads need not look for an LF in
  // a line.
  void NoLoneLineFeeds() { reader_.NoLoneLineFeeds(); }

  // Shows the file's bytes to `look` (see ReadLook), which stays the caller's, as they are
  // read; bytes held in memory are all shown at once. Given before the first read.
  void LookAtReads(ReadLook* look);

  const ByteSource& source() const { return source_; }
  // The most of a line or field a read keeps.
  size_t kept() const { return kept_; }

 private:
  ByteSource source_;
  size_t kept_;
  LineReader reader_;
  LineReader::LineExtent lastLine_;
  std::string line_;    // the last line read
  NumberField field_;  // the last number field read
  int64_t lastReadLine_ = 1;
};

}  // namespace velk::tools
