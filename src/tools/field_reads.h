// The reads of a walk over a file, each named by what the runner takes it for, with the
// problems of number lines found on the way: a line that holds no number, or more than
// the number (the rest is read by the next read, which shifts every later line).
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "tools/check.h"
#include "tools/text_reader.h"

namespace velk::tools {

// The runner's message for a fatal error number, in UTF-8, as the diagnostics quote it:
// "... the run stops with <message>".
std::string FatalErrorText(int number);

class FieldReads {
 public:
  explicit FieldReads(std::string bytes) : reader_(std::move(bytes)) {}

 protected:
  void Report(int line, Severity severity, std::string message);

  // Reads a line or a number field; `role` names it in messages ("the victory text").
  // Nothing when the file has ended.
  std::optional<std::string> Text(const std::string& role);
  std::optional<NumberField> Number(const std::string& role);

  // The line where the last read began.
  int LastReadLine() const { return reader_.LineOf(reader_.lastStart()); }

  // When the last number field left the rest of its line for the next read: words that
  // follow the warning's "is read as <the next read>", for a layout that knows the shift
  // it causes. Gives false when there is no such rest.
  bool DescribeShift(const std::string& afterword);
  int RestLine() const { return rest_ ? rest_->line : 0; }

  // The problems found, in the order of their lines.
  std::vector<Diagnostic> TakeFound();

  TextReader reader_;

 private:
  struct Rest {
    int line;
    std::string role;
    std::string text;
    std::string afterword;
  };
  void SettleRest(const std::string& nextRole, bool read);

  std::vector<Diagnostic> found_;
  std::optional<Rest> rest_;
  bool warnedLineFeeds_ = false;
};

}  // namespace velk::tools
