// Starting a process in a POSIX process group of its own (console/services/command_groups.h
// notes the group), with the signals that signal the groups held off meanwhile.
#pragma once

#include <signal.h>
#include <spawn.h>
#include <sys/types.h>

#include "console/services/command_groups.h"

namespace velk {

// Holds off the signals whose handlers signal the groups (the ones that end the run, the
// terminal's stop and the end signal's alarm) while the table of groups changes: a
// handler never misses a group that runs already, and never signals a number that is free
// again.
class GroupSignalsHeld {
 public:
  GroupSignalsHeld();
  ~GroupSignalsHeld();
  GroupSignalsHeld(const GroupSignalsHeld&) = delete;
  GroupSignalsHeld& operator=(const GroupSignalsHeld&) = delete;

  // The signal mask from before, for a process started meanwhile.
  const sigset_t& before() const { return before_; }

 private:
  sigset_t before_;
};

// Starts the program in a new process group that it leads, and notes the group. Gives 0
// and the process id, or posix_spawn's error number.
int SpawnInOwnGroup(pid_t& leader, const char* path, const posix_spawn_file_actions_t& actions,
                    char* const argv[]);

// Forks the player's own shell (the terminal's) as the leader of a new process group, noted
// like a command's group. It is asked to end as a terminal that closes asks it: SIGHUP,
// then SIGTERM (an interactive shell ignores SIGTERM alone). Gives what fork gives; the
// child starts with the signal mask from before the call.
pid_t ForkShellInOwnGroup();

}  // namespace velk
