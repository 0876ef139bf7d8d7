/*
 * Turns the reads of a TextReader into diagnostics, some of which need two reads before they can
 * be worded. When a number leaves something on its line, SayOfNumber stores it in rest_, and the
 * next read, of a line or of a number, settles it through SettleRest, since only then is it known
 * what that rest was taken for. Every diagnostic leaves through Report into order_.
 */
#include "tools/field_reads.h"

#include "console/services/encoding.h"
#include "console/services/messages.h"
#include "console/machine/fatal_error_stop.h"
#include "tools/tool_text.h"

namespace velk::tools {

std::string FatalErrorText(int number) { return Utf8FromCp932(FatalErrorMessage(number)); }

// The command attached is readingCommand_ as it stands at the call, so a warning about an earlier
// line's rest carries the command of the read that settled it.
void FieldReads::Report(int64_t line, Severity severity, std::string message) {
  order_.Add(Diagnostic{line, severity, std::move(message), readingCommand_});
}

// Works only between the number read and the read after it, because SettleRest clears rest_; a
// second call in that time replaces the first afterword.
bool FieldReads::DescribeShift(const std::string& afterword) {
  if (!rest_) return false;
  rest_->afterword = afterword;
  return true;
}

void FieldReads::SettleRest(std::string_view nextRole, bool read) {
  if (!rest_) return;
  const std::string rest = Quote(rest_->text);
  const std::string next(nextRole);
  std::string message;
  if (!read) {
    message = FormatText(_("the line for %1$s holds more than the number: the rest of the "
                           "line, %2$s, is left unread when the file ends"),
                         rest_->role.c_str(), rest.c_str());
  } else if (!rest_->afterword.empty()) {
    // The afterword follows the role with nothing between them, so it has to bring its own space
    // or comma.
    message = FormatText(_("the line for %1$s holds more than the number: the rest of the "
                           "line, %2$s, is read as %3$s%4$s"),
                         rest_->role.c_str(), rest.c_str(), next.c_str(), rest_->afterword.c_str());
  } else {
    message = FormatText(_("the line for %1$s holds more than the number: the rest of the "
                           "line, %2$s, is read as %3$s, and every later line comes one read "
                           "later than it stands"),
                         rest_->role.c_str(), rest.c_str(), next.c_str());
  }
  Report(rest_->line, Severity::kWarning, message);
  // Cleared so that the next read doesn't report the same rest again.
  rest_.reset();
}

void FieldReads::SettleText(std::string_view role, const std::string* line) {
  SettleRest(role, line != nullptr);
  if (line && !warnedLineFeeds_ && reader_.LastLineHoldsLineFeed()) {
    // Set once and not cleared here, so one FieldReads gives this warning at most once, however
    // many such lines follow.
    warnedLineFeeds_ = true;
    const int64_t first = reader_.LastReadLine();
    const int64_t last = reader_.LastByteLine();
    Report(first, Severity::kWarning,
           FormatText(_("lines %1$lld to %2$lld end with a line feed alone: the runner ends a "
                        "line only at a carriage return, so it reads them as one line (%3$s); "
                        "end every line with CR LF"),
                      static_cast<long long>(first), static_cast<long long>(last),
                      std::string(role).c_str()));
  }
}

// The earlier rest is settled before SayOfNumber can store a new one in rest_, and also when the
// file has ended, where the message says the rest stays unread.
const NumberField* FieldReads::StartNumber(std::string_view role) {
  const NumberField* field = reader_.ReadNumber();
  SettleRest(role, field != nullptr);
  if (field == nullptr) return nullptr;
  // A field longer than the read keeps is told of where what is said of it could take more
  // of it: its number, or the quote of what follows the number.
  if (field->length > field->text.size() &&
      field->numberLength + kQuotedBytes > field->text.size()) {
    // With 65536 bytes kept of a 70000-byte field and a number of 2 bytes, no note is given as
    // long as 2 + kQuotedBytes stays within 65536.
    Report(field->line, Severity::kNote,
           FormatText(_("the field for %1$s is %2$llu bytes long, and %3$s looks at only its "
                        "first %4$zu bytes: its number and what follows it are read from those "
                        "alone"),
                      std::string(role).c_str(), static_cast<unsigned long long>(field->length),
                      tool_.c_str(), reader_.kept()));
  }
  return field;
}

// Gives at most one report, the first that applies. An empty `instead` falls through to the common
// wording; a field "12abc" with numberLength 2 is told as 12 read and "abc" passed over.
void FieldReads::SayOfNumber(std::string_view role, const NumberField& field,
                             std::string instead) {
  const int64_t at = field.line;
  if (field.tooLarge) {
    Report(at, Severity::kError,
           FormatText(_("the number %1$s for %2$s is too large for a game number: the run "
                        "stops with %3$s"),
                      Quote(field.text).c_str(), std::string(role).c_str(),
                      FatalErrorText(6).c_str()));
  } else if (!instead.empty()) {
    Report(at, Severity::kWarning, std::move(instead));
  } else if (field.numberLength == 0) {
    Report(at, Severity::kWarning,
           FormatText(_("the line for %1$s, %2$s, holds no number: it reads as 0"),
                      std::string(role).c_str(), Quote(field.text).c_str()));
  } else if (field.numberLength < field.text.size()) {
    Report(at, Severity::kWarning,
           FormatText(_("the line for %1$s holds more than the number: the runner reads %2$s "
                        "and passes over %3$s"),
                      std::string(role).c_str(), NumberText(field.value).c_str(),
                      Quote(std::string_view(field.text).substr(field.numberLength)).c_str()));
  }
  // Stored whatever was reported above, an error included. The role is copied because the caller's
  // view need not last until the next read.
  if (field.restOnLine) rest_ = Rest{at, std::string(role), reader_.RestOfLine(), ""};
}

}  // namespace velk::tools
