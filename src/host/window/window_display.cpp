// The window display: the composed screen in an SDL2 window, the keyboard from SDL's key
// and text events, the bell as a short square-wave tone through SDL audio.
//
// The run is one thread. Every call of the display handles the window's events, so the
// window stays responsive (moved, resized, exposed, closed) during every wait, pause and
// run of bells. Waiting sleeps in SDL's event wait; the screen is composed again only when
// the console changed or a blink is due.
#include <SDL.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <iterator>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "console/machine/console.h"
#include "console/services/encoding.h"
#include "console/machine/kana_input.h"
#include "console/machine/key_codes.h"
#include "console/services/run_end.h"
#include "console/machine/screen_image.h"
#include "host/window/window_display.h"
#include "host/window/window_keys.h"

namespace velk {

namespace {

// Standard error sent to /dev/null while it lives, and put back after.
class QuietStderr {
 public:
  QuietStderr() : saved_(dup(STDERR_FILENO)) {
    const int null = open("/dev/null", O_WRONLY | O_CLOEXEC);
    if (saved_ >= 0 && null >= 0) dup2(null, STDERR_FILENO);
    if (null >= 0) close(null);
  }
  ~QuietStderr() {
    if (saved_ < 0) return;
    dup2(saved_, STDERR_FILENO);
    close(saved_);
  }
  QuietStderr(const QuietStderr&) = delete;
  QuietStderr& operator=(const QuietStderr&) = delete;

 private:
  int saved_;
};

// One bell: a tone, then silence until the next may start, so that a run of bells is
// heard one by one.
constexpr int kBellHz = 2000;
constexpr Uint64 kBellToneMs = kBellToneMilliseconds;
constexpr Uint64 kBellGapMs = PauseMilliseconds(PauseKind::kBellGap) - kBellToneMs;
constexpr int kSampleRate = 48000;
constexpr Sint16 kBellAmplitude = 6000;

constexpr Uint64 kBlinkPhaseMs = kBlinkPhaseMilliseconds;

// A burst of drawing is shown once it is done, or every this often while it goes on.
constexpr Uint64 kRedrawIntervalMs = 20;

// The end signals that a handler of the run (console/services/end_signals.h) notes. SDL is told to
// leave them alone, so that they end the run with 128 + the signal as in the terminal, not
// as a closed window. The run's handler notes the signal for the run's next call of the
// display, but a key wait sleeps in SDL's event wait, which goes on waiting through a
// signal; so while the window is open its handler is chained behind one that notes the
// signal here too, and the window's waits look at the note every kSignalLookMs.
constexpr int kEndSignals[] = {SIGTERM, SIGHUP, SIGINT};
constexpr int kEndSignalCount = sizeof kEndSignals / sizeof kEndSignals[0];
constexpr int kSignalLookMs = 50;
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
    if (!dirty_) {
      dirty_ = true;
      dirtySince_ = now;
    } else if (now - dirtySince_ >= kRedrawIntervalMs) {
      HandlePendingEvents();
      Redraw();
    }
  }

  void PollKeys(std::deque<uint8_t>& keys) override {
    HandlePendingEvents();
    MoveKeys(keys);
    // The run polls while a shell command works: keep its output and the window painted.
    const Uint64 now = SDL_GetTicks64();
    if (needsRender_ || (dirty_ && now - dirtySince_ >= kRedrawIntervalMs) || PhaseTurned(now)) {
      Redraw();
    }
  }

  bool WaitForKeys(std::deque<uint8_t>& keys) override {
    WatchSignals();
    for (;;) {
      HandlePendingEvents();
      MoveKeys(keys);
      if (!keys.empty()) return true;
      Redraw();
      ReleaseIdleAudio();
      SDL_Event event;
      if (SDL_WaitEventTimeout(&event, WaitTimeout())) HandleEvent(event);
      EndOnSignal();
    }
  }

  void SoundBell() override {
    HandlePendingEvents();
    Redraw();
    if (options_.fast) {
      // As short as it can be: a click of a tone, and no waiting for it.
      if (!options_.mute && OpenAudio() && SDL_GetQueuedAudioSize(audio_) == 0) QueueTone(kFastBellToneMilliseconds, 0);
      return;
    }
    WaitUntil(bellEnd_);  // the bell before this one has been heard
    if (!options_.mute && OpenAudio()) QueueTone(kBellToneMs, kBellGapMs);
    bellEnd_ = SDL_GetTicks64() + kBellToneMs + kBellGapMs;
  }

  void Pause(PauseKind kind) override {
    if (kind != PauseKind::kRoundTopReseeds) Redraw();
    Uint64 deadline = SDL_GetTicks64();
    if (!options_.fast) {
      if (kind == PauseKind::kBellGap) {
        deadline = std::max(deadline, bellEnd_);
      } else {
        deadline += static_cast<Uint64>(PauseMilliseconds(kind));
      }
    }
    WaitUntil(deadline);
  }

  void SetGraphicsHidden(bool) override {
    // The console holds the setting; show it now, since a command runs next.
    dirty_ = true;
    HandlePendingEvents();
    Redraw();
  }

  void Finish(int) override { Close(); }
  void SetTitle(const std::string& utf8Title) override;

  void SetEntryCursor(bool on, int row, int column) override {
    if (on == cursor_.on && (!on || (row == cursor_.row && column == cursor_.column))) return;
    cursor_ = EntryCursor{on, row, column};
    cursorSince_ = SDL_GetTicks64();
    cursorMoved_ = true;
  }

 private:
  void Close();
  bool OpenAudio();
  void CloseAudio();
  void QueueTone(Uint64 toneMs, Uint64 silenceMs);
  void ReleaseIdleAudio();

  void MoveKeys(std::deque<uint8_t>& keys) {
    keys.insert(keys.end(), typed_.begin(), typed_.end());
    typed_.clear();
  }

  void Type(const std::string& bytes) {
    for (char byte : bytes) typed_.push_back(static_cast<uint8_t>(byte));
  }

  void HandlePendingEvents() {
    SDL_Event event;
    while (SDL_PollEvent(&event)) HandleEvent(event);
  }

  // Lets time pass until deadline, handling events and keeping the screen up to date.
  void WaitUntil(Uint64 deadline) {
    WatchSignals();
    for (;;) {
      HandlePendingEvents();
      Redraw();
      const Uint64 now = SDL_GetTicks64();
      if (now >= deadline) return;
      Uint64 wait = deadline - now;
      const int blink = BlinkTimeout();
      if (blink >= 0) wait = std::min<Uint64>(wait, static_cast<Uint64>(blink));
      if (SignalsChained()) wait = std::min<Uint64>(wait, kSignalLookMs);
      SDL_Event event;
      if (SDL_WaitEventTimeout(&event, static_cast<int>(std::max<Uint64>(wait, 1)))) {
        HandleEvent(event);
      }
      EndOnSignal();
    }
  }

  // Milliseconds until a blink phase changes, or -1 when nothing on the screen blinks.
  int BlinkTimeout() const {
    const Uint64 now = SDL_GetTicks64();
    int timeout = -1;
    if (hasBlink_) timeout = static_cast<int>(kBlinkPhaseMs - now % kBlinkPhaseMs) + 1;
    if (cursor_.on) {
      const int cursor = static_cast<int>(kBlinkPhaseMs - (now - cursorSince_) % kBlinkPhaseMs) + 1;
      timeout = timeout < 0 ? cursor : std::min(timeout, cursor);
    }
    return timeout;
  }

  // Whether the entry's cursor shows in this phase of its blink.
  bool CursorOn(Uint64 now) const {
    return cursor_.on && ((now - cursorSince_) / kBlinkPhaseMs) % 2 == 0;
  }

  // Whether the picture must be made again for blinking text or the cursor.
  bool PhaseTurned(Uint64 now) const {
    return (hasBlink_ && BlinkOn(now) != blinkShown_) || cursorMoved_ ||
           CursorOn(now) != cursorShown_;
  }

  // Chains the window's note behind the run's handlers of the end signals, the first
  // time the window waits (the run installs them after the window opened).
  void WatchSignals() {
    if (signalsWatched_) return;
    signalsWatched_ = true;
    seenSignal = 0;
    for (int i = 0; i < kEndSignalCount; ++i) {
      struct sigaction now {};
      sigaction(kEndSignals[i], nullptr, &now);
      if ((now.sa_flags & SA_SIGINFO) != 0 || now.sa_handler == SIG_DFL ||
          now.sa_handler == SIG_IGN) {
        continue;
      }
      chained[i] = now;
      struct sigaction noting = now;
      noting.sa_handler = NoteEndSignal;
      chainedOn_[i] = sigaction(kEndSignals[i], &noting, nullptr) == 0;
    }
  }

  // Puts the run's handlers back, where the note is still the window's.
  void UnwatchSignals() {
    for (int i = 0; i < kEndSignalCount; ++i) {
      if (!chainedOn_[i]) continue;
      chainedOn_[i] = false;
      struct sigaction now {};
      sigaction(kEndSignals[i], nullptr, &now);
      if (now.sa_handler == NoteEndSignal) sigaction(kEndSignals[i], &chained[i], nullptr);
    }
    signalsWatched_ = false;
  }

  // Ends the run with 128 + the signal, once an end signal has come during a wait.
  void EndOnSignal() {
    if (seenSignal == 0) return;
    const int signal = seenSignal;
    seenSignal = 0;
    alarm(0);  // the run's last resort: it ends in order from here
    throw RunEnded{128 + signal};
  }

  // How long a key wait may sleep: until the next blink, or until the bell's sound has
  // ended so that the audio device can be let go, and no longer than the look at the end
  // signals.
  int WaitTimeout() const {
    int timeout = BlinkTimeout();
    if (audio_ != 0) {
      const Uint64 now = SDL_GetTicks64();
      const int untilQuiet = bellEnd_ > now ? static_cast<int>(bellEnd_ - now) + 20 : 20;
      timeout = timeout < 0 ? untilQuiet : std::min(timeout, untilQuiet);
    }
    if (SignalsChained()) timeout = timeout < 0 ? kSignalLookMs : std::min(timeout, kSignalLookMs);
    return timeout;
  }

  bool SignalsChained() const {
    return std::find(std::begin(chainedOn_), std::end(chainedOn_), true) != std::end(chainedOn_);
  }

  static bool BlinkOn(Uint64 now) { return (now / kBlinkPhaseMs) % 2 == 0; }

  bool InitVideo();
  void HandleEvent(const SDL_Event& event);
  void TypeKey(const std::string& bytes);
  void TypeText(const char* utf8);
  void SwitchKana(WindowCommand command);
  void Paste();
  void ShowTitle();
  void Redraw();
  void UploadPicture(bool withCursor);
  void Render();
  void SaveScreenshot();
  void ToggleFullscreen();

  DisplayOptions options_;
  SDL_Window* window_ = nullptr;
  SDL_Renderer* renderer_ = nullptr;
  SDL_Texture* texture_ = nullptr;
  SDL_AudioDeviceID audio_ = 0;
  bool noAudio_ = false;  // the audio device could not be opened
  bool videoUp_ = false;
  std::string openError_;  // why the window could not be opened

  const Console* shown_ = nullptr;  // the console last shown
  std::vector<uint8_t> rgb_;
  bool dirty_ = false;        // the console changed since the screen was composed
  Uint64 dirtySince_ = 0;
  bool needsRender_ = true;   // the window must be painted again (exposed, resized)
  bool hasBlink_ = false;     // the screen holds blinking text
  bool blinkShown_ = true;    // the blink phase of the composed screen
  std::deque<uint8_t> typed_;  // keys typed and not yet handed over
  Uint64 bellEnd_ = 0;        // when the last bell's tone and gap are over
  bool kanaOn_ = false;       // romaji typed becomes kana
  KanaComposer kana_;
  std::string titleShown_;    // the title last given to the window
  struct EntryCursor {
    bool on = false;
    int row = 0;     // 1 to 24
    int column = 0;  // 1 to 80
  };
  EntryCursor cursor_;           // the entry's cursor, as the console last told it
  Uint64 cursorSince_ = 0;       // when it last moved: its blink starts there
  bool cursorMoved_ = false;     // it moved, or came or went, since the picture was made
  bool cursorShown_ = false;     // the picture in the window holds it
  bool signalsWatched_ = false;  // the end signals' handlers were looked at
  bool chainedOn_[kEndSignalCount] = {};  // the window's note is chained before them
};

// The desktop's video: only the drivers the environment names (x11 for DISPLAY, wayland
// for WAYLAND_DISPLAY), so that a display that cannot be reached fails here and the run
// goes on elsewhere, never on a driver SDL would try next (its off-screen one opens
// "windows" nobody sees). SDL_VIDEODRIVER, when the person sets it, is theirs: a hint does
// not override it. What SDL and the X library print while a driver is tried goes nowhere;
// a failed try shows only velk's one line.
bool WindowDisplay::InitVideo() {
  std::vector<const char*> drivers;
  if (std::getenv("DISPLAY") != nullptr) drivers.push_back("x11");
  if (std::getenv("WAYLAND_DISPLAY") != nullptr) drivers.push_back("wayland");
  if (drivers.empty()) {
    if (std::getenv("SDL_VIDEODRIVER") == nullptr) {
      openError_ = "neither DISPLAY nor WAYLAND_DISPLAY is set";
      return false;
    }
    drivers.push_back(nullptr);  // the person's own choice
  }
  for (const char* driver : drivers) {
    if (driver != nullptr) SDL_SetHint(SDL_HINT_VIDEODRIVER, driver);
    bool up = false;
    {
      QuietStderr quiet;
      up = SDL_InitSubSystem(SDL_INIT_VIDEO) == 0;
    }
    if (up) return true;
  }
  return false;
}

// Whether DISPLAY names a local X server whose socket is there: one that is running, though
// perhaps too busy to answer at once.
bool LocalXServerThere() {
  const char* display = std::getenv("DISPLAY");
  if (display == nullptr || display[0] != ':') return false;
  const std::string number(display + 1, std::strcspn(display + 1, "."));
  if (number.empty() || number.find_first_not_of("0123456789") != std::string::npos) return false;
  struct stat info;
  return stat(("/tmp/.X11-unix/X" + number).c_str(), &info) == 0 && S_ISSOCK(info.st_mode);
}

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
  if (!InitVideo()) return false;
  videoUp_ = true;

  int scale = std::clamp(options_.scale, 1, 16);
  SDL_Rect usable;
  if (SDL_GetDisplayUsableBounds(0, &usable) == 0) {
    while (scale > 1 && (kImageWidth * scale > usable.w || kImageHeight * scale > usable.h)) --scale;
  }
  if (scale != options_.scale && !options_.fullscreen) {
    std::fprintf(stderr,
                 "velk: --scale=%d is larger than the screen allows; the window takes "
                 "--scale=%d\n",
                 options_.scale, scale);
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
  UnwatchSignals();
  if (audio_ != 0) CloseAudio();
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

// Opens the audio device for a bell; false when there is no sound to be had, and then the
// bells keep their rhythm in silence. What the audio libraries print while a device is
// tried (ALSA's messages about missing cards) goes nowhere; a run without a device says so
// in one line, once.
bool WindowDisplay::OpenAudio() {
  if (audio_ != 0) return true;
  if (window_ == nullptr || noAudio_ || options_.mute) return false;
  {
    QuietStderr quiet;
    if (SDL_WasInit(SDL_INIT_AUDIO) != 0 || SDL_InitSubSystem(SDL_INIT_AUDIO) == 0) {
      SDL_AudioSpec want{};
      want.freq = kSampleRate;
      want.format = AUDIO_S16SYS;
      want.channels = 1;
      want.samples = 512;
      audio_ = SDL_OpenAudioDevice(nullptr, 0, &want, nullptr, 0);
      if (audio_ == 0) SDL_QuitSubSystem(SDL_INIT_AUDIO);
    }
  }
  if (audio_ == 0) {
    noAudio_ = true;  // not tried again for every bell of a run
    std::fputs("velk: no sound device; the bell is silent\n", stderr);
    return false;
  }
  SDL_PauseAudioDevice(audio_, 0);
  return true;
}

void WindowDisplay::QueueTone(Uint64 toneMs, Uint64 silenceMs) {
  const int toneSamples = static_cast<int>(kSampleRate * toneMs / 1000);
  const int silenceSamples = static_cast<int>(kSampleRate * silenceMs / 1000);
  const int halfPeriod = kSampleRate / kBellHz / 2;
  std::vector<Sint16> samples(static_cast<size_t>(toneSamples + silenceSamples), 0);
  for (int i = 0; i < toneSamples; ++i) {
    samples[i] = (i / halfPeriod) % 2 == 0 ? kBellAmplitude : static_cast<Sint16>(-kBellAmplitude);
  }
  SDL_QueueAudio(audio_, samples.data(), static_cast<Uint32>(samples.size() * sizeof(Sint16)));
}

// Lets the audio device go once the last bell has been heard, so that a long wait for a key
// keeps no sound thread busy.
void WindowDisplay::ReleaseIdleAudio() {
  if (audio_ == 0 || SDL_GetTicks64() < bellEnd_ || SDL_GetQueuedAudioSize(audio_) != 0) return;
  CloseAudio();
}

void WindowDisplay::CloseAudio() {
  QuietStderr quiet;  // the audio libraries may speak as the device goes
  SDL_CloseAudioDevice(audio_);
  audio_ = 0;
  SDL_QuitSubSystem(SDL_INIT_AUDIO);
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
      dirty_ = true;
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
          if (event.key.repeat == 0) SaveScreenshot();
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
  if (!kanaOn_) {
    Type(bytes);
    return;
  }
  Type(KanaModeKey(kana_, bytes));
  ShowTitle();
}

// Typed text, through the kana mode when it is on.
void WindowDisplay::TypeText(const char* utf8) {
  if (!kanaOn_) {
    Type(BytesOfText(utf8));
    return;
  }
  Type(KanaModeText(kana_, utf8));
  ShowTitle();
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
  if (kanaOn_) {
    Type(Cp932FromUtf8(kana_.Flush()));
    ShowTitle();
  }
  Type(bytes);
  if (dropped > 0 && !options_.mute && OpenAudio() && SDL_GetQueuedAudioSize(audio_) == 0) {
    QueueTone(kBellToneMs, 0);
  }
}

void WindowDisplay::SwitchKana(WindowCommand command) {
  Type(Cp932FromUtf8(SwitchKanaMode(command == WindowCommand::kKana, kanaOn_, kana_)));
  ShowTitle();
}

void WindowDisplay::ShowTitle() {
  if (window_ == nullptr) return;
  const std::string title =
      TitleWithKana(options_.title.empty() ? "velk" : options_.title, kanaOn_, kana_);
  if (title == titleShown_) return;
  titleShown_ = title;
  SDL_SetWindowTitle(window_, title.c_str());
}

// Composes the screen again when the console changed or the blink phase turned, puts the
// picture in the window with the entry's cursor in its phase, and paints the window when
// that or an expose asks for it.
void WindowDisplay::Redraw() {
  if (window_ == nullptr) return;
  const Uint64 now = SDL_GetTicks64();
  const bool blink = BlinkOn(now);
  const bool cursor = CursorOn(now);
  bool composed = false;
  if (shown_ != nullptr && (dirty_ || (hasBlink_ && blink != blinkShown_))) {
    ComposeScreen(*shown_, blink, rgb_);
    composed = true;
    blinkShown_ = blink;
    dirty_ = false;
    hasBlink_ = HasBlinkingText(*shown_);
  }
  if (composed || cursorMoved_ || cursor != cursorShown_) {
    UploadPicture(cursor);
    cursorMoved_ = false;
    cursorShown_ = cursor;
    needsRender_ = true;
  }
  if (needsRender_) Render();
}

// The composed screen into the window's texture, with the entry's cursor when it shows.
// The cursor is the window's own: it is drawn on the way to the texture and taken out of
// the composed screen again, which stays the console's picture.
void WindowDisplay::UploadPicture(bool withCursor) {
  if (withCursor) InvertEntryCursor(rgb_, cursor_.row, cursor_.column);
  SDL_UpdateTexture(texture_, nullptr, rgb_.data(), kImageWidth * 3);
  if (withCursor) InvertEntryCursor(rgb_, cursor_.row, cursor_.column);
}

// Paints the picture at the largest whole scale that fits, centred on black; a window
// smaller than the picture gets it shrunk to fit.
void WindowDisplay::Render() {
  needsRender_ = false;
  int width = 0, height = 0;
  if (SDL_GetRendererOutputSize(renderer_, &width, &height) != 0 || width <= 0 || height <= 0) return;
  const int whole = std::min(width / kImageWidth, height / kImageHeight);
  SDL_Rect target;
  if (whole >= 1) {
    target.w = kImageWidth * whole;
    target.h = kImageHeight * whole;
  } else {
    const double fit = std::min(static_cast<double>(width) / kImageWidth,
                                static_cast<double>(height) / kImageHeight);
    target.w = std::max(1, static_cast<int>(kImageWidth * fit));
    target.h = std::max(1, static_cast<int>(kImageHeight * fit));
  }
  target.x = (width - target.w) / 2;
  target.y = (height - target.h) / 2;
  SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
  SDL_RenderClear(renderer_);
  SDL_RenderCopy(renderer_, texture_, nullptr, &target);
  SDL_RenderPresent(renderer_);
}

void WindowDisplay::ToggleFullscreen() {
  const bool full = (SDL_GetWindowFlags(window_) & SDL_WINDOW_FULLSCREEN_DESKTOP) != 0;
  SDL_SetWindowFullscreen(window_, full ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP);
  needsRender_ = true;
}

void WindowDisplay::SetTitle(const std::string& utf8Title) {
  options_.title = utf8Title;
  titleShown_.clear();
  ShowTitle();
}

// F12: the composed screen as a PNG in the current directory, named in the title bar.
void WindowDisplay::SaveScreenshot() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  char stamp[32];
  std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &local);
  std::string name = std::string("velk-") + stamp + ".png";
  std::error_code error;
  for (int n = 2; std::filesystem::exists(name, error); ++n) {
    name = std::string("velk-") + stamp + "-" + std::to_string(n) + ".png";
  }
  const Console& shown = shown_ != nullptr ? *shown_ : console;
  const std::string title = options_.title.empty() ? "velk" : options_.title;
  const std::string note = SaveScreenPng(shown, name)
                               ? " - screenshot saved: " + name
                               : " - screenshot could not be saved: " + name;
  titleShown_ = TitleWithKana(title, kanaOn_, kana_) + note;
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
