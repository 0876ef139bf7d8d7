/*
 * Turns the signals that end a run into an orderly end. The handler notes the first one, asks the
 * command groups to end and starts an alarm; EndRunOnSignal, called from ordinary code, then
 * throws RunEnded. A second end signal, or the alarm, kills the groups and exits at once.
 */
#include "console/services/end_signals.h"

#include <unistd.h>

#include "console/services/command_groups.h"
#include "console/services/run_end.h"

namespace velk {
namespace {

volatile sig_atomic_t noted = 0;        // the end signal that came first, or 0
volatile sig_atomic_t alarmIsOurs = 0;  // SIGALRM has the handler below

// Signal-safe from here to the handlers.

[[noreturn]] void ExitAtOnce() {
  KillCommandGroups();
  // Skips destructors and stdio flushing, which a handler may not run; SIGTERM (15) gives status
  // 143.
  _exit(128 + noted);
}

void OnEndSignal(int signal) {
  if (noted) ExitAtOnce();
  noted = signal;
  AskCommandGroupsToEnd();
  if (alarmIsOurs) alarm(kEndSignalSeconds);
}

void OnAlarm(int) {
  if (noted) ExitAtOnce();
}

// Taken once (SA_RESETHAND): the signal comes again with its default action after this.
void OnQuit(int signal) {
  KillCommandGroups();
  // Blocked while this handler runs, so it is delivered on return.
  raise(signal);
}

struct Watched {
  int signal;
  void (*handler)(int);
  bool once;  // SA_RESETHAND
};

constexpr Watched kWatchedSignals[] = {
    {SIGTERM, OnEndSignal, false},
    {SIGHUP, OnEndSignal, false},
    {SIGINT, OnEndSignal, false},
    {SIGQUIT, OnQuit, true},
    {SIGALRM, OnAlarm, false},
};

constexpr int kWatched = sizeof kWatchedSignals / sizeof kWatchedSignals[0];

}  // namespace

struct EndSignalHandlers::Saved {
  struct sigaction old[kWatched] {};
  bool installed[kWatched] = {};
};

EndSignalHandlers::EndSignalHandlers() : saved_(std::make_unique<Saved>()) {
  noted = 0;
  struct sigaction action {};
  sigemptyset(&action.sa_mask);
  for (const Watched& watched : kWatchedSignals) sigaddset(&action.sa_mask, watched.signal);
  for (int i = 0; i < kWatched; ++i) {
    struct sigaction now {};
    sigaction(kWatchedSignals[i].signal, nullptr, &now);
    // A signal already ignored or handled, such as SIGHUP under nohup, keeps its disposition.
    if (now.sa_handler != SIG_DFL || (now.sa_flags & SA_SIGINFO) != 0) continue;
    action.sa_handler = kWatchedSignals[i].handler;
    action.sa_flags = SA_RESTART | (kWatchedSignals[i].once ? SA_RESETHAND : 0);
    saved_->installed[i] = sigaction(kWatchedSignals[i].signal, &action, &saved_->old[i]) == 0;
    if (kWatchedSignals[i].signal == SIGALRM) alarmIsOurs = saved_->installed[i];
  }
}

EndSignalHandlers::~EndSignalHandlers() {
  // Cancelled before SIGALRM gets its default action back, which would end the process.
  if (alarmIsOurs) alarm(0);
  for (int i = 0; i < kWatched; ++i) {
    if (saved_->installed[i]) sigaction(kWatchedSignals[i].signal, &saved_->old[i], nullptr);
  }
  alarmIsOurs = 0;
  noted = 0;
}

void EndSignalHandlers::EndRunOnSignal() {
  // Throws once only, so calls made while the run is ending return normally.
  if (ending_ || !noted) return;
  ending_ = true;
  if (alarmIsOurs) alarm(0);  // the run ends in order from here
  throw RunEnded{128 + noted};
}

}  // namespace velk
