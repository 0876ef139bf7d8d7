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
}

std::optional<std::string> TextReader::ReadLine() {
  while (Peek() == 0) ++position_;
  if (Peek() < 0) return std::nullopt;
  lastStart_ = position_;
  std::string line;
  for (int byte; (byte = Peek()) >= 0;) {
    ++position_;
    if (byte == 0) continue;
    if (byte == '\r') {
      if (!line.empty() && line.back() == '\n') {
        line.push_back('\r');  // a CR directly after an LF of the line is text
        continue;
      }
      while (Peek() == 0) ++position_;
      if (Peek() == '\n') ++position_;
      return line;
    }
    line.push_back(static_cast<char>(byte));
  }
  return line;
}

std::optional<NumberField> TextReader::ReadNumberField() {
  while (Peek() == ' ') ++position_;
  if (Peek() < 0) return std::nullopt;
  NumberField field;
  field.start = lastStart_ = position_;
  int next;
  while ((next = Peek()) >= 0 && next != ' ' && next != ',' && next != '\r') {
    field.text.push_back(static_cast<char>(next));
    ++position_;
  }
  if (next == ' ') {
    while (Peek() == ' ') ++position_;
    next = Peek();
  }
  if (next == ',') {
    ++position_;
  } else if (next == '\r') {
    ++position_;
    if (Peek() == '\n') ++position_;
  }
  const char last = bytes_[position_ - 1];
  field.restOnLine = Peek() >= 0 && last != '\r' && last != '\n';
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
  size_t stop = std::min(bytes_.find('\r', position_), end_);
  return bytes_.substr(position_, stop - position_);
}

}  // namespace velk::tools
