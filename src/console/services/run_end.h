// How a run stops. A failing operation raises FatalError, which travels to the one place
// that shows it (the run loop in app/run.cpp, through FatalErrorStop). Every other way out
// (EndProgram, a closed window, Ctrl+C, scripted keys run out) raises RunEnded with the
// exit status; the run loop closes the files and ends there.
#pragma once

#include <string>

namespace velk {

struct FatalError {
  int number;  // the error number shown as (ERR=n) and used as the exit status
};

struct RunEnded {
  int status;
  std::string message = {};  // a line for standard error once the display is done, or none
};

// Ends the current operation with the fatal error stop.
[[noreturn]] void RaiseFatal(int number);

}  // namespace velk
