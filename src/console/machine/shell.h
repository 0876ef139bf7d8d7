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

// Runs one line through /bin/sh, in a process group of its own (console/command_groups.h),
// and writes its output to the text screen until the shell has ended; what the line left
// running in the background is ended with the run. With a folder, the line starts in that
// folder, and the folder becomes the one the line ended in (unchanged when the line left
// the shell by itself); the run's own folder never changes.
void RunShellCommand(const std::string& line, std::string* folder = nullptr);

// The lines "$ " reads and runs until "exit".
void RunInteractiveShell();

}  // namespace velk
