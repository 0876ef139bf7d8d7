// A reader over the bytes of a text file that cuts lines and number fields with the
// runner's own reading rules (console/line_reader.h), without opening anything through the
// console: the tools walk a file the way a run would read it, tell where each read starts,
// and report what the runner would stop at instead of stopping.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "console/line_reader.h"

namespace velk::tools {

// One number field as the runner reads it.
struct NumberField {
  size_t start = 0;         // the field's first byte (after the blanks before it)
  std::string text;         // the field: up to the blank, comma or CR that ends it
  size_t numberLength = 0;  // how many bytes of the field the number takes (0: no number)
  float value = 0;          // what the runner gets (0 when there is no number)
  bool tooLarge = false;    // beyond single precision: the run stops with ERR=6
  bool restOnLine = false;  // the next read starts on the same line, after this field
};

class TextReader {
 public:
  // The bytes of the whole file; a byte 0x1A ends it for every read.
  explicit TextReader(std::string bytes);
  // The reader reads the bytes where they are: it stays where it is made.
  TextReader(const TextReader&) = delete;
  TextReader& operator=(const TextReader&) = delete;

  // The next line, or nothing when no byte is left (the run stops with ERR=62). NUL bytes
  // are dropped; a CR ends the line unless the byte before it in the line is an LF.
  std::optional<std::string> ReadLine();

  // The next number field, or nothing when no byte is left after the blanks.
  std::optional<NumberField> ReadNumberField();

  // Where the last read began: the first byte of its line or field.
  size_t lastStart() const { return static_cast<size_t>(reader_.LastStart()); }
  size_t position() const { return static_cast<size_t>(reader_.Offset()); }
  // Where the file ends for reading: at its first byte 0x1A, or its real end.
  size_t end() const { return end_; }
  const std::string& bytes() const { return bytes_; }

  // The line number (from 1) of a byte, counting line ends as a text editor does: CR LF,
  // a lone LF and a lone CR each end one line.
  int LineOf(size_t offset) const;
  // The number of the last line that holds a byte the runner can read (1 for no byte).
  int LastLine() const;
  // The bytes from the position up to the next CR or the end, for quoting what is left.
  std::string RestOfLine() const;

 private:
  std::string bytes_;
  size_t end_ = 0;
  LineReader reader_;
  std::vector<size_t> lineStarts_;
};

}  // namespace velk::tools
