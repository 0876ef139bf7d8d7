// Shell commands: their output goes to the text screen, the graphics are hidden meanwhile.
#pragma once

#include <cstddef>
#include <string>

namespace velk {

// The longest shell line a scenario may give, in bytes.
constexpr size_t kLongestShellLine = 124;

// Runs a scenario's shell line: over kLongestShellLine bytes ERR=5; an empty line starts
// the interactive shell. With --no-shell nothing is run.
void RunShell(const std::string& line);

// Runs one line through /bin/sh (console/services/shell_command.h) and writes its output
// to the text screen until the shell has ended, the display answering meanwhile. With a
// folder, the line starts in that folder, and the folder becomes the one it ended in.
void RunShellCommand(const std::string& line, std::string* folder = nullptr);

// The lines "$ " reads and runs until "exit".
void RunInteractiveShell();

}  // namespace velk
