#include "host/terminal/terminal_signals.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

#include "console/services/command_groups.h"

namespace velk::terminal {

SharedState shared;

namespace {

// Hide the cursor, no automatic wrap at the last column.
constexpr char kEnterSequence[] = "\x1b[?25l\x1b[?7l";

// The modes of the run, from the modes found at the start.
termios MakeRawModes(const termios& saved) {
  termios raw = saved;
  raw.c_iflag &= ~static_cast<tcflag_t>(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR | ICRNL |
                                        IXON | IXOFF);
  raw.c_lflag &= ~static_cast<tcflag_t>(ECHO | ECHONL | ICANON | IEXTEN);
  raw.c_lflag |= ISIG;  // Ctrl+C and Ctrl+Z reach a running shell command too
  raw.c_cflag &= ~static_cast<tcflag_t>(CSIZE | PARENB);
  raw.c_cflag |= CS8;
  raw.c_cc[VMIN] = 1;
  raw.c_cc[VTIME] = 0;
  raw.c_cc[VQUIT] = _POSIX_VDISABLE;  // Ctrl+\ is an ordinary key
  return raw;
}

}  // namespace

bool OpenWakePipe(int (&ends)[2]) {
  if (pipe(ends) != 0) return false;
  for (int fd : ends) {
    fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK);
    fcntl(fd, F_SETFD, FD_CLOEXEC);
  }
  return true;
}

void ShareWithHandlers(int inputFd, int outputFd, const termios& saved, const int (&wake)[2]) {
  shared.inputFd = inputFd;
  shared.outputFd = outputFd;
  shared.saved = saved;
  shared.raw = MakeRawModes(saved);
  shared.wakeRead = wake[0];
  shared.wakeWrite = wake[1];
  shared.interrupted = 0;
  shared.endSignal = 0;
  shared.resized = 0;
  shared.continued = 0;
}

// Signal-safe from here to the handlers.

void WriteRaw(int fd, const char* data, size_t size) {
  while (size > 0) {
    const ssize_t n = write(fd, data, size);
    if (n < 0) {
      if (errno == EINTR) continue;
      return;  // the terminal is gone
    }
    data += n;
    size -= static_cast<size_t>(n);
  }
}

void WriteRaw(int fd, const char* text) {
  size_t size = 0;
  while (text[size] != '\0') ++size;
  WriteRaw(fd, text, size);
}

namespace {

void Wake() {
  const int savedErrno = errno;
  const char byte = 1;
  if (write(shared.wakeWrite, &byte, 1) < 0) {
    // The pipe is full: a wake-up is pending anyway.
  }
  errno = savedErrno;
}

}  // namespace

// Puts the terminal back: default colours, the cursor visible, lines wrapping again, the
// modes found at the start. The cursor goes below the 25 rows when the terminal has room,
// else to column 1 of row 25 (which text never uses), so that the shell's prompt comes
// after the last screen and leaves it visible.
//
// SIGTTOU is blocked meanwhile: when velk runs under a subshell, Ctrl+Z stops the subshell
// at once, and the shell may take the terminal back before this runs; a background process
// that blocks SIGTTOU may still set the modes, where it would otherwise be stopped here,
// and stopped once more by its own SIGTSTP after fg, for good.
void RestoreTerminal() {
  if (!shared.active) return;
  shared.active = 0;
  const TtouHeld held;
  WriteRaw(shared.outputFd, "\x1b[0m\x1b[?7h\x1b[?25h");
  WriteRaw(shared.outputFd, shared.rows > kTextRows    ? "\x1b[26;1H"
                            : shared.rows == kTextRows ? "\x1b[25;1H\x1b[2K"
                                                       : "\x1b[24;1H\r\n");
  tcsetattr(shared.inputFd, TCSADRAIN, &shared.saved);
}

// Takes the terminal back from the player's own shell, once the shell has ended or been
// killed: velk's group in the foreground again, and the modes found at the start, whatever
// the shell left set (bash's line editing leaves echo off).
void TakeBackFromShell() {
  if (!shared.handedOver) return;
  shared.handedOver = 0;
  const TtouHeld held;
  tcsetpgrp(shared.inputFd, shared.ownGroup);
  tcsetattr(shared.inputFd, TCSADRAIN, &shared.saved);
}

// SIGTTOU is not blocked here: resumed in the background (bg), the process stops until fg.
void EnterRawMode() {
  tcsetattr(shared.inputFd, TCSADRAIN, &shared.raw);
  WriteRaw(shared.outputFd, kEnterSequence);
  shared.active = 1;
}

namespace {

// A shell command runs in a process group of its own, out of the terminal's reach: the
// handlers that end the run end the commands' groups too, and the player's own shell. The
// terminal is taken back from that shell only once it is killed, so that it sets no modes
// of its own afterwards.
[[noreturn]] void ExitAtOnce(int status) {
  RestoreTerminal();
  KillCommandGroups();
  TakeBackFromShell();
  _exit(status);
}

void OnInterrupt(int) {
  // A second Ctrl+C: the run has not come back to the display since the first.
  if (shared.interrupted) ExitAtOnce(130);
  shared.interrupted = 1;
  AskCommandGroupsToEnd();
  Wake();
}

void OnEndSignal(int signal) {
  if (shared.endSignal) ExitAtOnce(128 + shared.endSignal);
  shared.endSignal = signal;
  AskCommandGroupsToEnd();
  Wake();
  alarm(2);  // the run has two seconds to come back to the display and end in order
}

void OnAlarm(int) {
  if (shared.endSignal) ExitAtOnce(128 + shared.endSignal);
}

void OnFatalSignal(int signal) {
  RestoreTerminal();
  KillCommandGroups();
  TakeBackFromShell();
  struct sigaction action {};
  action.sa_handler = SIG_DFL;
  sigemptyset(&action.sa_mask);
  sigaction(signal, &action, nullptr);
  raise(signal);  // delivered with its default action once this handler returns
}

void OnStop(int) {
  const int savedErrno = errno;
  const bool wasActive = shared.active;
  RestoreTerminal();
  struct sigaction stop {};
  stop.sa_handler = SIG_DFL;
  sigemptyset(&stop.sa_mask);
  struct sigaction mine {};
  sigaction(SIGTSTP, &stop, &mine);
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, SIGTSTP);
  sigprocmask(SIG_UNBLOCK, &set, nullptr);
  SignalCommandGroups(SIGSTOP);  // the running command stops with the run
  raise(SIGTSTP);  // stopped here until fg
  SignalCommandGroups(SIGCONT);
  sigprocmask(SIG_BLOCK, &set, nullptr);
  sigaction(SIGTSTP, &mine, nullptr);
  if (wasActive) EnterRawMode();
  shared.continued = 1;
  Wake();
  errno = savedErrno;
}

void OnContinue(int) {
  // Also after a stop without Ctrl+Z (SIGSTOP): the shell may have set its own modes.
  if (shared.active) tcsetattr(shared.inputFd, TCSADRAIN, &shared.raw);
  shared.continued = 1;
  Wake();
}

void OnResize(int) {
  shared.resized = 1;
  Wake();
}

}  // namespace

void DrainWakePipe() {
  char drain[64];
  while (read(shared.wakeRead, drain, sizeof drain) > 0) {
  }
}

namespace {

void RestoreAtExit() { RestoreTerminal(); }

}  // namespace

// exit() puts the terminal back as well. A hook cannot be taken back, so one serves every
// display of the process.
void RestoreAtExitFromNowOn() {
  static bool installed = false;
  if (!installed) {
    std::atexit(RestoreAtExit);
    installed = true;
  }
}

namespace {

// Which handler each signal gets while a terminal display is open.
struct SignalHandling {
  int signal;
  void (*handler)(int);
  // Taken once and then left to its default action (SA_RESETHAND). The other handlers
  // hold each other off, so that they never interleave over the shared state; a fatal
  // signal comes through at any time.
  bool fatal;
};

constexpr SignalHandling kSignalHandling[] = {
    {SIGINT, OnInterrupt, false},   // Ctrl+C: end the run with 130
    {SIGTERM, OnEndSignal, false},  // end the run with 128 + the signal
    {SIGHUP, OnEndSignal, false},
    {SIGQUIT, OnFatalSignal, true},  // put the terminal back and die as the signal says
    {SIGABRT, OnFatalSignal, true},
    {SIGTSTP, OnStop, false},      // Ctrl+Z: put the terminal back and stop
    {SIGCONT, OnContinue, false},  // back from a stop: raw mode again, redraw
    {SIGWINCH, OnResize, false},   // redraw at the new size
    {SIGALRM, OnAlarm, false},     // the end signal's time is up
};
constexpr int kSignalCount = sizeof(kSignalHandling) / sizeof(kSignalHandling[0]);
static_assert(kSignalCount == kHandledSignalCount);

}  // namespace

void InstallSignalHandlers(SavedActions& old) {
  struct sigaction action {};
  sigemptyset(&action.sa_mask);
  for (const SignalHandling& handling : kSignalHandling) {
    if (!handling.fatal) sigaddset(&action.sa_mask, handling.signal);
  }
  for (int i = 0; i < kSignalCount; ++i) {
    action.sa_handler = kSignalHandling[i].handler;
    action.sa_flags = SA_RESTART | (kSignalHandling[i].fatal ? SA_RESETHAND : 0);
    sigaction(kSignalHandling[i].signal, &action, &old[i]);
  }
}

void RestoreSignalHandlers(const SavedActions& old) {
  for (int i = 0; i < kSignalCount; ++i) sigaction(kSignalHandling[i].signal, &old[i], nullptr);
}

void DefaultSignalsInChild() {
  struct sigaction plain {};
  plain.sa_handler = SIG_DFL;
  sigemptyset(&plain.sa_mask);
  for (const SignalHandling& handling : kSignalHandling) sigaction(handling.signal, &plain, nullptr);
  sigaction(SIGPIPE, &plain, nullptr);
  sigaction(SIGXFSZ, &plain, nullptr);  // which the run itself ignores
  sigaction(SIGCHLD, &plain, nullptr);
  sigset_t none;
  sigemptyset(&none);
  sigprocmask(SIG_SETMASK, &none, nullptr);
}

void WakeOnChild(int) { Wake(); }

}  // namespace velk::terminal
