// The outline of a scenario: its command lines as the run reads them, each with
// its operands in short, the comments between them folded, and where the run
// ends. Written as lines that fit 80 columns, or as JSON Lines for editors and
// scripts.
#pragma once

#include <cstdint>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "data/scenario_commands.h"

namespace velk::tools {

// One operand as the walk read it.
struct OutlineOperand {
  const Operand* operand = nullptr;  // its row in the command table
  int64_t line = 0;                  // where its read began
  std::string text;                  // a line: its bytes (Shift_JIS), as far as the reader keeps
  std::optional<float> value;        // a number field: what the runner gets (none: too large)
  long long rows = 0;                // rows: how many were read
};

// A run of lines in the outline: a command with its operands, or comments.
struct OutlineEntry {
  int64_t line = 0;                // the first line
  std::optional<Command> command;  // none: comment lines
  int64_t comments = 0;            // comment lines: how many
  std::vector<OutlineOperand> operands;
  bool cut = false;  // the file ends before the command's last operand
};

struct QuestOutline {
  enum class End {
    kEnd,        // at an END
    kEndOfFile,  // at the end of the file, with no END: the run stops with
                 // ERR=62
    kCut,        // inside the operands of the last command: the run stops with ERR=62
  };
  std::vector<OutlineEntry> entries;
  End end = End::kEndOfFile;
  int64_t endLine = 0;        // the END's line, or the last line the runner can read
  std::string missing;        // kCut: what the file lacks ("the cell side")
  std::string missingSaid;    // and the same in the player's language
  int64_t linesAfterEnd = 0;  // kEnd: the lines after the END, never read
  int64_t firstAfterEnd = 0;  // and the first of them
  int64_t lastLine = 0;       // the number of the last line the runner can read
};

// The outline of one scenario, given its bytes.
QuestOutline OutlineQuestText(std::string bytes);

// The outline as lines of at most `columns` columns (a double-byte character
// takes two).
void WriteOutlineText(const QuestOutline& outline, std::ostream& out, size_t columns = 80);
// The outline as JSON Lines: one object for each line of the text form, with the texts whole.
void WriteOutlineJson(const QuestOutline& outline, std::ostream& out);

// Writes the file's outline: 0 when the run ends at an END, 1 when it would
// stop with an error (no END, or a command cut short), 2 when the file cannot
// be read (said on `errors`).
int OutlineQuestFile(const std::string& file, bool json, std::ostream& out, std::ostream& errors);

}  // namespace velk::tools
