// The window display: the composed screen in an SDL2 window, the keyboard from SDL's key
// and text events, the bell as a short square-wave tone through SDL audio.
//
// The run is one thread. Every call of the display handles the window's events, so the
// window stays responsive (moved, resized, exposed, closed) during every wait, pause and
// run of bells. Waiting sleeps in SDL's event wait; the screen is composed again only when
// the console changed or a blink is due.
#include <SDL.h>
#include <signal.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "console/machine/console.h"
#include "console/machine/key_codes.h"
#include "console/machine/screen_image.h"
#include "console/services/messages.h"
#include "console/services/run_end.h"
#include "host/kit/blink_clock.h"
#include "host/kit/kana_keys.h"
#include "host/kit/pasted_text.h"
#include "host/kit/redraw_pace.h"
#include "host/kit/screenshot.h"
#include "host/kit/typed_keys.h"
#include "host/kit/window_notices.h"
#include "host/kit/window_picture_fit.h"
#include "host/window/window_bell.h"
#include "host/window/window_display.h"
#include "host/window/window_keys.h"
#include "host/window/window_picture.h"
#include "host/window/window_signals.h"
#include "host/window/window_video.h"

namespace velk {

namespace {

class WindowDisplay final : public Display {
 public:
  explicit WindowDisplay(const DisplayOptions& options) : options_(options) {}
  ~WindowDisplay() override { Close(); }

  bool Open();
  bool OpenOnce();
  const std::string& OpenError() const { return openError_; }

  void Show(const Console& shown) override {
    shown_ = &shown;
    const Uint64 now = SDL_GetTicks64();
    if (pace_.Changed(now)) {
      HandlePendingEvents();
      Redraw();
    }
  }

  void PollKeys(std::deque<uint8_t>& keys) override {
    HandlePendingEvents();
    typed_.HandOver(keys);
    // The run polls while a shell command works: keep its output and the window painted.
    const Uint64 now = SDL_GetTicks64();
    if (needsRender_ || pace_.Due(now) ||
        blink_.TextTurned(now) || blink_.CursorTurned(now)) {
      Redraw();
    }
  }

  bool WaitForKeys(std::deque<uint8_t>& keys) override {
    signals_.Watch();
    for (;;) {
      HandlePendingEvents();
      typed_.HandOver(keys);
      if (!keys.empty()) return true;
      Redraw();
      bell_.ReleaseIdle(bellEnd_);
      SDL_Event event;
      if (SDL_WaitEventTimeout(&event, WaitTimeout())) HandleEvent(event);
      signals_.EndOnSignal();
    }
  }

  void SoundBell() override {
    HandlePendingEvents();
    Redraw();
    if (options_.fast) {
      // As short as it can be: a click of a tone, and no waiting for it.
      if (OpenBell() && bell_.Quiet()) bell_.QueueTone(kFastBellToneMilliseconds, 0);
      return;
    }
    WaitUntil(bellEnd_);  // the bell before this one has been heard
    if (OpenBell()) bell_.QueueTone(kBellToneMs, kBellGapMs);
    bellEnd_ = SDL_GetTicks64() + kBellToneMs + kBellGapMs;
  }

  void Pause(PauseKind kind) override {
    if (kind != PauseKind::kRoundTopReseeds) Redraw();
    WaitUntil(PauseEnd(kind, SDL_GetTicks64(), bellEnd_, options_.fast));
  }

  void SetGraphicsHidden(bool) override {
    // The console holds the setting; show it now, since a command runs next.
    pace_.Mark();
    HandlePendingEvents();
    Redraw();
  }

  void Finish(int) override { Close(); }
  void SetTitle(const std::string& utf8Title) override;
  void ShowStopReason(const std::string& utf8Reason) override;

  void SetEntryCursor(bool on, int row, int column) override {
    blink_.SetEntryCursor(on, row, column, static_cast<double>(SDL_GetTicks64()));
  }

 private:
  void Close();

  // The bell's device, when the window is open and not mute.
  bool OpenBell() { return window_ != nullptr && !options_.mute && bell_.Open(); }

  void HandlePendingEvents() {
    SDL_Event event;
    while (SDL_PollEvent(&event)) HandleEvent(event);
  }

  // Lets time pass until deadline, handling events and keeping the screen up to date.
  void WaitUntil(Uint64 deadline) {
    signals_.Watch();
    for (;;) {
      HandlePendingEvents();
      Redraw();
      const Uint64 now = SDL_GetTicks64();
      if (now >= deadline) return;
      Uint64 wait = deadline - now;
      const int blink = blink_.MillisecondsToTurn(static_cast<double>(now));
      if (blink >= 0) wait = std::min<Uint64>(wait, static_cast<Uint64>(blink));
      if (signals_.Chained()) wait = std::min<Uint64>(wait, kSignalLookMs);
      SDL_Event event;
      if (SDL_WaitEventTimeout(&event, static_cast<int>(std::max<Uint64>(wait, 1)))) {
        HandleEvent(event);
      }
      signals_.EndOnSignal();
    }
  }

  // How long a key wait may sleep: until the next blink, or until the bell's sound has
  // ended so that the audio device can be let go, and no longer than the look at the end
  // signals.
  int WaitTimeout() const {
    const Uint64 now = SDL_GetTicks64();
    int timeout = blink_.MillisecondsToTurn(static_cast<double>(now));
    if (bell_.IsOpen()) {
      const int untilQuiet = bellEnd_ > now ? static_cast<int>(bellEnd_ - now) + 20 : 20;
      timeout = timeout < 0 ? untilQuiet : std::min(timeout, untilQuiet);
    }
    if (signals_.Chained()) timeout = timeout < 0 ? kSignalLookMs : std::min(timeout, kSignalLookMs);
    return timeout;
  }

  void HandleEvent(const SDL_Event& event);
  void TypeKey(const std::string& bytes);
  void TypeText(const char* utf8);
  void SwitchKana(WindowCommand command);
  void Paste();
  void ShowTitle();
  void Redraw();
  void UploadPicture(bool withCursor);
  void Render();
  void ShowScreenshotSaved();
  void ToggleFullscreen();

  DisplayOptions options_;
  SDL_Window* window_ = nullptr;
  SDL_Renderer* renderer_ = nullptr;
  SDL_Texture* texture_ = nullptr;
  WindowBell bell_;
  EndSignalWatch signals_;
  bool videoUp_ = false;
  std::string openError_;  // why the window could not be opened

  const Console* shown_ = nullptr;  // the console last shown
  std::vector<uint8_t> rgb_;
  RedrawPace pace_;
  bool needsRender_ = true;   // the window must be painted again (exposed, resized)
  BlinkClock blink_;
  TypedKeys typed_;           // keys typed and not yet handed over
  Uint64 bellEnd_ = 0;        // when the last bell's tone and gap are over
  KanaKeys kana_;
  std::string titleShown_;    // the title last given to the window
  bool named_ = false;        // the run has named its files in the title
};

// A window that fails to open on a local X server that is there is tried again a few times:
// a server under load may refuse a connection or a resource for a moment. Where nothing is
// there (a dead DISPLAY) the first failure is the answer, so that the run goes on elsewhere
// at once. SDL's reason for the last failure is kept in openError_.
bool WindowDisplay::Open() {
  constexpr int kTries = 4;
  constexpr auto kRetryDelay = std::chrono::milliseconds(250);
  for (int attempt = 1;; ++attempt) {
    openError_.clear();
    if (OpenOnce()) return true;
    if (openError_.empty()) openError_ = SDL_GetError();
    Close();
    if (attempt == kTries || !LocalXServerThere()) return false;
    std::this_thread::sleep_for(kRetryDelay);
  }
}

bool WindowDisplay::OpenOnce() {
  SDL_SetHint(SDL_HINT_VIDEO_ALLOW_SCREENSAVER, "1");
  SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "0");
  SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");  // the run's own end them (see above)
  if (!StartDesktopVideo(openError_)) return false;
  videoUp_ = true;

  int scale = std::clamp(options_.scale, 1, 16);
  SDL_Rect usable;
  if (SDL_GetDisplayUsableBounds(0, &usable) == 0) scale = ScaleThatFits(scale, usable.w, usable.h);
  if (scale != options_.scale && !options_.fullscreen) {
    SayScaleTaken(options_.scale, scale);
  }
  // Hidden until its renderer is there: a renderer of another kind than the window was
  // made for makes the window anew, and the first one is never to be seen.
  Uint32 flags = SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI | SDL_WINDOW_HIDDEN;
  if (options_.fullscreen) flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
  const std::string title = options_.title.empty() ? "velk" : options_.title;
  window_ = SDL_CreateWindow(title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                             kImageWidth * scale, kImageHeight * scale, flags);
  if (window_ == nullptr) return false;
  titleShown_ = title;
  SDL_SetWindowMinimumSize(window_, kImageWidth / 2, kImageHeight / 2);
  renderer_ = SDL_CreateRenderer(window_, -1, 0);
  if (renderer_ == nullptr) renderer_ = SDL_CreateRenderer(window_, -1, SDL_RENDERER_SOFTWARE);
  if (renderer_ == nullptr) return false;
  texture_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_RGB24, SDL_TEXTUREACCESS_STREAMING,
                               kImageWidth, kImageHeight);
  if (texture_ == nullptr) return false;
  SDL_SetTextureScaleMode(texture_, SDL_ScaleModeNearest);
  SDL_ShowWindow(window_);
  SDL_StartTextInput();
  rgb_.assign(static_cast<size_t>(kImageWidth) * kImageHeight * 3, 0);
  SDL_UpdateTexture(texture_, nullptr, rgb_.data(), kImageWidth * 3);
  Render();
  return true;
}

void WindowDisplay::Close() {
  signals_.Unwatch();
  bell_.Close();
  if (texture_ != nullptr) SDL_DestroyTexture(texture_);
  if (renderer_ != nullptr) SDL_DestroyRenderer(renderer_);
  if (window_ != nullptr) SDL_DestroyWindow(window_);
  texture_ = nullptr;
  renderer_ = nullptr;
  window_ = nullptr;
  if (videoUp_) {
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    SDL_Quit();
    videoUp_ = false;
  }
}

void WindowDisplay::HandleEvent(const SDL_Event& event) {
  switch (event.type) {
    case SDL_QUIT:
      throw RunEnded{0};
    case SDL_WINDOWEVENT:
      if (event.window.event == SDL_WINDOWEVENT_CLOSE) throw RunEnded{0};
      if (event.window.event == SDL_WINDOWEVENT_EXPOSED ||
          event.window.event == SDL_WINDOWEVENT_SIZE_CHANGED ||
          event.window.event == SDL_WINDOWEVENT_RESTORED) {
        needsRender_ = true;
      }
      break;
    case SDL_RENDER_TARGETS_RESET:
    case SDL_RENDER_DEVICE_RESET:
      pace_.Mark();
      needsRender_ = true;
      break;
    case SDL_KEYDOWN: {
      const SDL_Keycode key = event.key.keysym.sym;
      const Uint16 modifiers = event.key.keysym.mod;
      switch (CommandOfKey(key, modifiers)) {
        case WindowCommand::kToggleFullscreen:
          if (event.key.repeat == 0) ToggleFullscreen();
          break;
        case WindowCommand::kScreenshot:
          if (event.key.repeat == 0) ShowScreenshotSaved();
          break;
        case WindowCommand::kKana:
        case WindowCommand::kKatakana:
          if (event.key.repeat == 0) SwitchKana(CommandOfKey(key, modifiers));
          break;
        case WindowCommand::kPaste:
          Paste();
          break;
        case WindowCommand::kInterrupt:
          throw RunEnded{128 + SIGINT};
        case WindowCommand::kNone:
          TypeKey(BytesOfKey(key, modifiers));
          break;
      }
      break;
    }
    case SDL_TEXTINPUT:
      TypeText(event.text.text);
      break;
    default:
      break;
  }
}

// A key that types no character, through the kana mode when it is on.
void WindowDisplay::TypeKey(const std::string& bytes) {
  if (bytes.empty()) return;
  typed_.Type(kana_.Key(bytes));
  if (kana_.On()) ShowTitle();
}

// Typed text, through the kana mode when it is on.
void WindowDisplay::TypeText(const char* utf8) {
  typed_.Type(kana_.On() ? kana_.Text(utf8) : BytesOfText(utf8));
  if (kana_.On()) ShowTitle();
}

// Ctrl+V, Shift+Insert: the clipboard's text is typed, as if an input method had sent it;
// a character with no CP932 form is dropped with a bell of the window's own (the game's
// count of bells is not touched).
void WindowDisplay::Paste() {
  char* text = SDL_GetClipboardText();
  if (text == nullptr) return;
  int dropped = 0;
  const std::string bytes = BytesOfPaste(text, dropped);
  SDL_free(text);
  if (kana_.On()) {
    typed_.Type(kana_.Flush());
    ShowTitle();
  }
  typed_.Type(bytes);
  if (dropped > 0 && OpenBell() && bell_.Quiet()) bell_.QueueTone(kBellToneMs, 0);
}

void WindowDisplay::SwitchKana(WindowCommand command) {
  typed_.Type(kana_.Switch(command == WindowCommand::kKana));
  ShowTitle();
}

void WindowDisplay::ShowTitle() {
  if (window_ == nullptr) return;
  const std::string title = kana_.Title(options_.title.empty() ? "velk" : options_.title);
  if (title == titleShown_) return;
  titleShown_ = title;
  SDL_SetWindowTitle(window_, title.c_str());
}

// Composes the screen again when the console changed or the blink phase turned, puts the
// picture in the window with the entry's cursor in its phase, and paints the window when
// that or an expose asks for it.
void WindowDisplay::Redraw() {
  if (window_ == nullptr) return;
  const double now = static_cast<double>(SDL_GetTicks64());
  const bool blink = BlinkClock::TextOn(now);
  const bool cursor = blink_.CursorOn(now);
  bool composed = false;
  if (shown_ != nullptr && (pace_.Pending() || blink_.TextTurned(now))) {
    ComposeScreen(*shown_, blink, rgb_);
    composed = true;
    pace_.Composed();
    blink_.Composed(blink, HasBlinkingText(*shown_));
  }
  if (composed || blink_.CursorTurned(now)) {
    UploadPicture(cursor);
    blink_.Handed(cursor);
    needsRender_ = true;
  }
  if (needsRender_) Render();
}

// The composed screen into the window's texture, with the entry's cursor when it shows.
// The cursor is the window's own: it is drawn on the way to the texture and taken out of
// the composed screen again, which stays the console's picture.
void WindowDisplay::UploadPicture(bool withCursor) {
  const EntryCursor& at = blink_.Cursor();
  if (withCursor) InvertEntryCursor(rgb_, at.row, at.column);
  SDL_UpdateTexture(texture_, nullptr, rgb_.data(), kImageWidth * 3);
  if (withCursor) InvertEntryCursor(rgb_, at.row, at.column);
}

void WindowDisplay::Render() {
  needsRender_ = false;
  PaintCentred(renderer_, texture_);
}

void WindowDisplay::ToggleFullscreen() {
  const bool full = (SDL_GetWindowFlags(window_) & SDL_WINDOW_FULLSCREEN_DESKTOP) != 0;
  SDL_SetWindowFullscreen(window_, full ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP);
  needsRender_ = true;
}

void WindowDisplay::SetTitle(const std::string& utf8Title) {
  options_.title = utf8Title;
  named_ = true;
  titleShown_.clear();
  ShowTitle();
}

// The title bar takes the error's line in place of the files' names. A stop before the run
// has named its files (a character not found at start-up) leaves the program's name alone:
// the title never names a file as the run's that the run does not have.
void WindowDisplay::ShowStopReason(const std::string& utf8Reason) {
  if (!named_) return;
  options_.title = utf8Reason;
  titleShown_.clear();
  ShowTitle();
}

// F12: the composed screen as a PNG in the current directory, named in the title bar.
void WindowDisplay::ShowScreenshotSaved() {
  const std::string note = SaveScreenshot(shown_ != nullptr ? *shown_ : console);
  const std::string title = options_.title.empty() ? "velk" : options_.title;
  titleShown_ = kana_.Title(title) + note;
  SDL_SetWindowTitle(window_, titleShown_.c_str());
}

}  // namespace

std::unique_ptr<Display> MakeWindowDisplay(const DisplayOptions& options, std::string* why) {
  auto display = std::make_unique<WindowDisplay>(options);
  if (!display->Open()) {
    if (why != nullptr) *why = display->OpenError();
    return nullptr;
  }
  return display;
}

}  // namespace velk
