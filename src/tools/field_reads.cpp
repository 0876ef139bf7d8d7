#include "tools/field_reads.h"

#include "console/services/encoding.h"
#include "console/machine/fatal_error_stop.h"
#include "tools/tool_text.h"

namespace velk::tools {

std::string FatalErrorText(int number) { return Utf8FromCp932(FatalErrorMessage(number)); }

void FieldReads::Report(int64_t line, Severity severity, std::string message) {
  order_.Add(Diagnostic{line, severity, std::move(message), readingCommand_});
}

std::string FieldReads::OverLong(uint64_t length) const {
  return "is " + std::to_string(length) + " bytes long, and " + tool_ +
         " looks at only its first " + std::to_string(reader_.kept());
}

bool FieldReads::DescribeShift(const std::string& afterword) {
  if (!rest_) return false;
  rest_->afterword = afterword;
  return true;
}

void FieldReads::SettleRest(std::string_view nextRole, bool read) {
  if (!rest_) return;
  std::string message = "the line for " + rest_->role +
                        " holds more than the number: the rest of the line, " + Quote(rest_->text) +
                        ", ";
  if (!read) {
    message += "is left unread when the file ends";
  } else if (!rest_->afterword.empty()) {
    message += "is read as " + std::string(nextRole) + rest_->afterword;
  } else {
    message += "is read as " + std::string(nextRole) +
               ", and every later line comes one read later than it stands";
  }
  Report(rest_->line, Severity::kWarning, message);
  rest_.reset();
}

void FieldReads::SettleText(std::string_view role, const std::string* line) {
  SettleRest(role, line != nullptr);
  if (line && !warnedLineFeeds_ && reader_.LastLineHoldsLineFeed()) {
    warnedLineFeeds_ = true;
    const int64_t first = reader_.LastReadLine();
    const int64_t last = reader_.LastByteLine();
    Report(first, Severity::kWarning,
           "lines " + std::to_string(first) + " to " + std::to_string(last) +
               " end with a line feed alone: the runner ends a line only at a carriage return, "
               "so it reads them as one line (" +
               std::string(role) + "); end every line with CR LF");
  }
}

std::optional<NumberField> FieldReads::Number(
    std::string_view role, const std::function<std::string(const NumberField&)>& instead) {
  std::optional<NumberField> field = reader_.ReadNumberField();
  SettleRest(role, field.has_value());
  if (!field) return field;
  const int64_t at = field->line;
  // A field longer than the read keeps is told of where what is said of it could take more
  // of it: its number, or the quote of what follows the number.
  if (field->length > field->text.size() &&
      field->numberLength + kQuotedBytes > field->text.size()) {
    Report(at, Severity::kNote,
           "the field for " + std::string(role) + " " + OverLong(field->length) +
               " bytes: its number and what follows it are read from those alone");
  }
  if (field->tooLarge) {
    Report(at, Severity::kError,
           "the number " + Quote(field->text) + " for " + std::string(role) +
               " is too large for a game number: the run stops with " +
               FatalErrorText(6));
  } else if (std::string said = field->numberLength == 0 && instead ? instead(*field) : "";
             !said.empty()) {
    Report(at, Severity::kWarning, std::move(said));
  } else if (field->numberLength == 0) {
    Report(at, Severity::kWarning,
           "the line for " + std::string(role) + ", " + Quote(field->text) +
               ", holds no number: it reads as 0");
  } else if (field->numberLength < field->text.size()) {
    Report(at, Severity::kWarning,
           "the line for " + std::string(role) + " holds more than the number: the runner reads " +
               NumberText(field->value) + " and passes over " +
               Quote(std::string_view(field->text).substr(field->numberLength)));
  }
  if (field->restOnLine) rest_ = Rest{at, std::string(role), reader_.RestOfLine(), ""};
  return field;
}

}  // namespace velk::tools
