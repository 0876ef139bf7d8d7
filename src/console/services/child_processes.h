// velk's own child processes as the system lists them: the shells of the commands, and
// whatever velk adopted as the subreaper (a process a command moved out of its group with
// setsid, whose parent has ended since). Ending the children one after another ends every
// descendant: a grandchild whose parent ends becomes velk's child in turn.
#pragma once

#include <sys/types.h>

namespace velk {

// Signal-safe: writes the ids of velk's children, of every thread, to children, at most
// `most` of them; gives how many. Read from /proc/self/task/*/children, or, where the
// kernel has no such files, from the parent of each process in /proc. A child listed is
// velk's until velk reaps it, so that its id is safe to signal until then.
int ListChildProcesses(pid_t* children, int most);

// The same, found from the parent of each process in /proc alone: what ListChildProcesses
// falls back on.
int ListChildProcessesByParent(pid_t* children, int most);

}  // namespace velk
