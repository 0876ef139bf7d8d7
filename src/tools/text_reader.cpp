#include "tools/text_reader.h"

#include <algorithm>

#include "console/number_form.h"

namespace velk::tools {

TextReader::TextReader(std::string bytes) : bytes_(std::move(bytes)) {
  end_ = std::min(bytes_.find('\x1A'), bytes_.size());
  lineStarts_.push_back(0);
  for (size_t i = 0; i < bytes_.size(); ++i) {
    if (bytes_[i] == '\n' ||
        (bytes_[i] == '\r' && (i + 1 == bytes_.size() || bytes_[i + 1] != '\n'))) {
      lineStarts_.push_back(i + 1);
    }
  }
  reader_.ReadFrom(bytes_);
}

std::optional<std::string> TextReader::ReadLine() {
  std::string line;
  if (!reader_.ReadLine(line)) return std::nullopt;
  return line;
}

std::optional<NumberField> TextReader::ReadNumberField() {
  NumberField field;
  bool endedLine;
  if (!reader_.ReadField(field.text, endedLine)) return std::nullopt;
  field.start = lastStart();
  field.restOnLine = !endedLine && !reader_.AtEnd();
  if (std::optional<float> value = ReadNumberPrefix(field.text, &field.numberLength)) {
    field.value = *value;
  } else {
    field.tooLarge = true;
    field.numberLength = field.text.size();
  }
  return field;
}

int TextReader::LineOf(size_t offset) const {
  return static_cast<int>(std::upper_bound(lineStarts_.begin(), lineStarts_.end(), offset) -
                          lineStarts_.begin());
}

int TextReader::LastLine() const { return end_ == 0 ? 1 : LineOf(end_ - 1); }

std::string TextReader::RestOfLine() const {
  const size_t from = position();
  size_t stop = std::min(bytes_.find('\r', from), end_);
  return bytes_.substr(from, stop - from);
}

}  // namespace velk::tools
