#include "host/terminal/terminal_shell.h"

#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

#include "console/services/group_spawn.h"
#include "host/terminal/terminal_signals.h"

namespace velk::terminal {
namespace {

// Until the player's shell has ended. A shell that stops (suspend, or before it had the
// terminal) gets the terminal and goes on. When the run is to end, the shell has been asked
// to end as a closing terminal asks it (by the handler, at once), and is killed after the
// grace if it is still there.
void WaitForShell(int inputFd, pid_t shell) {
  for (;;) {
    if (LeaderHasEnded(shell)) {
      ReapCommandGroup(shell);  // what it left in its group stays until the run ends
      return;
    }
    siginfo_t stopped{};
    if (waitid(P_PID, static_cast<id_t>(shell), &stopped, WSTOPPED | WNOHANG) == 0 &&
        stopped.si_pid == shell) {
      tcsetpgrp(inputFd, shell);
      kill(-shell, SIGCONT);
      continue;
    }
    if (shared.endSignal || shared.interrupted) {
      EndCommandGroup(shell);
      return;
    }
    pollfd wake = {shared.wakeRead, POLLIN, 0};
    poll(&wake, 1, -1);
    DrainWakePipe();
  }
}

}  // namespace

void RunShellOnTerminal(int inputFd, int outputFd) {
  const char* chosen = getenv("SHELL");
  const std::string program = chosen != nullptr && *chosen != '\0' ? chosen : "/bin/sh";
  const char* argv[] = {program.c_str(), nullptr};
  // tcsetpgrp from a group that is not (or no longer) in the foreground must not stop velk.
  const TtouHeld held;
  struct sigaction onChild {};
  struct sigaction oldOnChild {};
  onChild.sa_handler = WakeOnChild;
  onChild.sa_flags = SA_RESTART;
  sigemptyset(&onChild.sa_mask);
  sigaction(SIGCHLD, &onChild, &oldOnChild);
  shared.ownGroup = getpgrp();
  shared.handedOver = 1;
  const pid_t shell = ForkShellInOwnGroup();
  if (shell == 0) {
    tcsetpgrp(inputFd, getpid());
    for (int fd : {0, 1, 2}) {
      const int from = fd == 0 ? inputFd : outputFd;
      if (from != fd) dup2(from, fd);
    }
    DefaultSignalsInChild();
    execvp(argv[0], const_cast<char**>(argv));
    _exit(127);
  }
  if (shell > 0) {
    tcsetpgrp(inputFd, shell);
    WaitForShell(inputFd, shell);
  }
  TakeBackFromShell();
  sigaction(SIGCHLD, &oldOnChild, nullptr);
}

}  // namespace velk::terminal
