// A run holds the character file it plays for itself, so that two runs on one character
// never save over each other's won battles. The hold is an advisory lock (flock) on the
// file, which the kernel lets go when the process ends, however it ends; a save that puts
// a new file in place of the old carries the hold over to the new file before it takes the
// name, so that the name is held at every moment.
#pragma once

#include <sys/types.h>

#include <string>

namespace velk {

enum class HoldResult {
  kHeld,        // this run holds the file now (or held it already)
  kHeldByOther,  // another process holds it
  kNoHold,      // the file cannot be held (it cannot be opened, or its file system has no
                // locks): the run goes on without, as before there were holds
};

// Holds the file at the host path (a symbolic link followed), letting go of any file held
// before. With kHeldByOther, `holder` is the holding process's id where the system tells
// it, else 0.
HoldResult HoldFile(const std::string& hostPath, pid_t& holder);

// A renamed save of the held file, in three steps: the new file beside it is opened here
// (-1 when the target is not the held file); once the save has let go of its own lock on
// the new file, HoldCarried holds it (or closes it and gives -1); and once the new file
// has the name, HoldMoved makes it the run's hold.
int CarryHoldTo(const std::string& targetPath, const std::string& newFilePath);
void HoldCarried(int& carried);

// The new file took the name: its hold (from CarryHoldTo) is the run's hold now, and the
// old file is let go.
void HoldMoved(int carried);

// The line that refuses a file another run holds (host path; holder 0 when unknown).
std::string HeldFileRefusal(const std::string& hostPath, pid_t holder);

// Lets go of the held file.
void ReleaseHold();

}  // namespace velk
