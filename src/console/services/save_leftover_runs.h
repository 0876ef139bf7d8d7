// What save_leftovers.cpp asks the host of the runs behind the new files: the mark of this
// run ("PID-START", START the process's start as the host tells it, which tells a reused
// process id apart), whether the run of a mark has ended, and whether a leftover is still
// held or is no plain file.
#pragma once

#include <string>

namespace velk {

std::string ThisRunsMark();

// The run that made a new file has ended: no process has the id, or the one that has it
// now started at another time.
bool MakerHasEnded(const std::string& pid, const std::string& start);

// A file that stays where it is: no regular file, or one a process still holds.
bool LeftoverStaysPut(const std::string& path);

}  // namespace velk
