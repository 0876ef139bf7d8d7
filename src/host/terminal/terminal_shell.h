// The empty DOS line in the terminal: the player's own shell ($SHELL, else /bin/sh) with the
// terminal, in a process group of its own in the foreground until it ends. The shell's group is
// noted with the commands' groups (console/services/command_groups.h), so that whatever ends the
// run ends the shell as well. The run's own folder is not the shell's business: a cd there ends
// with it.
#pragma once

namespace velk::terminal {

// Runs the shell on the terminal, whose modes the caller has put back as found; returns
// once the shell has ended (or been ended with the run), with velk's group in the
// foreground again and the modes found at the start.
void RunShellOnTerminal(int inputFd, int outputFd);

}  // namespace velk::terminal
