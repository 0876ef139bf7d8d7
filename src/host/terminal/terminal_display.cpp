#include "host/terminal/terminal_display.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <optional>
#include <string>

#include "console/machine/console.h"
#include "console/services/encoding.h"
#include "console/services/messages.h"
#include "console/services/run_end.h"
#include "host/kit/typed_keys.h"
#include "host/terminal/entry_cursor_bytes.h"
#include "host/terminal/terminal_charset.h"
#include "host/terminal/terminal_keys.h"
#include "host/terminal/terminal_probe.h"
#include "host/terminal/terminal_screen.h"
#include "host/terminal/terminal_shell.h"
#include "host/terminal/terminal_signals.h"

namespace velk {
namespace terminal {
namespace {

using Clock = std::chrono::steady_clock;

// As much of a UTF-8 notice as `columns` hold, whole characters only: ASCII takes one
// column, anything else (the Japanese of a translation) two.
std::string FirstColumns(const std::string& utf8, int columns) {
  size_t end = 0;
  int used = 0;
  while (end < utf8.size()) {
    const unsigned char lead = static_cast<unsigned char>(utf8[end]);
    const int width = lead < 0x80 ? 1 : 2;
    if (used + width > columns) break;
    used += width;
    end += std::max<size_t>(Utf8SequenceLength(lead), 1);
  }
  return utf8.substr(0, std::min(end, utf8.size()));
}

bool displayActive = false;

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
      decoder_.Flush(typed_.Queue());
    }
    typed_.HandOver(keys);
  }

  bool WaitForKeys(std::deque<uint8_t>& keys) override {
    for (;;) {
      HandleSignals();
      ReadInput();
      if (!typed_.Empty() || !keys.empty()) {
        typed_.HandOver(keys);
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
          decoder_.Flush(typed_.Queue());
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
    entryCursor_.Set(on, row, column);
  }

  void Finish(int) override {
    if (!open_) return;
    Draw();  // the last screen stays in the terminal
    Close();
  }

 private:
  void Close();
  void HandleSignals();
  void EndRun(int status);
  bool WaitEvent(int timeoutMs);
  void ReadInput();
  void ShowKanaMode();
  void Draw();
  void CheckSize();
  void LearnTerminal();
  void WaitUntilLargeEnough();
  void SleepUntil(Clock::time_point deadline);

  int inputFd_;
  int outputFd_;
  DisplayOptions options_;
  TerminalTraits traits_;
  CharsetEncoder encoder_;  // for the title and the question of widths
  ScreenWriter writer_;
  Frame frame_{};
  KeyDecoder decoder_;
  TypedKeys typed_;  // read from the terminal, not handed over yet
  const Console* console_ = nullptr;
  bool graphicsHidden_ = false;
  bool tooSmall_ = false;
  int rows_ = kTextRows;
  int columns_ = kTextColumns;
  bool inputClosed_ = false;
  bool ending_ = false;  // RunEnded has been thrown
  bool open_ = false;
  EntryCursorBytes entryCursor_;  // the terminal's cursor at the entry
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
      if (!decoder_.Feed(static_cast<uint8_t>(byte), typed_.Queue())) shared.interrupted = 1;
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

// The player's own shell, with the terminal (terminal_shell.h); then raw mode and the screen
// drawn again.
bool TerminalDisplay::RunInteractiveShell() {
  if (!open_) return false;
  HandleSignals();
  RestoreTerminal();
  RunShellOnTerminal(inputFd_, outputFd_);
  EnterRawMode();
  CheckSize();
  WriteRaw(outputFd_, "\x1b[0m\x1b[H\x1b[2J");
  writer_.Invalidate();
  Draw();
  HandleSignals();
  return true;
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
      if (!decoder_.Feed(buffer[i], typed_.Queue())) EndRun(130);  // Ctrl+C as a byte
    }
    ShowKanaMode();
    if (tooSmall_) {
      // The player cannot see what the keys would answer: none of them is game input.
      decoder_.Flush(typed_.Queue());
      typed_.Drop();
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
  entryCursor_.Place(out);
  WriteRaw(outputFd_, out.data(), out.size());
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
    const std::string notice =
        FormatText(_("velk needs 80x24, this terminal is %dx%d"), columns_, rows_);
    const std::string out =
        "\x1b[?25l\x1b[0m\x1b[H\x1b[2J" + encoder_.Text(FirstColumns(notice, columns_));
    WriteRaw(outputFd_, out.data(), out.size());
    writer_.Invalidate();
  }
  tooSmall_ = small;
}

void TerminalDisplay::WaitUntilLargeEnough() {
  while (tooSmall_ && open_) {
    WaitEvent(-1);
    if (tooSmall_) {
      decoder_.Flush(typed_.Queue());
      typed_.Drop();  // keys typed while the notice shows are no game input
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
