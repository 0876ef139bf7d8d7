#include "console/services/command_groups.h"

#include <sys/prctl.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdint>
#include <initializer_list>

#include "console/services/child_processes.h"
#include "console/services/group_spawn.h"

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
// The player's own shell's group: asked to end with SIGHUP first, as a terminal that
// closes asks it (an interactive shell ignores SIGTERM).
std::atomic<bool> hangUp[kMostGroups];
static_assert(std::atomic<bool>::is_always_lock_free, "the signal handlers read the table");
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
// that its end is seen here and its group's number stays taken until it is reaped, and so
// that whatever left its group (setsid) is still found among velk's children at the end.
void BecomeSubreaper() {
  static bool asked = false;
  if (asked) return;
  asked = true;
  subreaper = prctl(PR_SET_CHILD_SUBREAPER, 1) == 0;
}

// Signal-safe from here to the end of EveryChild.

void SleepMs(int ms) {
  timespec left{0, ms * 1000000L};
  while (nanosleep(&left, &left) != 0 && errno == EINTR) {
  }
}

// Whether velk may have a child at all: false only when the system says it has none (one
// call, where listing the children reads /proc for each thread: a run that started no
// command ends without that). A child is left as it was, reaped or not.
#ifdef __WALL
constexpr int kEveryKindOfChild = __WALL;  // Linux: the clone(2) children too
#else
constexpr int kEveryKindOfChild = 0;
#endif

bool MayHaveChildren() {
  const int savedErrno = errno;
  siginfo_t info{};
  int result;
  do {
    result = waitid(P_ALL, 0, &info, WEXITED | WSTOPPED | WCONTINUED | WNOHANG | WNOWAIT | kEveryKindOfChild);
  } while (result != 0 && errno == EINTR);
  const bool none = result != 0 && errno == ECHILD;
  errno = savedErrno;
  return !none;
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

void AskToEnd(int slot) {
  const pid_t group = groups[slot].load();
  if (group == 0) return;
  if (hangUp[slot].load()) kill(-group, SIGHUP);
  kill(-group, SIGTERM);
  kill(-group, SIGCONT);  // a stopped process takes them once it runs
}

// Every child of velk, for the run's end: what a command moved out of its group, and what
// velk adopted from it. Each child is signalled only between being listed and being
// reaped here, so that an id is never signalled once it may be another process's. A child
// in velk's own process group is none of these but a helper of the program itself (the
// sanitizers' symbolizer, say), and is left alone: every command starts a group of its own.
class EveryChild {
 public:
  // SIGTERM (and SIGCONT) to each child that has not been asked before.
  void Ask() {
    pid_t children[kMostListed];
    const int count = Listed(children);
    for (int i = 0; i < count; ++i) {
      if (WasAsked(children[i])) continue;
      kill(children[i], SIGTERM);
      kill(children[i], SIGCONT);
      if (askedCount_ < kMostListed) asked_[askedCount_++] = children[i];
    }
  }

  // SIGKILL to each child.
  void Kill() {
    pid_t children[kMostListed];
    const int count = Listed(children);
    for (int i = 0; i < count; ++i) kill(children[i], SIGKILL);
  }

  // Reaps every child that has ended; true when none is left.
  bool Reap() {
    pid_t children[kMostListed];
    const int count = Listed(children);
    int left = 0;
    for (int i = 0; i < count; ++i) {
      pid_t reaped;
      do {
        reaped = waitpid(children[i], nullptr, WNOHANG);
      } while (reaped < 0 && errno == EINTR);
      if (reaped == children[i] || (reaped < 0 && errno == ECHILD)) {
        Unask(children[i]);
      } else {
        ++left;
      }
    }
    return left == 0;
  }

 private:
  // Children listed at once; more are found in the next round, once these have gone.
  static constexpr int kMostListed = 1024;

  // The children listed, but for those in velk's own process group.
  static int Listed(pid_t* children) {
    if (!MayHaveChildren()) return 0;
    const int count = ListChildProcesses(children, kMostListed);
    const pid_t own = getpgrp();
    int kept = 0;
    for (int i = 0; i < count; ++i) {
      if (getpgid(children[i]) != own) children[kept++] = children[i];
    }
    return kept;
  }

  bool WasAsked(pid_t pid) const {
    for (int i = 0; i < askedCount_; ++i) {
      if (asked_[i] == pid) return true;
    }
    return false;
  }
  void Unask(pid_t pid) {
    for (int i = 0; i < askedCount_; ++i) {
      if (asked_[i] == pid) {
        asked_[i] = asked_[--askedCount_];
        return;
      }
    }
  }

  pid_t asked_[kMostListed];
  int askedCount_ = 0;
};

// The rest of this part runs in the program only, never in a handler (EveryChild's Kill
// and Reap excepted).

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

// Waits until the chosen groups have ended, and with every, velk's every child too, for
// ms at most. Between the looks, the children found meanwhile are asked to end, or killed.
bool WaitForChosen(const Choice& chosen, int ms, EveryChild* every, bool killing) {
  for (int waited = 0;; waited += kStepMs) {
    bool gone;
    {
      GroupSignalsHeld held;  // a group whose last process is reaped is forgotten at once
      gone = every == nullptr || every->Reap();
      gone = ReapChosen(chosen) && gone;
    }
    if (gone) return true;
    if (waited >= ms) return false;
    SleepMs(kStepMs);
    if (every != nullptr && killing) every->Kill();
    if (every != nullptr && !killing) every->Ask();
  }
}

// Ends the chosen groups together, and with every, velk's every child too: SIGTERM, and
// SIGKILL for what is left after the grace. A child whose parent ends meanwhile becomes
// velk's child, and is ended in the same way.
void EndChosen(const Choice& chosen, EveryChild* every) {
  for (int i = 0; i < kMostGroups; ++i) {
    if (chosen.slots[i]) AskToEnd(i);
  }
  if (every != nullptr) every->Ask();
  if (WaitForChosen(chosen, kCommandGraceMs, every, false)) return;
  for (int i = 0; i < kMostGroups; ++i) {
    const pid_t group = groups[i].load();
    if (chosen.slots[i] && group != 0) kill(-group, SIGKILL);
  }
  if (every != nullptr) every->Kill();
  if (WaitForChosen(chosen, kKillWaitMs, every, true)) return;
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
  EndChosen(Choice::One(oldest), nullptr);
}

// Notes a group that has just been started, while GroupSignalsHeld.
void Note(pid_t leader, bool hangUpFirst) {
  const int slot = SlotOf(0);  // MakeRoom has left one free
  hangUp[slot].store(hangUpFirst);
  groups[slot].store(leader);
  notedAt[slot] = ++notes;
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
  Note(leader, false);
  return 0;
}

pid_t ForkShellInOwnGroup() {
  BecomeSubreaper();
  MakeRoom();
  GroupSignalsHeld held;
  const pid_t child = fork();
  if (child == 0) {
    setpgid(0, 0);
    return 0;  // the signal mask from before comes back as `held` goes
  }
  if (child < 0) return child;
  setpgid(child, child);  // whichever of the two comes first
  Note(child, true);
  return child;
}

bool LeaderHasEnded(pid_t leader) {
  for (;;) {
    siginfo_t info{};
    if (waitid(P_PID, static_cast<id_t>(leader), &info, WEXITED | WNOHANG | WNOWAIT) == 0) {
      return info.si_pid == leader;
    }
    if (errno != EINTR) return true;  // no such child any more
  }
}

void ReapCommandGroup(pid_t group) {
  const int slot = SlotOf(group);
  if (slot < 0) return;
  ReapChosen(Choice::One(slot));
}

void EndCommandGroup(pid_t group) {
  const int slot = SlotOf(group);
  if (slot < 0) return;
  EndChosen(Choice::One(slot), nullptr);
}

void EndCommandGroups() {
  EveryChild every;
  EndChosen(Choice::All(), &every);
}

int CommandGroupCount() {
  int count = 0;
  for (const auto& slot : groups) count += slot.load() != 0;
  return count;
}

void AskCommandGroupsToEnd() {
  const int savedErrno = errno;
  for (int i = 0; i < kMostGroups; ++i) AskToEnd(i);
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
  EveryChild every;
  every.Kill();
  // The table is left as it is: the process ends right after this. The groups are
  // signalled once only, before anything is reaped here.
  bool left[kMostGroups];
  for (int i = 0; i < kMostGroups; ++i) left[i] = groups[i].load() != 0;
  for (int waited = 0; waited < kKillWaitMs; waited += kStepMs) {
    bool any = !every.Reap();
    for (int i = 0; i < kMostGroups; ++i) {
      if (left[i]) left[i] = !ReapEnded(groups[i].load());
      any = any || left[i];
    }
    if (!any) break;
    SleepMs(kStepMs);
    every.Kill();
  }
  errno = savedErrno;
}

}  // namespace velk
