// The scenario interpreter: one command line after another, each command reading its own
// operand lines from the same forward position.
#pragma once

#include <string>
#include <string_view>

namespace velk {

// Runs the open scenario, one command after another, until a command, a gate or a battle
// ends the run.
[[noreturn]] void RunScenario();

// Reads the next command line of the scenario file into the interpreter's one line buffer
// and gives it; a line longer than any keyword may come back empty, as it is no command
// either way. The text stays there until the next command line is read.
const std::string& ReadCommandLine();

// Runs one command line; a line that is no keyword does nothing. The line is looked at
// before the command reads anything, and never after: it may lie in the read window.
void RunCommand(std::string_view line);

// Reads the next command line and runs it; gives back the line it ran. A command that ends
// the run does not come back.
const std::string& RunNextCommand();

}  // namespace velk
