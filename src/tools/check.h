// Checking a scenario without running it: the walk over its lines as the interpreter would
// read them, and the report in the form compilers use.
#pragma once

#include <ostream>
#include <string>
#include <vector>

namespace velk::tools {

enum class Severity { kError, kWarning, kNote };

struct Diagnostic {
  int line = 0;
  Severity severity = Severity::kNote;
  std::string message;  // UTF-8
};

// The problems of one scenario, given its bytes, in the order of their lines.
std::vector<Diagnostic> CheckScenarioText(std::string bytes);

// Checks each file and writes FILE:LINE: error|warning|note: message, then the summary
// "N errors, M warnings". Gives 0 with no error, 1 with one, 2 when a file cannot be read.
int CheckScenarioFiles(const std::vector<std::string>& files, std::ostream& out);

}  // namespace velk::tools
