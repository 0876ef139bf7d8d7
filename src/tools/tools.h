// The tools for quest authors and players: checking a scenario without running it,
// converting a file from UTF-8, and showing a character file.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace velk {

// Reports each scenario's problems as FILE:LINE: error|warning|note: message, or as one
// JSON object a line. Gives 0 when there is no error, 1 when there is one, 2 when a file
// cannot be read.
int CheckScenarios(const std::vector<std::string>& files, bool json = false);

// Writes the scenario's outline, as lines or as JSON Lines: 0 when the run ends at an END,
// 1 when it would stop with an error before one, 2 when the file cannot be read.
int OutlineScenario(const std::string& file, bool json);

// Converts a quest or character file from UTF-8 to Shift_JIS (CP932) with CR LF, or back
// with `toUtf8`; `replacement` (CP932 bytes) stands for what CP932 cannot hold. 0 when OUT
// was written, 1 when the conversion was refused.
int ConvertFile(const std::string& in, const std::string& out, bool toUtf8,
                const std::optional<std::string>& replacement);

// Shows the character sheet; 1 when the file would not load.
int ShowCharacter(const std::string& file);

}  // namespace velk
