// Checking a scenario without running it: the walk over its lines as the interpreter would
// read them, and the report in the form compilers use.
#pragma once

#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

namespace velk::tools {

enum class Severity { kError, kWarning, kNote };

struct Diagnostic {
  int64_t line = 0;
  Severity severity = Severity::kNote;
  std::string message;  // UTF-8, in the language of the messages when it was made
  // The command whose operands hold the line reported, when the report is of such a line
  // (0 for none): where an editor takes the author to see the miscount.
  int64_t commandLine = 0;
};

// "error", "warning" or "note", as the JSON report writes it (the text one says it through
// Translated).
const char* SeverityName(Severity severity);

// The problems of one scenario, given its bytes, in the order of their lines.
std::vector<Diagnostic> CheckScenarioText(std::string bytes);

// A command line the walk met, and so the runner runs, in the order they come.
struct CommandAt {
  int64_t line = 0;     // from 1, as a text editor counts lines
  std::string keyword;  // the line's bytes (Shift_JIS): one of the scenario's keywords
};

// What the walk that makes the diagnostics finds in one scenario: its command lines, the
// comments left out, and where the run ends.
struct ScenarioOutline {
  enum class End {
    kEnd,        // at an END: endLine is its line
    kEndOfFile,  // at the end of the file, where the run stops with ERR=62: endLine is the
                 // last line the runner can read
  };
  std::vector<CommandAt> commands;
  End end = End::kEndOfFile;
  int64_t endLine = 0;
};

// The outline of one scenario, given its bytes.
ScenarioOutline OutlineScenario(std::string bytes);

// How the report is written: for people, or one JSON object a line for editors and scripts.
enum class ReportFormat { kText, kJson };

// Checks each file and writes FILE:LINE: error|warning|note: message, then the summary
// "N errors, M warnings", in the player's language and the locale's character set; as
// JSON, one object for each diagnostic in English and UTF-8, and no summary. Gives 0
// with no error, 1 with one, 2 when a file cannot be read. A file is read once, a window
// at a time, and the report is written as the walk goes: the memory taken is the same
// whatever the file's size, but for the reports that wait, once an odd line end or a
// UTF-8 character is met, for what is said of the whole file before them on their lines.
int CheckScenarioFiles(const std::vector<std::string>& files, std::ostream& out,
                       ReportFormat format = ReportFormat::kText);

}  // namespace velk::tools
