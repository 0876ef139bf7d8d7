// The terminal display on Windows: the game in the console it was started from. The screen
// goes out through the terminal's screen code as UTF-8 with virtual terminal sequences
// (ENABLE_VIRTUAL_TERMINAL_PROCESSING, Windows 10 and later); the keys come from the
// console's key events (ReadConsoleInputW). Ctrl+C is a key here and ends the run with 130;
// where the console still sends it as an event (Ctrl+Break, or a console that keeps its
// processed input), the display's handler notes it and the run ends the same way. The
// console gone ends the run as a terminal gone does (129).
#include <windows.h>

#include <algorithm>
#include <atomic>
#include <string>

#include "console/machine/console.h"
#include "console/services/messages.h"
#include "console/services/run_end.h"
#include "host/kit/typed_keys.h"
#include "host/terminal/console_keys.h"
#include "host/terminal/console_screen.h"
#include "host/terminal/terminal_display.h"

namespace velk {
namespace terminal {
namespace {

constexpr int kStatusInterrupt = 130;
constexpr int kStatusConsoleGone = 129;

uint64_t NowMs() { return GetTickCount64(); }

// Ctrl+C or Ctrl+Break sent as a console event: noted for the run's thread, which the event
// wakes from its wait.
std::atomic<bool> interrupted{false};
HANDLE wake = nullptr;

BOOL WINAPI NoteInterrupt(DWORD event) {
  if (event != CTRL_C_EVENT && event != CTRL_BREAK_EVENT) return FALSE;
  interrupted = true;
  if (wake != nullptr) SetEvent(wake);
  return TRUE;
}

AmbiguousWidth AmbiguousOf(const DisplayOptions& options) {
  // The console of Windows 10 and Windows Terminal draw them narrow.
  return options.ambiguousWidth == 2 ? AmbiguousWidth::kWide : AmbiguousWidth::kNarrow;
}

class ConsoleDisplay final : public Display {
 public:
  explicit ConsoleDisplay(const DisplayOptions& options)
      : options_(options), screen_(AmbiguousOf(options)) {}
  ~ConsoleDisplay() override { Close(); }

  bool Open(std::string* refusal);

  void Show(const Console& console) override {
    console_ = &console;
    ReadInput();
    Draw();
  }

  void PollKeys(std::deque<uint8_t>& keys) override {
    ReadInput();
    typed_.HandOver(keys);
  }

  bool WaitForKeys(std::deque<uint8_t>& keys) override {
    for (;;) {
      ReadInput();
      if (!typed_.Empty() || !keys.empty()) {
        typed_.HandOver(keys);
        return true;
      }
      Draw();
      WaitForInput(INFINITE);
    }
  }

  void SoundBell() override {
    ReadInput();
    Draw();
    if (!options_.fast) SleepUntil(lastBell_ + PauseMilliseconds(PauseKind::kBellGap));
    if (!options_.mute) Write("\a");
    lastBell_ = NowMs();
  }

  void Pause(PauseKind kind) override {
    ReadInput();
    Draw();
    if (options_.fast) return;
    const uint64_t length = static_cast<uint64_t>(PauseMilliseconds(kind));
    SleepUntil(kind == PauseKind::kBellGap ? lastBell_ + length : NowMs() + length);
  }

  void SetGraphicsHidden(bool hidden) override {
    graphicsHidden_ = hidden;
    Draw();
  }

  void SetEntryCursor(bool on, int row, int column) override {
    screen_.SetEntryCursor(on, row, column);
  }

  void Finish(int) override { Close(); }

 private:
  void Close();
  void Write(const std::string& bytes);
  void Draw();
  void ReadInput();
  void WaitForInput(DWORD timeoutMs);
  void SleepUntil(uint64_t deadline);
  void ShowKanaMode();
  int WindowRows() const;
  void EndRun(int status);

  DisplayOptions options_;
  ConsoleScreen screen_;
  ConsoleKeyReader reader_;
  TypedKeys typed_;
  HANDLE input_ = INVALID_HANDLE_VALUE;
  HANDLE output_ = INVALID_HANDLE_VALUE;
  DWORD inputMode_ = 0, outputMode_ = 0;
  UINT outputCodePage_ = 0;
  bool open_ = false;
  bool ending_ = false;
  const Console* console_ = nullptr;
  bool graphicsHidden_ = false;
  uint64_t lastBell_ = 0;
  std::string kanaShown_;
};

bool ConsoleDisplay::Open(std::string* refusal) {
  input_ = GetStdHandle(STD_INPUT_HANDLE);
  output_ = GetStdHandle(STD_OUTPUT_HANDLE);
  if (!GetConsoleMode(input_, &inputMode_) || !GetConsoleMode(output_, &outputMode_)) return false;
  if (!SetConsoleMode(output_, outputMode_ | ENABLE_PROCESSED_OUTPUT |
                                   ENABLE_VIRTUAL_TERMINAL_PROCESSING |
                                   DISABLE_NEWLINE_AUTO_RETURN)) {
    if (refusal != nullptr) {
      *refusal = _(
          "velk: this console does not take virtual terminal sequences (Windows 10 and later "
          "do); use --display=window");
    }
    return false;
  }
  // Keys as they are typed: no line editing, no echo, Ctrl+C a key of its own.
  SetConsoleMode(input_, ENABLE_WINDOW_INPUT | ENABLE_EXTENDED_FLAGS);
  outputCodePage_ = GetConsoleOutputCP();
  SetConsoleOutputCP(CP_UTF8);
  interrupted = false;
  wake = CreateEventW(nullptr, FALSE, FALSE, nullptr);
  SetConsoleCtrlHandler(NoteInterrupt, TRUE);
  open_ = true;
  Write(ConsoleScreen::Enter());
  screen_.Invalidate();
  return true;
}

void ConsoleDisplay::Close() {
  if (!open_) return;
  open_ = false;
  Write(ConsoleScreen::Leave());
  SetConsoleMode(input_, inputMode_);
  SetConsoleMode(output_, outputMode_);
  if (outputCodePage_ != 0) SetConsoleOutputCP(outputCodePage_);
  SetConsoleCtrlHandler(NoteInterrupt, FALSE);
  if (wake != nullptr) CloseHandle(wake);
  wake = nullptr;
}

void ConsoleDisplay::EndRun(int status) {
  if (ending_) return;  // the run is ending already: let it end in order
  ending_ = true;
  throw RunEnded{status};
}

void ConsoleDisplay::Write(const std::string& bytes) {
  size_t done = 0;
  while (done < bytes.size()) {
    DWORD written = 0;
    const DWORD part = static_cast<DWORD>(std::min<size_t>(bytes.size() - done, 1 << 16));
    if (!WriteFile(output_, bytes.data() + done, part, &written, nullptr) || written == 0) return;
    done += written;
  }
}

int ConsoleDisplay::WindowRows() const {
  CONSOLE_SCREEN_BUFFER_INFO info;
  if (!GetConsoleScreenBufferInfo(output_, &info)) return kTextRows;
  return std::clamp(info.srWindow.Bottom - info.srWindow.Top + 1, 1, kTextRows);
}

void ConsoleDisplay::Draw() {
  if (!open_ || console_ == nullptr) return;
  Write(screen_.Draw(*console_, graphicsHidden_, WindowRows()));
}

void ConsoleDisplay::ReadInput() {
  if (!open_) return;
  if (interrupted.exchange(false)) EndRun(kStatusInterrupt);
  for (;;) {
    DWORD waiting = 0;
    if (!GetNumberOfConsoleInputEvents(input_, &waiting)) EndRun(kStatusConsoleGone);
    if (waiting == 0) return;
    INPUT_RECORD records[64];
    DWORD read = 0;
    if (!ReadConsoleInputW(input_, records, 64, &read)) EndRun(kStatusConsoleGone);
    for (DWORD i = 0; i < read; ++i) {
      const INPUT_RECORD& record = records[i];
      if (record.EventType == WINDOW_BUFFER_SIZE_EVENT) {
        Write("\x1b[0m\x1b[H\x1b[2J");
        screen_.Invalidate();
        continue;
      }
      if (record.EventType != KEY_EVENT) continue;
      const KEY_EVENT_RECORD& key = record.Event.KeyEvent;
      const ConsoleKeyEvent event{key.bKeyDown != FALSE, key.wVirtualKeyCode,
                                  static_cast<uint16_t>(key.uChar.UnicodeChar),
                                  key.wRepeatCount};
      if (!reader_.Take(event, typed_.Queue())) EndRun(kStatusInterrupt);
    }
    ShowKanaMode();
  }
}

void ConsoleDisplay::WaitForInput(DWORD timeoutMs) {
  const HANDLE handles[] = {input_, wake};
  WaitForMultipleObjects(wake != nullptr ? 2 : 1, handles, FALSE, timeoutMs);
}

void ConsoleDisplay::SleepUntil(uint64_t deadline) {
  for (;;) {
    ReadInput();
    const uint64_t now = NowMs();
    if (now >= deadline) return;
    WaitForInput(static_cast<DWORD>(deadline - now));
  }
}

// The kana mode and the romaji not yet converted, in the console's title.
void ConsoleDisplay::ShowKanaMode() {
  const std::string shown = reader_.KanaOn() ? TitleWithKana("velk", true, reader_.Kana())
                            : kanaShown_.empty() ? std::string()
                                                 : std::string("velk");
  if (shown == kanaShown_) return;
  kanaShown_ = shown;
  Write(ConsoleScreen::Title(shown));
}

}  // namespace
}  // namespace terminal

std::unique_ptr<Display> MakeTerminalDisplay(const DisplayOptions& options, std::string* refusal) {
  auto display = std::make_unique<terminal::ConsoleDisplay>(options);
  if (!display->Open(refusal)) return nullptr;
  return display;
}

}  // namespace velk
