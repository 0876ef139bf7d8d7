// The fatal error stop and the normal end of the program.
#pragma once

#include <string>

namespace velk {

// The message shown for an error number, Shift_JIS.
const std::string& FatalErrorMessage(int number);

// Shows the error, waits for a key and ends the run with the error number as its status.
// The display is told `utf8Reason` (where the run stood and the message) first, unless it
// is empty.
[[noreturn]] void FatalErrorStop(int number, const std::string& utf8Reason = "");

// Ends the run with status 0, leaving the screen as it is.
[[noreturn]] void EndProgram();

}  // namespace velk
