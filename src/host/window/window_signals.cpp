/*
 * Lets a waiting window end in order on SIGTERM, SIGHUP or SIGINT. Watch puts a noting handler in
 * front of the handlers already installed, the handler records the signal, and EndOnSignal later
 * throws RunEnded from ordinary code, where the stack can unwind. The record and the saved
 * handlers are shared by the whole file, so only one EndSignalWatch may watch at a time.
 */
#include "host/window/window_signals.h"

#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <iterator>

#include "console/services/run_end.h"

namespace velk {
namespace {

constexpr int kEndSignals[] = {SIGTERM, SIGHUP, SIGINT};
constexpr int kEndSignalCount = sizeof kEndSignals / sizeof kEndSignals[0];
volatile sig_atomic_t seenSignal = 0;
struct sigaction chained[kEndSignalCount];

void NoteEndSignal(int signal) {
  seenSignal = signal;
  for (int i = 0; i < kEndSignalCount; ++i) {
    if (kEndSignals[i] == signal && chained[i].sa_handler != SIG_DFL &&
        chained[i].sa_handler != SIG_IGN) {
      chained[i].sa_handler(signal);
    }
  }
}

}  // namespace

void EndSignalWatch::Watch() {
  static_assert(sizeof chainedOn_ / sizeof chainedOn_[0] == kEndSignalCount);
  if (watched_) return;
  watched_ = true;
  seenSignal = 0;
  for (int i = 0; i < kEndSignalCount; ++i) {
    struct sigaction now {};
    sigaction(kEndSignals[i], nullptr, &now);
    // A default or ignored signal keeps its effect, and an SA_SIGINFO handler takes more arguments
    // than NoteEndSignal could pass on.
    if ((now.sa_flags & SA_SIGINFO) != 0 || now.sa_handler == SIG_DFL ||
        now.sa_handler == SIG_IGN) {
      continue;
    }
    // Saved before the new handler goes in, as a signal may arrive right after.
    chained[i] = now;
    struct sigaction noting = now;
    noting.sa_handler = NoteEndSignal;
    chainedOn_[i] = sigaction(kEndSignals[i], &noting, nullptr) == 0;
  }
}

void EndSignalWatch::Unwatch() {
  for (int i = 0; i < kEndSignalCount; ++i) {
    if (!chainedOn_[i]) continue;
    chainedOn_[i] = false;
    struct sigaction now {};
    sigaction(kEndSignals[i], nullptr, &now);
    // A handler that someone else has installed since is left in place.
    if (now.sa_handler == NoteEndSignal) sigaction(kEndSignals[i], &chained[i], nullptr);
  }
  watched_ = false;
}

bool EndSignalWatch::Chained() const {
  return std::find(std::begin(chainedOn_), std::end(chainedOn_), true) != std::end(chainedOn_);
}

void EndSignalWatch::EndOnSignal() {
  if (seenSignal == 0) return;
  const int signal = seenSignal;
  seenSignal = 0;
  alarm(0);  // the run's last resort: it ends in order from here
  // The shell's convention for a death by signal: SIGTERM, 15, gives 143.
  throw RunEnded{128 + signal};
}

}  // namespace velk
