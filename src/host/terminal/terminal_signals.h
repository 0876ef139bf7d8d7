// The terminal display's signals: what the handlers share with the display, and the
// handlers that put the terminal back on every way out (Ctrl+C, the end signals, Ctrl+Z and
// fg, a resize, the fatal signals, exit()). Everything the handlers call is signal-safe.
#pragma once

#include <signal.h>
#include <sys/types.h>
#include <termios.h>

#include <cstddef>

#include "host/terminal/terminal_screen.h"

namespace velk::terminal {

// What the signal handlers need. Filled in before any handler is installed.
struct SharedState {
  volatile sig_atomic_t active = 0;  // raw mode is set: put the terminal back on the way out
  int inputFd = -1;
  int outputFd = -1;
  termios saved{};  // the modes found at the start
  termios raw{};    // the modes of the run
  int wakeRead = -1;
  int wakeWrite = -1;
  volatile sig_atomic_t rows = kTextRows;  // the terminal's height
  volatile sig_atomic_t interrupted = 0;   // Ctrl+C, SIGINT
  volatile sig_atomic_t endSignal = 0;     // SIGTERM or SIGHUP
  volatile sig_atomic_t resized = 0;
  volatile sig_atomic_t continued = 0;
  volatile sig_atomic_t handedOver = 0;  // the player's own shell has the terminal
  pid_t ownGroup = 0;                    // the foreground group to take it back for
};

extern SharedState shared;

// The pipe through which a handler wakes a wait in poll(). Neither end blocks: a handler
// must never wait on a full pipe, and draining stops when it is empty. A shell command
// run meanwhile does not inherit it.
bool OpenWakePipe(int (&ends)[2]);
void DrainWakePipe();

// Before any handler is installed: what they will need, and no events left over from an
// earlier display.
void ShareWithHandlers(int inputFd, int outputFd, const termios& saved, const int (&wake)[2]);

// Writes all of it, unless the terminal is gone.
void WriteRaw(int fd, const char* data, size_t size);
void WriteRaw(int fd, const char* text);

// SIGTTOU blocked while it lives (signal-safe): the terminal's modes and foreground group
// can then be set from the background too, where the process would otherwise be stopped.
class TtouHeld {
 public:
  TtouHeld() {
    sigset_t ttou;
    sigemptyset(&ttou);
    sigaddset(&ttou, SIGTTOU);
    sigprocmask(SIG_BLOCK, &ttou, &before_);
  }
  ~TtouHeld() { sigprocmask(SIG_SETMASK, &before_, nullptr); }
  TtouHeld(const TtouHeld&) = delete;
  TtouHeld& operator=(const TtouHeld&) = delete;

 private:
  sigset_t before_;
};

// Puts the terminal back as it was found (see terminal_signals.cpp), once.
void RestoreTerminal();
// Takes the terminal back from the player's own shell, once the shell has ended or been
// killed.
void TakeBackFromShell();
// The modes of the run, the cursor hidden, no automatic wrap.
void EnterRawMode();

// exit() puts the terminal back as well.
void RestoreAtExitFromNowOn();

// The handlers of the signals while a terminal display is open, and the actions they
// replaced.
constexpr int kHandledSignalCount = 9;
using SavedActions = struct sigaction[kHandledSignalCount];
void InstallSignalHandlers(SavedActions& old);
void RestoreSignalHandlers(const SavedActions& old);

// In the child that becomes the player's shell: every signal's default action, none blocked.
void DefaultSignalsInChild();
// While the player's own shell has the terminal: its stop or its end wakes the wait for it.
void WakeOnChild(int);

}  // namespace velk::terminal
