// A hint for the line an error stop writes to standard error: what the player most likely
// meant, noted where the run could tell (the file prompt) and written after the error's
// line. One a run; each run starts without one.
#pragma once

#include <string>

namespace velk {

// Notes the hint (UTF-8, one line without its line end) for the run's error line.
void HintAtStop(const std::string& utf8Hint);

// The hint noted, or empty; forgets it.
std::string TakeStopHint();

}  // namespace velk
