// One line through /bin/sh, in a process group of its own (console/services/command_groups.h),
// its output handed over as it comes until the shell has ended; what the line left running
// in the background is ended with the run (and reaped when it ends before).
#pragma once

#include <cstddef>
#include <string>

namespace velk {

// Who waits for a shell line: takes its output and is called on each wake of the wait.
class ShellOutput {
 public:
  virtual ~ShellOutput() = default;
  // Bytes the line wrote to its standard output or error, as they came (UTF-8 cut
  // anywhere); the last call, with `finished`, comes once the shell has ended.
  virtual void Write(const char* data, size_t size, bool finished) = 0;
  // The wait wakes (at least every 50 ms): the waiter may keep its display answering, and
  // may end the run from here by an exception, which ends the line's group too.
  virtual void Waiting() = 0;
};

// Runs one line (UTF-8) with /dev/null as its input and hands its output over until the
// shell has ended. With a folder, the line starts in that folder, and the folder becomes
// the one the line ended in (unchanged when the line left the shell by itself); the run's
// own folder never changes. A line that cannot be started: ERR=7 when memory or processes
// run out, ERR=67 when descriptors do, ERR=5 else.
void RunShellLine(const std::string& command, ShellOutput& output, std::string* folder = nullptr);

// The folder the run is in, as the host names it; empty when it cannot be told.
std::string CurrentFolder();

}  // namespace velk
