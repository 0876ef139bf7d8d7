// The process groups of the shell commands. Each command runs in a group of its own, led
// by its shell, and the group is noted here until nothing of it is left: what a command
// leaves running in the background lives on with the run (a quest may start a sound and
// go on), and whatever ends the run ends every group, so that no process a command started
// outlives the run. velk is the subreaper of what its commands start, so that a
// background process whose shell has ended stays velk's child: it is reaped here, and a
// group's number is never free again while it is still noted. What leaves its group
// (setsid) is found at the run's end among velk's children (console/services/child_processes.h).
// On Windows a group is a job object, named by its first process's id: nothing started in
// it can leave it, and closing it ends what is left. A POSIX group is started through
// console/services/group_spawn.h.
#pragma once

#include <sys/types.h>

namespace velk {

// At most this many groups at once. A command that starts with the table full first ends
// the group noted longest ago.
constexpr int kMostCommandGroups = 256;

// How long a group has to end after SIGTERM before it is killed.
constexpr int kCommandGraceMs = 1000;

// Whether the group's leader has ended. It is not reaped here: until its group is reaped,
// the group's number stays taken.
bool LeaderHasEnded(pid_t leader);

// Reaps what of the group has ended, and forgets the group once nothing of it is left.
void ReapCommandGroup(pid_t group);

// Ends one group: asks it to end (as AskCommandGroupsToEnd below), SIGKILL for what is left
// after the grace; reaps and forgets it.
void EndCommandGroup(pid_t group);

// Ends every group noted, all at once, and every other child of velk with them (what left
// its group, what velk adopted): what the run's end does. A child that ends meanwhile
// leaves its own children to velk, and they are ended too.
void EndCommandGroups();

// How many groups are noted (still have a process, or one not yet reaped).
int CommandGroupCount();

// Signal-safe: asks every group to end (SIGTERM, SIGHUP first for the player's shell, and
// SIGCONT so that a stopped process takes them). The run's end ends what is left.
void AskCommandGroupsToEnd();

// Signal-safe: sends the signal to every group (the terminal's Ctrl+Z stops them too).
void SignalCommandGroups(int signal);

// Signal-safe: kills every group and every child of velk, and waits a moment for them to
// go, for a way out that cannot wait for the run to end in order.
void KillCommandGroups();

}  // namespace velk
