// The reads of a walk over a file, each named by what the runner takes it for, with the
// problems of number lines found on the way: a line that holds no number, or more than
// the number (the rest is read by the next read, which shifts every later line).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "tools/check.h"
#include "tools/report_order.h"
#include "tools/text_reader.h"

namespace velk::tools {

// The runner's message for a fatal error number, in UTF-8, as the diagnostics quote it:
// "... the run stops with <message>".
std::string FatalErrorText(int number);

class FieldReads {
 public:
  // `tool` names the tool in messages about what it does not look at ("--check").
  FieldReads(TextReader& reader, ReportOrder& order, std::string tool)
      : reader_(reader), order_(order), tool_(std::move(tool)) {}

 protected:
  void Report(int64_t line, Severity severity, std::string message);

  // Reads a line or a number field; `role` names it in messages ("the victory text").
  // Null when the file has ended. A line is kept up to TextReader::kKeptBytes, in the
  // reader's line buffer, until the next read.
  const std::string* Text(std::string_view role) {
    return TextNamed([role] { return role; });
  }
  // The same, with the role made by `role()` only when something is said of the read.
  template <typename Role>
  const std::string* TextNamed(const Role& role) {
    const std::string* line = reader_.ReadLine();
    if (rest_ || (line && !warnedLineFeeds_ && reader_.LastLineHoldsLineFeed())) {
      SettleText(role(), line);
    }
    return line;
  }
  // Reads a number field, null when the file has ended; the field stands until the next
  // read of one (TextReader::ReadNumber). `instead(field)`, for a field without a number,
  // may say what it is instead of the common "holds no number" (empty: nothing to say).
  template <typename Instead>
  const NumberField* Number(std::string_view role, const Instead& instead) {
    const NumberField* field = StartNumber(role);
    if (field == nullptr) return nullptr;
    SayOfNumber(role, *field,
                field->numberLength == 0 && !field->tooLarge ? instead(*field) : std::string());
    return field;
  }
  const NumberField* Number(std::string_view role) {
    return Number(role, [](const NumberField&) { return std::string(); });
  }

  // TextReader::PassPlainLines, unless the rest of a number line waits to be read as the
  // next line.
  void PassPlainLines(size_t shortest, const bool* passable) {
    if (!rest_) reader_.PassPlainLines(shortest, passable);
  }

  // The line where the last read began.
  int64_t LastReadLine() const { return reader_.LastReadLine(); }

  // When the last number field left the rest of its line for the next read: words that
  // follow the warning's "is read as <the next read>", for a layout that knows the shift
  // it causes. Gives false when there is no such rest.
  bool DescribeShift(const std::string& afterword);
  int64_t RestLine() const { return rest_ ? rest_->line : 0; }

  // The tool's option, for what is said of a line or field longer than a read keeps ("the
  // line is 70000 bytes long, and --check looks at only its first 65536 bytes").
  const std::string& tool() const { return tool_; }

  TextReader& reader_;
  ReportOrder& order_;
  // The line of the command whose operands are being read, for the reports of them (0
  // between commands).
  int64_t readingCommand_ = 0;

 private:
  struct Rest {
    int64_t line;
    std::string role;
    std::string text;
    std::string afterword;
  };
  void SettleRest(std::string_view nextRole, bool read);
  // The read of a number field and what is said of its length; then what is said of its
  // number, `instead` the words for one without a number.
  const NumberField* StartNumber(std::string_view role);
  void SayOfNumber(std::string_view role, const NumberField& field, std::string instead);
  // What Text says of the line just read (null: none was) besides giving it.
  void SettleText(std::string_view role, const std::string* line);

  std::string tool_;
  std::optional<Rest> rest_;
  bool warnedLineFeeds_ = false;
};

}  // namespace velk::tools
