#include "host/terminal/terminal_display.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <optional>
#include <string>

#include "console/services/command_groups.h"
#include "console/machine/console.h"
#include "console/services/encoding.h"
#include "console/services/run_end.h"
#include "host/terminal/terminal_charset.h"
#include "host/terminal/terminal_keys.h"
#include "host/terminal/terminal_probe.h"
#include "host/terminal/terminal_screen.h"

namespace velk {
namespace terminal {
namespace {

using Clock = std::chrono::steady_clock;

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

SharedState shared;
bool displayActive = false;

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

// The pipe through which a handler wakes a wait in poll(). Neither end blocks: a handler
// must never wait on a full pipe, and draining stops when it is empty. A shell command
// run meanwhile does not inherit it.
bool OpenWakePipe(int (&ends)[2]) {
  if (pipe(ends) != 0) return false;
  for (int fd : ends) {
    fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK);
    fcntl(fd, F_SETFD, FD_CLOEXEC);
  }
  return true;
}

// Before any handler is installed: what they will need, and no events left over from an
// earlier display.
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

void Wake() {
  const int savedErrno = errno;
  const char byte = 1;
  if (write(shared.wakeWrite, &byte, 1) < 0) {
    // The pipe is full: a wake-up is pending anyway.
  }
  errno = savedErrno;
}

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

// While the player's own shell has the terminal: its stop or its end wakes the wait for it.
void OnChild(int) { Wake(); }

void DrainWakePipe() {
  char drain[64];
  while (read(shared.wakeRead, drain, sizeof drain) > 0) {
  }
}

void RestoreAtExit() { RestoreTerminal(); }

// exit() puts the terminal back as well. A hook cannot be taken back, so one serves every
// display of the process.
void RestoreAtExitFromNowOn() {
  static bool installed = false;
  if (!installed) {
    std::atexit(RestoreAtExit);
    installed = true;
  }
}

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

using SavedActions = struct sigaction[kSignalCount];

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

class TerminalDisplay final : public Display {
 public:
  TerminalDisplay(int inputFd, int outputFd, const DisplayOptions& options)
      : inputFd_(inputFd), outputFd_(outputFd), options_(options) {}
  ~TerminalDisplay() override { Close(); }

  bool Open(std::string* refusal);

  void Show(const Console& console) override {
    console_ = &console;
    HandleSignals();
    WaitUntilLargeEnough();
    Draw();
  }

  void PollKeys(std::deque<uint8_t>& keys) override {
    HandleSignals();
    ReadInput();
    if (decoder_.Pending() &&
        Clock::now() - lastInput_ >= std::chrono::milliseconds(kEscapeWaitMs)) {
      decoder_.Flush(typed_);
    }
    HandOver(keys);
  }

  bool WaitForKeys(std::deque<uint8_t>& keys) override {
    for (;;) {
      HandleSignals();
      ReadInput();
      if (!typed_.empty() || !keys.empty()) {
        HandOver(keys);
        return true;
      }
      if (inputClosed_) {
        EndRun(128 + SIGHUP);  // the terminal has gone away
        return false;
      }
      if (console_ != nullptr) {
        WaitUntilLargeEnough();
        Draw();
      }
      int timeout = -1;
      if (decoder_.Pending()) {
        const auto waited =
            std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - lastInput_);
        if (waited.count() >= kEscapeWaitMs) {
          decoder_.Flush(typed_);
          continue;
        }
        timeout = kEscapeWaitMs - static_cast<int>(waited.count());
      }
      WaitEvent(timeout);
    }
  }

  void SoundBell() override {
    HandleSignals();
    Draw();
    if (!options_.fast) SleepUntil(lastBell_ + std::chrono::milliseconds(PauseMilliseconds(PauseKind::kBellGap)));
    if (!options_.mute) WriteRaw(outputFd_, "\a");
    lastBell_ = Clock::now();
  }

  void Pause(PauseKind kind) override {
    HandleSignals();
    Draw();
    if (options_.fast) {
      ReadInput();
      return;
    }
    const auto length = std::chrono::milliseconds(PauseMilliseconds(kind));
    SleepUntil(kind == PauseKind::kBellGap ? lastBell_ + length : Clock::now() + length);
  }

  void SetGraphicsHidden(bool hidden) override {
    graphicsHidden_ = hidden;
    Draw();
  }

  bool RunInteractiveShell() override;

  void SetEntryCursor(bool on, int row, int column) override {
    entry_ = EntryCursor{on, on ? row : 0, on ? column : 0};
  }

  void Finish(int) override {
    if (!open_) return;
    Draw();  // the last screen stays in the terminal
    Close();
  }

 private:
  void Close();
  void WaitForShell(pid_t shell);
  void HandleSignals();
  void EndRun(int status);
  bool WaitEvent(int timeoutMs);
  void ReadInput();
  void ShowKanaMode();
  void Draw();
  void PlaceEntryCursor(std::string& out);
  void CheckSize();
  void LearnTerminal();
  void WaitUntilLargeEnough();
  void SleepUntil(Clock::time_point deadline);

  void HandOver(std::deque<uint8_t>& keys) {
    keys.insert(keys.end(), typed_.begin(), typed_.end());
    typed_.clear();
  }

  int inputFd_;
  int outputFd_;
  DisplayOptions options_;
  TerminalTraits traits_;
  CharsetEncoder encoder_;  // for the title and the question of widths
  ScreenWriter writer_;
  Frame frame_{};
  KeyDecoder decoder_;
  std::deque<uint8_t> typed_;  // read from the terminal, not handed over yet
  const Console* console_ = nullptr;
  bool graphicsHidden_ = false;
  bool tooSmall_ = false;
  int rows_ = kTextRows;
  int columns_ = kTextColumns;
  bool inputClosed_ = false;
  bool ending_ = false;  // RunEnded has been thrown
  bool open_ = false;
  struct EntryCursor {
    bool on = false;
    int row = 0;     // 1 to 24
    int column = 0;  // 1 to 80
    bool operator==(const EntryCursor&) const = default;
  };
  EntryCursor entry_;     // the entry's cursor, as the console last told it
  EntryCursor placedAt_;  // where the terminal shows it
  // The terminal's cursor is shown at the entry, and the writer's own position is kept
  // in the terminal's saved cursor (DECSC) meanwhile.
  bool cursorPlaced_ = false;
  std::string kanaShown_;  // the kana mode as the terminal's title last showed it
  bool titlePushed_ = false;  // the terminal's own title is kept on its title stack
  Clock::time_point lastInput_{};
  Clock::time_point lastBell_{};
  SavedActions oldActions_{};
};

bool TerminalDisplay::Open(std::string* refusal) {
  if (displayActive || !isatty(inputFd_) || !isatty(outputFd_)) return false;
  // A locale that cannot show Japanese is said before the terminal is touched.
  const std::string codeset = LocaleCodeset();
  const std::optional<Charset> charset = CharsetOfCodeset(codeset);
  if (!charset) {
    if (refusal != nullptr) *refusal = CharsetRefusal(codeset);
    return false;
  }
  traits_.charset = *charset;
  termios saved{};
  if (tcgetattr(inputFd_, &saved) != 0) return false;
  int wake[2];
  if (!OpenWakePipe(wake)) return false;
  ShareWithHandlers(inputFd_, outputFd_, saved, wake);
  displayActive = true;
  open_ = true;
  RestoreAtExitFromNowOn();
  InstallSignalHandlers(oldActions_);
  EnterRawMode();
  LearnTerminal();
  CheckSize();
  writer_.Invalidate();
  return true;
}

// The terminal's set and how wide it draws characters of ambiguous width (asked when the
// command line does not say), for the writer and the key decoder. What the player typed
// meanwhile is kept as typed.
void TerminalDisplay::LearnTerminal() {
  encoder_ = CharsetEncoder(traits_.charset);
  decoder_ = KeyDecoder(traits_.charset);
  if (options_.ambiguousWidth == 1 || options_.ambiguousWidth == 2) {
    traits_.ambiguous =
        options_.ambiguousWidth == 2 ? AmbiguousWidth::kWide : AmbiguousWidth::kNarrow;
  } else {
    std::string typed;
    traits_.ambiguous = ProbeAmbiguousWidth(inputFd_, outputFd_, encoder_, kProbeWaitMs, typed);
    for (char byte : typed) {
      if (!decoder_.Feed(static_cast<uint8_t>(byte), typed_)) shared.interrupted = 1;
    }
  }
  writer_ = ScreenWriter(traits_);
}

void TerminalDisplay::Close() {
  if (!open_) return;
  if (titlePushed_) WriteRaw(outputFd_, "\x1b[23;2t");  // the terminal's own title again
  open_ = false;
  RestoreTerminal();
  alarm(0);
  RestoreSignalHandlers(oldActions_);
  close(shared.wakeRead);
  close(shared.wakeWrite);
  shared.wakeRead = shared.wakeWrite = -1;
  shared.interrupted = 0;
  shared.endSignal = 0;
  displayActive = false;
}

// The player's own shell, with the terminal: its modes as found at the start, the shell's
// own process group in the foreground until the shell ends, then raw mode and the screen
// drawn again. The shell's group is noted with the commands' groups
// (console/services/command_groups.h), so that whatever ends the run ends the shell as well.
// The run's own folder is not the shell's business: a cd there ends with it.
bool TerminalDisplay::RunInteractiveShell() {
  if (!open_) return false;
  HandleSignals();
  const char* chosen = getenv("SHELL");
  const std::string program = chosen != nullptr && *chosen != '\0' ? chosen : "/bin/sh";
  const char* argv[] = {program.c_str(), nullptr};
  RestoreTerminal();
  {
    // tcsetpgrp from a group that is not (or no longer) in the foreground must not stop velk.
    const TtouHeld held;
    struct sigaction onChild {};
    struct sigaction oldOnChild {};
    onChild.sa_handler = OnChild;
    onChild.sa_flags = SA_RESTART;
    sigemptyset(&onChild.sa_mask);
    sigaction(SIGCHLD, &onChild, &oldOnChild);
    shared.ownGroup = getpgrp();
    shared.handedOver = 1;
    const pid_t shell = ForkShellInOwnGroup();
    if (shell == 0) {
      tcsetpgrp(inputFd_, getpid());
      for (int fd : {0, 1, 2}) {
        const int from = fd == 0 ? inputFd_ : outputFd_;
        if (from != fd) dup2(from, fd);
      }
      struct sigaction plain {};
      plain.sa_handler = SIG_DFL;
      sigemptyset(&plain.sa_mask);
      for (const SignalHandling& handling : kSignalHandling) {
        sigaction(handling.signal, &plain, nullptr);
      }
      sigaction(SIGPIPE, &plain, nullptr);
      sigaction(SIGXFSZ, &plain, nullptr);  // which the run itself ignores
      sigaction(SIGCHLD, &plain, nullptr);
      sigset_t none;
      sigemptyset(&none);
      sigprocmask(SIG_SETMASK, &none, nullptr);
      execvp(argv[0], const_cast<char**>(argv));
      _exit(127);
    }
    if (shell > 0) {
      tcsetpgrp(inputFd_, shell);
      WaitForShell(shell);
    }
    TakeBackFromShell();
    sigaction(SIGCHLD, &oldOnChild, nullptr);
  }
  EnterRawMode();
  CheckSize();
  WriteRaw(outputFd_, "\x1b[0m\x1b[H\x1b[2J");
  writer_.Invalidate();
  Draw();
  HandleSignals();
  return true;
}

// Until the player's shell has ended. A shell that stops (suspend, or before it had the
// terminal) gets the terminal and goes on. When the run is to end, the shell has been asked
// to end as a closing terminal asks it (by the handler, at once), and is killed after the
// grace if it is still there.
void TerminalDisplay::WaitForShell(pid_t shell) {
  for (;;) {
    if (LeaderHasEnded(shell)) {
      ReapCommandGroup(shell);  // what it left in its group stays until the run ends
      return;
    }
    siginfo_t stopped{};
    if (waitid(P_PID, static_cast<id_t>(shell), &stopped, WSTOPPED | WNOHANG) == 0 &&
        stopped.si_pid == shell) {
      tcsetpgrp(inputFd_, shell);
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

void TerminalDisplay::EndRun(int status) {
  if (ending_) return;  // the run is ending already: let it end in order
  ending_ = true;
  throw RunEnded{status};
}

void TerminalDisplay::HandleSignals() {
  if (!open_) return;
  DrainWakePipe();
  if (shared.interrupted) EndRun(130);
  if (shared.endSignal) {
    alarm(0);
    EndRun(128 + shared.endSignal);
  }
  if (shared.continued || shared.resized) {
    shared.continued = 0;
    shared.resized = 0;
    CheckSize();
    writer_.Invalidate();
    Draw();
  }
}

bool TerminalDisplay::WaitEvent(int timeoutMs) {
  pollfd fds[2] = {{inputClosed_ ? -1 : inputFd_, POLLIN, 0}, {shared.wakeRead, POLLIN, 0}};
  const int n = poll(fds, 2, timeoutMs);
  if (n == 0) return false;
  if (n > 0 && (fds[0].revents & (POLLIN | POLLHUP | POLLERR)) != 0) ReadInput();
  return true;
}

void TerminalDisplay::ReadInput() {
  if (!open_) return;
  while (!inputClosed_) {
    pollfd fd = {inputFd_, POLLIN, 0};
    if (poll(&fd, 1, 0) <= 0 || (fd.revents & (POLLIN | POLLHUP | POLLERR)) == 0) return;
    uint8_t buffer[256];
    const ssize_t n = read(inputFd_, buffer, sizeof buffer);
    if (n < 0 && (errno == EINTR || errno == EAGAIN)) return;
    if (n <= 0) {
      inputClosed_ = true;
      return;
    }
    lastInput_ = Clock::now();
    for (ssize_t i = 0; i < n; ++i) {
      if (!decoder_.Feed(buffer[i], typed_)) EndRun(130);  // Ctrl+C as a byte
    }
    ShowKanaMode();
    if (tooSmall_) {
      // The player cannot see what the keys would answer: none of them is game input.
      decoder_.Flush(typed_);
      typed_.clear();
    }
  }
}

// The kana mode and the romaji not yet converted, in the terminal's title: "velk - かな [k]".
// The terminal's own title is pushed on its title stack when the mode is first used.
void TerminalDisplay::ShowKanaMode() {
  const KanaComposer& kana = decoder_.Kana();
  std::string shown;
  if (decoder_.KanaOn()) {
    shown = TitleWithKana("velk", true, kana);
  } else if (titlePushed_) {
    shown = "velk";
  }
  if (shown == kanaShown_) return;
  kanaShown_ = shown;
  std::string out;
  if (!titlePushed_) {
    out += "\x1b[22;2t";
    titlePushed_ = true;
  }
  out += "\x1b]2;" + encoder_.Text(shown) + "\x07";
  WriteRaw(outputFd_, out.data(), out.size());
}

void TerminalDisplay::Draw() {
  if (!open_ || console_ == nullptr || tooSmall_) return;
  BuildFrame(*console_, graphicsHidden_, frame_, traits_);
  std::string out;
  writer_.Render(frame_, out, rows_);
  PlaceEntryCursor(out);
  WriteRaw(outputFd_, out.data(), out.size());
}

// During an entry the terminal's own cursor stands at the cell of the next character, and
// is hidden otherwise. The screen writer counts on the cursor being where it left it: its
// position is saved (DECSC) before the cursor goes to the entry and restored (DECRC, with
// the pen saved with it) before the writer writes again.
void TerminalDisplay::PlaceEntryCursor(std::string& out) {
  static constexpr char kSave[] = "\0337";                     // DECSC
  static constexpr char kHideAndRestore[] = "\x1b[?25l\0338";  // DECRC
  const bool written = !out.empty();
  if (written && cursorPlaced_) out.insert(0, kHideAndRestore);
  if (!entry_.on) {
    if (cursorPlaced_ && !written) out += kHideAndRestore;
    cursorPlaced_ = false;
    return;
  }
  if (cursorPlaced_ && !written && entry_ == placedAt_) return;
  if (written || !cursorPlaced_) out += kSave;
  out += "\x1b[" + std::to_string(entry_.row) + ";" + std::to_string(entry_.column) + "H\x1b[?25h";
  placedAt_ = entry_;
  cursorPlaced_ = true;
}

void TerminalDisplay::CheckSize() {
  winsize size{};
  if (ioctl(outputFd_, TIOCGWINSZ, &size) == 0 && size.ws_row > 0 && size.ws_col > 0) {
    rows_ = size.ws_row;
    columns_ = size.ws_col;
  } else {
    rows_ = kTextRows;  // unknown: assume the terminal fits
    columns_ = kTextColumns;
  }
  shared.rows = rows_;
  // Row 25 is never written by text: 24 rows are enough.
  const bool small = rows_ < kTextRows - 1 || columns_ < kTextColumns;
  if (small) {
    std::string notice = "velk needs 80x24, this terminal is " + std::to_string(columns_) + "x" +
                         std::to_string(rows_);
    if (static_cast<int>(notice.size()) > columns_) notice.resize(static_cast<size_t>(columns_));
    const std::string out = "\x1b[?25l\x1b[0m\x1b[H\x1b[2J" + notice;
    WriteRaw(outputFd_, out.data(), out.size());
    writer_.Invalidate();
  }
  tooSmall_ = small;
}

void TerminalDisplay::WaitUntilLargeEnough() {
  while (tooSmall_ && open_) {
    WaitEvent(-1);
    if (tooSmall_) {
      decoder_.Flush(typed_);
      typed_.clear();  // keys typed while the notice shows are no game input
    }
    HandleSignals();
  }
}

void TerminalDisplay::SleepUntil(Clock::time_point deadline) {
  for (;;) {
    HandleSignals();
    const auto left = deadline - Clock::now();
    if (left <= Clock::duration::zero()) return;
    // Round up, so that the wait never ends a little early and turns into a spin.
    const auto ms = std::chrono::ceil<std::chrono::milliseconds>(left).count();
    if (!WaitEvent(static_cast<int>(ms))) return;
  }
}

}  // namespace

std::unique_ptr<Display> MakeTerminalDisplayOn(int inputFd, int outputFd,
                                               const DisplayOptions& options,
                                               std::string* refusal) {
  auto display = std::make_unique<TerminalDisplay>(inputFd, outputFd, options);
  if (!display->Open(refusal)) return nullptr;
  return display;
}

}  // namespace terminal

std::unique_ptr<Display> MakeTerminalDisplay(const DisplayOptions& options, std::string* refusal) {
  return terminal::MakeTerminalDisplayOn(STDIN_FILENO, STDOUT_FILENO, options, refusal);
}

}  // namespace velk
