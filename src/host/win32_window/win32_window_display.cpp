// The window display on Windows: the composed screen (console/machine/screen_image.h) in a
// window painted with GDI at a whole scale, the keyboard from the key and character
// messages (the input method's text comes as WM_IME_CHAR or WM_CHAR), the bell as a short
// tone through the wave output.
//
// The run is one thread, and the window's messages are handled in every call of the
// display, so the window stays responsive during every wait, pause and run of bells. The
// window procedure only notes what happened (keys typed, the window closed, Ctrl+C): an
// exception never passes through the system's frames, and the display's own loop ends the
// run once the message has been handled.
#include "host/win32_window/win32_window_display.h"

#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "console/machine/console.h"
#include "console/machine/screen_image.h"
#include "console/services/encoding.h"
#include "console/services/run_end.h"
#include "host/kit/blink_clock.h"
#include "host/kit/kana_keys.h"
#include "host/kit/pasted_text.h"
#include "host/kit/redraw_pace.h"
#include "host/kit/screenshot.h"
#include "host/kit/typed_keys.h"
#include "host/kit/utf16_units.h"
#include "host/kit/window_picture_fit.h"
#include "host/win32_window/win32_window_bell.h"
#include "host/win32_window/win32_window_keys.h"
#include "host/kit/window_notices.h"

namespace velk {

namespace {

constexpr wchar_t kClassName[] = L"velk.window";
constexpr int kStatusInterrupt = 130;  // Ctrl+C, as in a terminal

uint64_t NowMs() { return GetTickCount64(); }

std::wstring Wide(const std::string& utf8) {
  if (utf8.empty()) return {};
  const int length = MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()),
                                         nullptr, 0);
  std::wstring wide(static_cast<size_t>(length), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), wide.data(), length);
  return wide;
}

std::string Utf8(const wchar_t* wide) {
  const int length = WideCharToMultiByte(CP_UTF8, 0, wide, -1, nullptr, 0, nullptr, nullptr);
  if (length <= 1) return {};
  std::string utf8(static_cast<size_t>(length), '\0');
  WideCharToMultiByte(CP_UTF8, 0, wide, -1, utf8.data(), length, nullptr, nullptr);
  utf8.pop_back();  // the terminating NUL
  return utf8;
}

KeyModifiers HeldModifiers() {
  return {GetKeyState(VK_CONTROL) < 0, GetKeyState(VK_SHIFT) < 0, GetKeyState(VK_MENU) < 0};
}

class Win32WindowDisplay final : public Display {
 public:
  explicit Win32WindowDisplay(const DisplayOptions& options) : options_(options) {}
  ~Win32WindowDisplay() override { Close(); }

  bool Open(std::string& why);

  void Show(const Console& shown) override {
    shown_ = &shown;
    const uint64_t now = NowMs();
    if (pace_.Changed(now)) {
      HandlePendingMessages();
      Redraw();
    }
  }

  void PollKeys(std::deque<uint8_t>& keys) override {
    HandlePendingMessages();
    typed_.HandOver(keys);
    const uint64_t now = NowMs();
    if (pace_.Due(now) || blink_.TextTurned(now) ||
        blink_.CursorTurned(now)) {
      Redraw();
    }
  }

  bool WaitForKeys(std::deque<uint8_t>& keys) override {
    for (;;) {
      HandlePendingMessages();
      typed_.HandOver(keys);
      if (!keys.empty()) return true;
      Redraw();
      bell_.ReleaseIdle(NowMs(), bellEnd_);
      WaitForMessages(WaitTimeout());
    }
  }

  void SoundBell() override {
    HandlePendingMessages();
    Redraw();
    if (options_.fast) {
      if (OpenBell() && bell_.Quiet()) bell_.QueueTone(kFastBellToneMilliseconds);
      return;
    }
    WaitUntil(bellEnd_);  // the bell before this one has been heard
    if (OpenBell()) bell_.QueueTone(kBellToneMilliseconds);
    bellEnd_ = NowMs() + PauseMilliseconds(PauseKind::kBellGap);
  }

  void Pause(PauseKind kind) override {
    if (kind != PauseKind::kRoundTopReseeds) Redraw();
    WaitUntil(PauseEnd(kind, NowMs(), bellEnd_, options_.fast));
  }

  void SetGraphicsHidden(bool) override {
    pace_.Mark();  // the console holds the setting; show it now, since a command runs next
    HandlePendingMessages();
    Redraw();
  }

  void Finish(int) override { Close(); }

  void SetEntryCursor(bool on, int row, int column) override {
    blink_.SetEntryCursor(on, row, column, static_cast<double>(NowMs()));
  }

  void SetTitle(const std::string& utf8Title) override {
    options_.title = utf8Title;
    named_ = true;
    ShowTitle();
  }

  // The title bar takes the error's line in place of the files' names, once the run has
  // named its files (the title never names a file as the run's that the run does not have).
  void ShowStopReason(const std::string& utf8Reason) override {
    if (!named_) return;
    options_.title = utf8Reason;
    ShowTitle();
  }

 private:
  static LRESULT CALLBACK Procedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
  LRESULT Handle(UINT message, WPARAM wParam, LPARAM lParam);

  void Close();
  bool OpenBell() { return window_ != nullptr && !options_.mute && bell_.Open(); }

  // Handles the window's messages so far; then ends the run when one of them asked for it.
  void HandlePendingMessages() {
    MSG message;
    while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
      if (message.message == WM_QUIT) ending_ = 0;
      TranslateMessage(&message);
      DispatchMessageW(&message);
    }
    if (ending_) {
      const int status = *ending_;
      ending_.reset();
      throw RunEnded{status};
    }
  }

  // Waits for the next message, at most timeoutMs.
  static void WaitForMessages(int timeoutMs) {
    MsgWaitForMultipleObjectsEx(0, nullptr, timeoutMs < 0 ? INFINITE : static_cast<DWORD>(timeoutMs),
                                QS_ALLINPUT, MWMO_INPUTAVAILABLE);
  }

  // Lets time pass until deadline, handling messages and keeping the screen up to date.
  void WaitUntil(uint64_t deadline) {
    for (;;) {
      HandlePendingMessages();
      Redraw();
      const uint64_t now = NowMs();
      if (now >= deadline) return;
      uint64_t wait = deadline - now;
      const int blink = blink_.MillisecondsToTurn(static_cast<double>(now));
      if (blink >= 0) wait = std::min<uint64_t>(wait, static_cast<uint64_t>(blink));
      WaitForMessages(static_cast<int>(std::max<uint64_t>(wait, 1)));
    }
  }

  // How long a key wait may sleep: until the next blink, or until the bell's sound has
  // ended so that the wave output can be let go.
  int WaitTimeout() const {
    const uint64_t now = NowMs();
    int timeout = blink_.MillisecondsToTurn(static_cast<double>(now));
    if (bell_.IsOpen()) {
      const int untilQuiet = bellEnd_ > now ? static_cast<int>(bellEnd_ - now) + 20 : 20;
      timeout = timeout < 0 ? untilQuiet : std::min(timeout, untilQuiet);
    }
    return timeout;
  }

  void KeyDown(unsigned virtualKey, bool repeat);
  void TypeKey(const std::string& bytes);
  void TypeText(const std::string& utf8);
  void Paste();
  void ShowTitle();
  void Redraw();
  void Paint();
  void ToggleFullscreen();
  void ShowScreenshotSaved();

  DisplayOptions options_;
  HWND window_ = nullptr;
  Win32Bell bell_;
  std::optional<int> ending_;  // a message asked the run to end with this status

  const Console* shown_ = nullptr;  // the console last shown
  std::vector<uint8_t> rgb_;        // the composed screen
  std::vector<uint8_t> bgrx_;       // what the window paints: with the cursor, as GDI takes it
  RedrawPace pace_;
  BlinkClock blink_;
  TypedKeys typed_;
  Utf16Units units_;
  uint64_t bellEnd_ = 0;  // when the last bell's tone and gap are over
  KanaKeys kana_;
  std::wstring titleShown_;
  std::string note_;  // what the title says after the files' names (a screenshot saved)
  bool named_ = false;
  bool fullscreen_ = false;
  WINDOWPLACEMENT placement_{};  // the window before fullscreen
};

bool Win32WindowDisplay::Open(std::string& why) {
  // Pixels as they are: a screen scaled by the system would blur the picture.
  SetProcessDPIAware();
  const HINSTANCE instance = GetModuleHandleW(nullptr);
  WNDCLASSEXW windowClass{};
  windowClass.cbSize = sizeof windowClass;
  windowClass.style = CS_HREDRAW | CS_VREDRAW;
  windowClass.lpfnWndProc = Procedure;
  windowClass.hInstance = instance;
  windowClass.hCursor = LoadCursorW(nullptr, reinterpret_cast<LPCWSTR>(IDC_ARROW));
  windowClass.hIcon = LoadIconW(instance, MAKEINTRESOURCEW(1));
  windowClass.hbrBackground = static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH));
  windowClass.lpszClassName = kClassName;
  if (RegisterClassExW(&windowClass) == 0 && GetLastError() != ERROR_CLASS_ALREADY_EXISTS) {
    why = "the window class could not be registered (error " + std::to_string(GetLastError()) + ")";
    return false;
  }
  RECT work{0, 0, 0, 0};
  SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0);
  int scale = std::clamp(options_.scale, 1, 16);
  if (work.right > work.left) scale = ScaleThatFits(scale, work.right - work.left, work.bottom - work.top);
  const DWORD style = WS_OVERLAPPEDWINDOW;
  RECT frame{0, 0, kImageWidth * scale, kImageHeight * scale};
  AdjustWindowRectEx(&frame, style, FALSE, 0);
  const std::wstring title = Wide(options_.title.empty() ? "velk" : options_.title);
  window_ = CreateWindowExW(0, kClassName, title.c_str(), style, CW_USEDEFAULT, CW_USEDEFAULT,
                            frame.right - frame.left, frame.bottom - frame.top, nullptr, nullptr,
                            instance, this);
  if (window_ == nullptr) {
    why = "the window could not be made (error " + std::to_string(GetLastError()) + ")";
    return false;
  }
  // Said once the window is there: a try that finds no desktop says nothing of its own.
  if (scale != options_.scale && !options_.fullscreen) {
    SayScaleTaken(options_.scale, scale);
  }
  titleShown_ = title;
  rgb_.assign(static_cast<size_t>(kImageWidth) * kImageHeight * 3, 0);
  bgrx_.assign(static_cast<size_t>(kImageWidth) * kImageHeight * 4, 0);
  // Fullscreen before it shows: a window is never seen at its first size on the way there.
  if (options_.fullscreen) ToggleFullscreen();
  ShowWindow(window_, SW_SHOWNORMAL);
  UpdateWindow(window_);
  SetForegroundWindow(window_);
  return true;
}

void Win32WindowDisplay::Close() {
  bell_.Close();
  if (window_ != nullptr) {
    SetWindowLongPtrW(window_, GWLP_USERDATA, 0);
    DestroyWindow(window_);
    window_ = nullptr;
  }
}

LRESULT CALLBACK Win32WindowDisplay::Procedure(HWND window, UINT message, WPARAM wParam,
                                               LPARAM lParam) {
  if (message == WM_NCCREATE) {
    const auto* create = reinterpret_cast<const CREATESTRUCTW*>(lParam);
    SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(create->lpCreateParams));
  }
  auto* display = reinterpret_cast<Win32WindowDisplay*>(GetWindowLongPtrW(window, GWLP_USERDATA));
  if (display == nullptr || display->window_ != window) {
    return DefWindowProcW(window, message, wParam, lParam);
  }
  return display->Handle(message, wParam, lParam);
}

LRESULT Win32WindowDisplay::Handle(UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_CLOSE:  // the close box, Alt+F4
      ending_ = 0;
      return 0;
    case WM_ERASEBKGND:
      return 1;  // the picture and its black border are painted whole
    case WM_PAINT:
      Paint();
      return 0;
    case WM_KEYDOWN:
      KeyDown(static_cast<unsigned>(wParam), (lParam & (1L << 30)) != 0);
      return 0;
    case WM_SYSKEYDOWN:
      // Alt+Return is the window's; every other Alt key (Alt+F4, Alt+Space) is the system's.
      if (wParam == VK_RETURN) {
        if ((lParam & (1L << 30)) == 0) ToggleFullscreen();
        return 0;
      }
      if (wParam == VK_F10) {  // F10 alone comes as a system key: it types nothing here
        return 0;
      }
      break;
    case WM_SYSCHAR:
      if (wParam == '\r') return 0;  // Alt+Return: no beep of the menu's
      break;
    case WM_IME_CHAR:  // the input method's text, one character at a time
    case WM_CHAR:
      TypeText(TextOfCharacter(units_.Take(static_cast<uint16_t>(wParam))));
      return 0;
    default:
      break;
  }
  return DefWindowProcW(window_, message, wParam, lParam);
}

void Win32WindowDisplay::KeyDown(unsigned virtualKey, bool repeat) {
  const KeyModifiers held = HeldModifiers();
  const WindowCommand command = CommandOfVirtualKey(virtualKey, held);
  switch (command) {
    case WindowCommand::kToggleFullscreen:
      if (!repeat) ToggleFullscreen();
      return;
    case WindowCommand::kScreenshot:
      if (!repeat) ShowScreenshotSaved();
      return;
    case WindowCommand::kKana:
    case WindowCommand::kKatakana:
      if (!repeat) {
        typed_.Type(kana_.Switch(command == WindowCommand::kKana));
        ShowTitle();
      }
      return;
    case WindowCommand::kPaste:
      Paste();
      return;
    case WindowCommand::kInterrupt:
      ending_ = kStatusInterrupt;
      return;
    case WindowCommand::kNone:
      TypeKey(BytesOfVirtualKey(virtualKey, held));
      return;
  }
}

// A key that types no character, through the kana mode when it is on.
void Win32WindowDisplay::TypeKey(const std::string& bytes) {
  if (bytes.empty()) return;
  typed_.Type(kana_.Key(bytes));
  if (kana_.On()) ShowTitle();
}

// Typed text, through the kana mode when it is on.
void Win32WindowDisplay::TypeText(const std::string& utf8) {
  if (utf8.empty()) return;
  typed_.Type(kana_.On() ? kana_.Text(utf8) : Cp932FromUtf8(utf8));
  if (kana_.On()) ShowTitle();
}

// Ctrl+V, Shift+Insert: the clipboard's text is typed, as if an input method had sent it;
// a character with no CP932 form is dropped with a bell of the window's own (the game's
// count of bells is not touched).
void Win32WindowDisplay::Paste() {
  std::string text;
  if (!OpenClipboard(window_)) return;
  if (HANDLE data = GetClipboardData(CF_UNICODETEXT)) {
    if (const auto* wide = static_cast<const wchar_t*>(GlobalLock(data))) {
      text = Utf8(wide);
      GlobalUnlock(data);
    }
  }
  CloseClipboard();
  int dropped = 0;
  const std::string bytes = BytesOfPaste(text.c_str(), dropped);
  if (kana_.On()) {
    typed_.Type(kana_.Flush());
    ShowTitle();
  }
  typed_.Type(bytes);
  if (dropped > 0 && OpenBell() && bell_.Quiet()) bell_.QueueTone(kBellToneMilliseconds);
}

void Win32WindowDisplay::ShowTitle() {
  if (window_ == nullptr) return;
  const std::wstring title =
      Wide(kana_.Title(options_.title.empty() ? "velk" : options_.title) + note_);
  if (title == titleShown_) return;
  titleShown_ = title;
  SetWindowTextW(window_, title.c_str());
}

// F12: the composed screen as a PNG in the current directory, named in the title bar.
void Win32WindowDisplay::ShowScreenshotSaved() {
  note_ = SaveScreenshot(shown_ != nullptr ? *shown_ : console);
  ShowTitle();
  note_.clear();  // the next change of the title drops the note
}

// Composes the screen again when the console changed or the blink phase turned, and paints
// the picture with the entry's cursor in its phase.
void Win32WindowDisplay::Redraw() {
  if (window_ == nullptr) return;
  const double now = static_cast<double>(NowMs());
  const bool blink = BlinkClock::TextOn(now);
  const bool cursor = blink_.CursorOn(now);
  bool composed = false;
  if (shown_ != nullptr && (pace_.Pending() || blink_.TextTurned(now))) {
    ComposeScreen(*shown_, blink, rgb_);
    composed = true;
    pace_.Composed();
    blink_.Composed(blink, HasBlinkingText(*shown_));
  }
  if (!composed && !blink_.CursorTurned(now)) return;
  // The cursor is the window's own: drawn on the way to the window and taken out of the
  // composed screen again, which stays the console's picture.
  const EntryCursor& at = blink_.Cursor();
  if (cursor) InvertEntryCursor(rgb_, at.row, at.column);
  for (size_t pixel = 0, count = rgb_.size() / 3; pixel < count; ++pixel) {
    bgrx_[pixel * 4] = rgb_[pixel * 3 + 2];
    bgrx_[pixel * 4 + 1] = rgb_[pixel * 3 + 1];
    bgrx_[pixel * 4 + 2] = rgb_[pixel * 3];
  }
  if (cursor) InvertEntryCursor(rgb_, at.row, at.column);
  blink_.Handed(cursor);
  InvalidateRect(window_, nullptr, FALSE);
  UpdateWindow(window_);
}

// The picture at the largest whole scale that fits, centred on black.
void Win32WindowDisplay::Paint() {
  PAINTSTRUCT paint;
  HDC dc = BeginPaint(window_, &paint);
  RECT client;
  GetClientRect(window_, &client);
  const PictureRect fit = FitPicture(client.right, client.bottom);
  const auto black = static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH));
  const RECT bands[] = {
      {0, 0, client.right, fit.y},
      {0, fit.y + fit.height, client.right, client.bottom},
      {0, fit.y, fit.x, fit.y + fit.height},
      {fit.x + fit.width, fit.y, client.right, fit.y + fit.height},
  };
  for (const RECT& band : bands) {
    if (band.right > band.left && band.bottom > band.top) FillRect(dc, &band, black);
  }
  if (fit.width > 0 && !bgrx_.empty()) {
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof info.bmiHeader;
    info.bmiHeader.biWidth = kImageWidth;
    info.bmiHeader.biHeight = -kImageHeight;  // top-down, as the picture is composed
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    SetStretchBltMode(dc, COLORONCOLOR);
    StretchDIBits(dc, fit.x, fit.y, fit.width, fit.height, 0, 0, kImageWidth, kImageHeight,
                  bgrx_.data(), &info, DIB_RGB_COLORS, SRCCOPY);
  }
  EndPaint(window_, &paint);
}

// Fullscreen: the window without its frame over the whole monitor it stands on; back, the
// window where it was.
void Win32WindowDisplay::ToggleFullscreen() {
  const LONG_PTR style = GetWindowLongPtrW(window_, GWL_STYLE);
  if (!fullscreen_) {
    MONITORINFO monitor{};
    monitor.cbSize = sizeof monitor;
    placement_.length = sizeof placement_;
    if (!GetWindowPlacement(window_, &placement_) ||
        !GetMonitorInfoW(MonitorFromWindow(window_, MONITOR_DEFAULTTOPRIMARY), &monitor)) {
      return;
    }
    // A window made fullscreen before it showed comes back shown.
    if (placement_.showCmd == SW_HIDE) placement_.showCmd = SW_SHOWNORMAL;
    SetWindowLongPtrW(window_, GWL_STYLE, style & ~static_cast<LONG_PTR>(WS_OVERLAPPEDWINDOW));
    const RECT& area = monitor.rcMonitor;
    SetWindowPos(window_, HWND_TOP, area.left, area.top, area.right - area.left,
                 area.bottom - area.top, SWP_NOOWNERZORDER | SWP_FRAMECHANGED);
    fullscreen_ = true;
  } else {
    SetWindowLongPtrW(window_, GWL_STYLE, style | WS_OVERLAPPEDWINDOW);
    SetWindowPlacement(window_, &placement_);
    SetWindowPos(window_, nullptr, 0, 0, 0, 0,
                 SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOOWNERZORDER | SWP_FRAMECHANGED);
    fullscreen_ = false;
  }
  InvalidateRect(window_, nullptr, FALSE);
}

}  // namespace

std::unique_ptr<Display> MakeWin32WindowDisplay(const DisplayOptions& options, std::string* why) {
  auto display = std::make_unique<Win32WindowDisplay>(options);
  std::string reason;
  if (!display->Open(reason)) {
    if (why != nullptr) *why = reason;
    return nullptr;
  }
  return display;
}

}  // namespace velk
