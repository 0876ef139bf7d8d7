#include "console/command_groups.h"

#include <sys/prctl.h>
#include <sys/wait.h>
#include <time.h>

#include <atomic>
#include <cerrno>
#include <cstdint>
#include <initializer_list>

extern char** environ;

namespace velk {
namespace {

constexpr int kMostGroups = kMostCommandGroups;

// How long killed groups are waited for, at most: a process stuck in the kernel may take
// its time to go, and the run must still end.
constexpr int kKillWaitMs = 2000;
constexpr int kStepMs = 5;

// The groups' numbers, 0 in a free slot. Handlers read them; they change only while
// GroupSignalsHeld.
std::atomic<pid_t> groups[kMostGroups];
static_assert(std::atomic<pid_t>::is_always_lock_free, "the signal handlers read the table");
uint64_t notedAt[kMostGroups];  // the order in which the groups were noted
uint64_t notes = 0;

bool subreaper = false;

// Which slots of the table a procedure works on.
struct Choice {
  bool slots[kMostGroups] = {};
  static Choice All() {
    Choice all;
    for (bool& slot : all.slots) slot = true;
    return all;
  }
  static Choice One(int slot) {
    Choice one;
    one.slots[slot] = true;
    return one;
  }
};

// A background process whose shell has ended becomes velk's child instead of init's, so
// that its end is seen here and its group's number stays taken until it is reaped.
void BecomeSubreaper() {
  static bool asked = false;
  if (asked) return;
  asked = true;
  subreaper = prctl(PR_SET_CHILD_SUBREAPER, 1) == 0;
}

// Signal-safe from here to SignalEach.

void SleepMs(int ms) {
  timespec left{0, ms * 1000000L};
  while (nanosleep(&left, &left) != 0 && errno == EINTR) {
  }
}

// Reaps what of the group has ended, without waiting; true when nothing of it is left.
bool ReapEnded(pid_t group) {
  for (;;) {
    const pid_t reaped = waitpid(-group, nullptr, WNOHANG);
    if (reaped > 0) continue;
    if (reaped == 0) return false;
    if (errno == EINTR) continue;
    // No child of velk is in the group. For the subreaper that is all of it; otherwise a
    // process whose parent has ended may still be there, under another parent.
    return subreaper || (kill(-group, 0) != 0 && errno == ESRCH);
  }
}

void SignalEach(int signal) {
  for (const auto& slot : groups) {
    const pid_t group = slot.load();
    if (group != 0) kill(-group, signal);
  }
}

// The rest of this part runs in the program only, never in a handler.

void Forget(int slot) {
  GroupSignalsHeld held;
  groups[slot].store(0);
}

// Reaps and forgets each chosen group whose processes have all ended; true when none of
// them is left.
bool ReapChosen(const Choice& chosen) {
  bool allGone = true;
  for (int i = 0; i < kMostGroups; ++i) {
    const pid_t group = groups[i].load();
    if (!chosen.slots[i] || group == 0) continue;
    GroupSignalsHeld held;
    if (ReapEnded(group)) {
      groups[i].store(0);
    } else {
      allGone = false;
    }
  }
  return allGone;
}

bool WaitForChosen(const Choice& chosen, int ms) {
  for (int waited = 0;; waited += kStepMs) {
    if (ReapChosen(chosen)) return true;
    if (waited >= ms) return false;
    SleepMs(kStepMs);
  }
}

// Ends the chosen groups together: SIGTERM, and SIGKILL for what is left after the grace.
void EndChosen(const Choice& chosen) {
  for (int i = 0; i < kMostGroups; ++i) {
    const pid_t group = groups[i].load();
    if (chosen.slots[i] && group != 0) {
      kill(-group, SIGTERM);
      kill(-group, SIGCONT);  // a stopped process takes SIGTERM once it runs
    }
  }
  if (WaitForChosen(chosen, kCommandGraceMs)) return;
  for (int i = 0; i < kMostGroups; ++i) {
    const pid_t group = groups[i].load();
    if (chosen.slots[i] && group != 0) kill(-group, SIGKILL);
  }
  if (WaitForChosen(chosen, kKillWaitMs)) return;
  // Killed, but not gone yet: they go without velk waiting any longer.
  for (int i = 0; i < kMostGroups; ++i) {
    if (chosen.slots[i]) Forget(i);
  }
}

int SlotOf(pid_t group) {
  for (int i = 0; i < kMostGroups; ++i) {
    if (groups[i].load() == group) return i;
  }
  return -1;
}

// Forgets the groups that have ended since; when every slot is still taken, ends the one
// noted longest ago.
void MakeRoom() {
  ReapChosen(Choice::All());
  int oldest = -1;
  for (int i = 0; i < kMostGroups; ++i) {
    if (groups[i].load() == 0) return;
    if (oldest < 0 || notedAt[i] < notedAt[oldest]) oldest = i;
  }
  EndChosen(Choice::One(oldest));
}

}  // namespace

GroupSignalsHeld::GroupSignalsHeld() {
  sigset_t held;
  sigemptyset(&held);
  for (int signal : {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGALRM, SIGTSTP}) sigaddset(&held, signal);
  sigprocmask(SIG_BLOCK, &held, &before_);
}

GroupSignalsHeld::~GroupSignalsHeld() { sigprocmask(SIG_SETMASK, &before_, nullptr); }

int SpawnInOwnGroup(pid_t& leader, const char* path, const posix_spawn_file_actions_t& actions,
                    char* const argv[]) {
  BecomeSubreaper();
  MakeRoom();
  GroupSignalsHeld held;
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  posix_spawnattr_setflags(&attributes,
                           POSIX_SPAWN_SETPGROUP | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
  posix_spawnattr_setpgroup(&attributes, 0);  // a new group, numbered as its leader
  posix_spawnattr_setsigmask(&attributes, &held.before());
  // The run ignores SIGXFSZ for itself; a command meets the file-size limit as in a shell.
  sigset_t plain;
  sigemptyset(&plain);
  sigaddset(&plain, SIGXFSZ);
  posix_spawnattr_setsigdefault(&attributes, &plain);
  const int error = posix_spawn(&leader, path, &actions, &attributes, argv, environ);
  posix_spawnattr_destroy(&attributes);
  if (error != 0) return error;
  const int slot = SlotOf(0);  // MakeRoom has left one free
  groups[slot].store(leader);
  notedAt[slot] = ++notes;
  return 0;
}

void ReapCommandGroup(pid_t group) {
  const int slot = SlotOf(group);
  if (slot < 0) return;
  ReapChosen(Choice::One(slot));
}

void EndCommandGroup(pid_t group) {
  const int slot = SlotOf(group);
  if (slot < 0) return;
  EndChosen(Choice::One(slot));
}

void EndCommandGroups() { EndChosen(Choice::All()); }

int CommandGroupCount() {
  int count = 0;
  for (const auto& slot : groups) count += slot.load() != 0;
  return count;
}

void AskCommandGroupsToEnd() {
  const int savedErrno = errno;
  SignalEach(SIGTERM);
  SignalEach(SIGCONT);
  errno = savedErrno;
}

void SignalCommandGroups(int signal) {
  const int savedErrno = errno;
  SignalEach(signal);
  errno = savedErrno;
}

void KillCommandGroups() {
  const int savedErrno = errno;
  SignalEach(SIGKILL);
  // The table is left as it is: the process ends right after this.
  bool left[kMostGroups];
  for (int i = 0; i < kMostGroups; ++i) left[i] = groups[i].load() != 0;
  for (int waited = 0; waited < kKillWaitMs; waited += kStepMs) {
    bool any = false;
    for (int i = 0; i < kMostGroups; ++i) {
      if (left[i]) left[i] = !ReapEnded(groups[i].load());
      any = any || left[i];
    }
    if (!any) break;
    SleepMs(kStepMs);
  }
  errno = savedErrno;
}

}  // namespace velk
