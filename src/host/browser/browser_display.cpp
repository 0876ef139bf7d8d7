// The browser display. The run is one thread, the browser's: every wait of the run (a key,
// a pause, a bell's gap) unwinds to the browser through asyncify and resumes when the page
// hands over an event or the wait's timer is due, so a wait for a key costs no CPU. The
// page (web/velk-page.js, as Module.page) queues its events as text; the display takes them
// whenever the run calls it. The screen is composed again only when the console changed or
// the blink phase turned, and drawn into the canvas once it is (or when the entry's cursor
// blinks or moves).
#include "host/browser/browser_display.h"

#include <emscripten.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "console/machine/console.h"
#include "console/services/encoding.h"
#include "console/machine/kana_input.h"
#include "console/machine/key_codes.h"
#include "console/services/run_end.h"
#include "console/machine/screen_image.h"
#include "host/browser/browser_keys.h"

namespace velk {
namespace {

// The page's side of the display (web/velk-page.js). Each body is one call into the page,
// which keeps the JavaScript in one place.
// clang-format off
EM_JS(void, PageDraw, (const uint8_t* rgb, int size), { Module.page.draw(HEAPU8.subarray(rgb, rgb + size)); });
// The next queued event as UTF-8 into buffer; its length, or -1 when none is queued.
EM_JS(int, PageNextEvent, (char* buffer, int room), { return Module.page.takeEvent(buffer, room); });
// Yields to the browser until an event is queued, or timeoutMs have passed (never, for -1).
EM_ASYNC_JS(void, PageWaitForEvent, (int timeoutMs), { await Module.page.waitForEvent(timeoutMs); });
// The run waits for a key (1) or has one (0), for the scripts that drive the page.
EM_JS(void, PageWaitingForKey, (int waiting), { Module.page.waitingForKey(waiting); });
EM_JS(void, PageBell, (int toneMs), { Module.page.bell(toneMs); });
EM_JS(void, PageTitle, (const char* utf8), { Module.page.title(UTF8ToString(utf8)); });
EM_JS(void, PageFinish, (int status), { Module.page.finish(status); });
EM_JS(double, PageNow, (), { return performance.now(); });
// clang-format on

constexpr double kBlinkPhaseMs = kBlinkPhaseMilliseconds;

// The longest the run keeps the browser from painting and taking its events.
constexpr double kBurstMs = 50;

class BrowserDisplay final : public Display {
 public:
  BrowserDisplay(const DisplayOptions& options, std::optional<std::string> script)
      : options_(options), script_(std::move(script)) {
    if (script_) options_.fast = true;  // the scripted player lets no time pass
  }

  // A long burst of drawing without a wait (a quest that prints on and on) still lets the
  // browser paint and take its events (the stop button) every kBurstMs.
  void Show(const Console& shown) override {
    shown_ = &shown;
    dirty_ = true;
    if (PageNow() - lastYield_ >= kBurstMs) {
      Redraw();
      WaitForEvent(0);
      TakeEvents();
    }
  }

  void PollKeys(std::deque<uint8_t>& keys) override {
    TakeEvents();
    if (!script_) MoveKeys(keys);
  }

  bool WaitForKeys(std::deque<uint8_t>& keys) override {
    if (script_) {
      TakeEvents();
      if (next_ >= script_->size()) return false;
      keys.push_back(static_cast<uint8_t>((*script_)[next_++]));
      return true;
    }
    PageWaitingForKey(1);
    for (;;) {
      TakeEvents();
      MoveKeys(keys);
      if (!keys.empty()) break;
      Redraw();
      WaitForEvent(BlinkTimeout());
    }
    PageWaitingForKey(0);
    return true;
  }

  void SoundBell() override {
    Redraw();
    if (script_) return;  // counted, as the headless display counts it
    if (options_.fast) {
      if (!options_.mute) PageBell(kFastBellToneMilliseconds);
      return;
    }
    WaitUntil(bellEnd_);  // the bell before this one has been heard
    if (!options_.mute) PageBell(kBellToneMilliseconds);
    bellEnd_ = PageNow() + PauseMilliseconds(PauseKind::kBellGap);
  }

  void Pause(PauseKind kind) override {
    if (kind != PauseKind::kRoundTopReseeds) Redraw();
    if (options_.fast) {
      TakeEvents();
      return;
    }
    WaitUntil(kind == PauseKind::kBellGap ? std::max(PageNow(), bellEnd_)
                                          : PageNow() + PauseMilliseconds(kind));
  }

  void SetGraphicsHidden(bool) override { dirty_ = true; }

  // The canvas keeps what the player saw when the run took its last key (the quest's END,
  // the error stop's message, a lost battle's last lines), not the blank screen that the
  // finish leaves in the console after that key. A run that never took a key keeps its
  // last screen.
  void Finish(int status) override {
    if (!waitPicture_.empty()) {
      PageDraw(waitPicture_.data(), static_cast<int>(waitPicture_.size()));
    } else {
      dirty_ = shown_ != nullptr;
      Redraw();
    }
    PageFinish(status);
  }

  // The screen as the run takes a key, without the entry's cursor.
  void TakingKey() override {
    if (shown_ == nullptr) return;
    Redraw();  // composes the screen if it changed
    waitPicture_ = rgb_;
  }

  void SetTitle(const std::string& utf8Title) override {
    title_ = utf8Title;
    ShowTitle();
  }

  void SetEntryCursor(bool on, int row, int column) override {
    if (on == cursor_.on && (!on || (row == cursor_.row && column == cursor_.column))) return;
    cursor_ = EntryCursor{on, row, column};
    cursorSince_ = PageNow();
    cursorMoved_ = true;
  }

 private:
  // Lets time pass until deadline (performance.now()), taking the events that come.
  void WaitUntil(double deadline) {
    for (;;) {
      TakeEvents();
      Redraw();
      const double now = PageNow();
      if (now >= deadline) return;
      int wait = static_cast<int>(deadline - now) + 1;
      const int blink = BlinkTimeout();
      if (blink >= 0) wait = std::min(wait, blink);
      WaitForEvent(wait);
    }
  }

  void WaitForEvent(int timeoutMs) {
    PageWaitForEvent(timeoutMs);
    lastYield_ = PageNow();
  }

  // Milliseconds until blinking text or the cursor changes its phase; -1: never.
  int BlinkTimeout() const {
    const double now = PageNow();
    int timeout = -1;
    if (hasBlink_) timeout = static_cast<int>(kBlinkPhaseMs - std::fmod(now, kBlinkPhaseMs)) + 1;
    if (cursor_.on) {
      const int cursor =
          static_cast<int>(kBlinkPhaseMs - std::fmod(now - cursorSince_, kBlinkPhaseMs)) + 1;
      timeout = timeout < 0 ? cursor : std::min(timeout, cursor);
    }
    return timeout;
  }

  bool CursorOn(double now) const {
    return cursor_.on && static_cast<int64_t>((now - cursorSince_) / kBlinkPhaseMs) % 2 == 0;
  }

  static bool BlinkOn(double now) { return static_cast<int64_t>(now / kBlinkPhaseMs) % 2 == 0; }

  void MoveKeys(std::deque<uint8_t>& keys) {
    keys.insert(keys.end(), typed_.begin(), typed_.end());
    typed_.clear();
  }

  void Type(const std::string& bytes) {
    for (char byte : bytes) typed_.push_back(static_cast<uint8_t>(byte));
  }

  // Every queued event of the page: "key NAME", "text UTF-8" (a typed character, or what an
  // input method composed), "fast on|off", "mute on|off" (the page's switches), "stop" (the
  // page ends the run, with the status of Ctrl+C).
  void TakeEvents() {
    char buffer[1024];
    for (;;) {
      const int length = PageNextEvent(buffer, sizeof buffer);
      if (length < 0) return;
      const std::string event(buffer,
                              static_cast<size_t>(std::min<int>(length, sizeof buffer - 1)));
      if (event == "stop") throw RunEnded{130};
      if (script_) continue;  // the scripted player types alone, fast and silent
      if (event == "fast on" || event == "fast off") options_.fast = event == "fast on";
      if (event == "mute on" || event == "mute off") options_.mute = event == "mute on";
      if (event.rfind("key ", 0) == 0) TypeKey(event.substr(4));
      if (event.rfind("text ", 0) == 0) TypeText(event.substr(5));
    }
  }

  // A key that types no character, through the kana mode when it is on.
  void TypeKey(const std::string& name) {
    const BrowserCommand command = CommandOfKeyName(name);
    if (command != BrowserCommand::kNone) {
      Type(Cp932FromUtf8(SwitchKanaMode(command == BrowserCommand::kKana, kanaOn_, kana_)));
      ShowTitle();
      return;
    }
    const std::string bytes = BytesOfKeyName(name);
    if (bytes.empty()) return;
    if (!kanaOn_) {
      Type(bytes);
      return;
    }
    Type(KanaModeKey(kana_, bytes));
    ShowTitle();
  }

  // Typed text (a character, or what an input method composed), through the kana mode when
  // it is on.
  void TypeText(const std::string& utf8) {
    if (!kanaOn_) {
      Type(Cp932FromUtf8(utf8));
      return;
    }
    Type(KanaModeText(kana_, utf8));
    ShowTitle();
  }

  // The page shows the files of the run, and the kana mode with its pending romaji.
  void ShowTitle() {
    PageTitle(TitleWithKana(title_.empty() ? "velk" : title_, kanaOn_, kana_).c_str());
  }

  // Composes the screen again when the console changed or the blink phase turned, and
  // hands it to the page.
  void Redraw() {
    if (shown_ == nullptr) return;
    const double now = PageNow();
    const bool blink = BlinkOn(now);
    const bool cursor = CursorOn(now);
    const bool compose = dirty_ || (hasBlink_ && blink != blinkShown_);
    if (!compose && !cursorMoved_ && cursor == cursorShown_) return;
    if (compose) {
      ComposeScreen(*shown_, blink, rgb_);
      blinkShown_ = blink;
      dirty_ = false;
      hasBlink_ = HasBlinkingText(*shown_);
    }
    // The cursor is the page's own: drawn into the picture it is handed, then taken out of
    // the composed screen again, which stays the console's.
    if (cursor) InvertEntryCursor(rgb_, cursor_.row, cursor_.column);
    PageDraw(rgb_.data(), static_cast<int>(rgb_.size()));
    if (cursor) InvertEntryCursor(rgb_, cursor_.row, cursor_.column);
    cursorMoved_ = false;
    cursorShown_ = cursor;
  }

  DisplayOptions options_;
  std::optional<std::string> script_;  // the scripted keys
  size_t next_ = 0;                    // the next scripted key
  const Console* shown_ = nullptr;
  std::vector<uint8_t> rgb_;
  std::vector<uint8_t> waitPicture_;  // the screen as the run took its last key
  bool dirty_ = false;
  bool hasBlink_ = false;
  bool blinkShown_ = true;
  std::deque<uint8_t> typed_;
  double bellEnd_ = 0;
  double lastYield_ = 0;  // when the run last let the browser run
  bool kanaOn_ = false;
  KanaComposer kana_;
  std::string title_;
  struct EntryCursor {
    bool on = false;
    int row = 0;
    int column = 0;
  };
  EntryCursor cursor_;        // the entry's cursor, as the console last told it
  double cursorSince_ = 0;    // when it last moved: its blink starts there
  bool cursorMoved_ = false;  // moved since the picture was last handed to the page
  bool cursorShown_ = false;  // the picture last handed to the page shows it
};

}  // namespace

std::unique_ptr<Display> MakeBrowserDisplay(const DisplayOptions& options,
                                            const std::optional<std::string>& scriptedKeys) {
  return std::make_unique<BrowserDisplay>(options, scriptedKeys);
}

}  // namespace velk
