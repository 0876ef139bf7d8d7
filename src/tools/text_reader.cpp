/*
 * Walks a file's lines and number fields through a LineReader and keeps the line number where each
 * read began. Both constructors hand the source to that reader, as bytes in memory or as a
 * descriptor, and then turn on its line count, from which LastReadLine, LineOf and LastLine take
 * their numbers. LineOf and LastLine go on counting in a copy of that count, so the reader's own
 * stays as it was.
 */
#include "tools/text_reader.h"

#include <algorithm>

#include "console/machine/number_form.h"
#include "tools/tool_text.h"

namespace velk::tools {

TextReader::TextReader(std::string bytes, size_t kept) : source_(std::move(bytes)), kept_(kept) {
  reader_.ReadFrom(source_.view());
  reader_.CountLines();
}

TextReader::TextReader(int fd, size_t kept) : source_(fd), kept_(kept) {
  if (source_.InMemory()) {
    reader_.ReadFrom(source_.view());
  } else {
    reader_.ReadFrom(fd);
  }
  reader_.CountLines();
}

void TextReader::LookAtReads(ReadLook* look) {
  if (!source_.InMemory()) {
    reader_.LookAtReads(look);
    return;
  }
  source_.Scan(0, [&](std::string_view piece) {
    look->see(*look, piece.data(), piece.size());
    return true;
  });
  // The scan has shown the look the whole file by now, so what it found about lone line feeds
  // holds for every later read.
  if (!look->loneLineFeeds) reader_.NoLoneLineFeeds();
}

const NumberField* TextReader::ReadNumber() {
  NumberField& field = field_;
  bool endedLine;
  if (!reader_.ReadFieldKeeping(field.text, kept_, field.length, endedLine)) return nullptr;
  field.line = lastReadLine_ = static_cast<int64_t>(reader_.LastStartLine());
  field.restOnLine = !endedLine && !reader_.AtEnd();
  field.tooLarge = false;
  if (std::optional<float> value = ReadNumberPrefix(field.text, &field.numberLength)) {
    field.value = *value;
  } else {
    field.value = 0;
    field.tooLarge = true;
    field.numberLength = field.text.size();
  }
  return &field;
}

std::string TextReader::RestOfLine() {
  std::string rest;
  reader_.PeekLine(rest, kQuotedBytes);
  return rest;
}

int64_t TextReader::LineOf(uint64_t offset) const {
  EditorLines lines;
  if (offset >= reader_.CountedLines().Passed()) lines = reader_.CountedLines();
  int next = -1;  // the byte at the offset, if there is one
  source_.Scan(lines.Passed(), [&](std::string_view piece) {
    const uint64_t left = offset - lines.Passed();
    if (left < piece.size()) {
      // Only the bytes before the offset are passed; the one at the offset goes to LineOfNext, and
      // false ends the scan.
      lines.Pass(piece.data(), static_cast<size_t>(left));
      next = static_cast<unsigned char>(piece[left]);
      return false;
    }
    lines.Pass(piece.data(), piece.size());
    return true;
  });
  return static_cast<int64_t>(lines.LineOfNext(next));
}

int64_t TextReader::LastLine() const {
  // The reads never go past a byte 0x1A: the count stands before the first one.
  EditorLines lines = reader_.CountedLines();
  source_.Scan(lines.Passed(), [&](std::string_view piece) {
    const size_t mark = piece.find('\x1A');
    // Without a mark, find gives npos and min takes the whole piece; in "ab\x1Acd" the mark is 2
    // and only "ab" is counted.
    lines.Pass(piece.data(), std::min(mark, piece.size()));
    return mark == std::string_view::npos;
  });
  return static_cast<int64_t>(lines.LineOfLast());
}

}  // namespace velk::tools
