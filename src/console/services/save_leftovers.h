// The new files of saves, named after the run that makes them, and the leftovers of runs
// killed during a save.
//
// A save that renames writes its new file as .velk-save-PID-START-XXXXXX beside the old
// one: PID is the run's process id, START the time the process started (clock ticks since
// the machine started, /proc/PID/stat), which tells a reused process id apart. The run
// holds a lock on its new file for as long as it is there.
#pragma once

#include <string>

namespace velk {

// The mkostemp pattern of this run's new file in the folder.
std::string NewFilePattern(const std::string& folder);

// Takes the lock that tells other runs this new file is being written; the lock goes
// with the descriptor, and with the process when it dies.
void HoldNewFile(int fd);

// Removes the new files in the folder that runs no longer running left behind. A file
// whose run cannot be told, or whose run still holds it, stays; failures are passed over.
void RemoveLeftoverNewFiles(const std::string& folder);

}  // namespace velk
