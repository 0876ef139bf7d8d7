// The scenario interpreter: one command line after another, each command reading its own
// operand lines from the same forward position.
#pragma once

#include <string>

namespace velk {

// Runs the open scenario until a command, a gate or a battle ends the run.
[[noreturn]] void RunScenario();

// Runs one command line; a line that is no keyword does nothing.
void RunCommand(const std::string& line);

}  // namespace velk
