// The browser display. The run is one thread, the browser's: every wait of the run (a key,
// a pause, a bell's gap) unwinds to the browser through asyncify and resumes when the page
// hands over an event or the wait's timer is due, so a wait for a key costs no CPU. The
// page (web/velk-page.js, as Module.page) queues its events as text; the display takes them
// whenever the run calls it. The screen is composed again only when the console changed or
// the blink phase turned, and drawn into the canvas once it is (or when the entry's cursor
// blinks or moves).
#include "host/browser/browser_display.h"

#include <algorithm>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "console/machine/console.h"
#include "console/machine/key_codes.h"
#include "console/machine/screen_image.h"
#include "console/machine/shown_text.h"
#include "console/services/run_end.h"
#include "host/browser/browser_keys.h"
#include "host/browser/page_bridge.h"
#include "host/kit/blink_clock.h"
#include "host/kit/kana_keys.h"
#include "host/kit/scripted_keys.h"
#include "host/kit/typed_keys.h"

namespace velk {
namespace {

// The longest the run keeps the browser from painting and taking its events.
constexpr double kBurstMs = 50;

class BrowserDisplay final : public Display {
 public:
  BrowserDisplay(const DisplayOptions& options, std::optional<std::string> script)
      : options_(options) {
    if (script) script_.emplace(std::move(*script));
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
    if (!script_) typed_.HandOver(keys);
  }

  bool WaitForKeys(std::deque<uint8_t>& keys) override {
    if (script_) {
      TakeEvents();
      return script_->TypeNext(keys);
    }
    // The page hears whether a line's entry or a single key waits: a tap on the screen
    // counts as a key only for the latter.
    PageWaitingForKey(entryOn_ ? 2 : 1);
    for (;;) {
      TakeEvents();
      typed_.HandOver(keys);
      if (!keys.empty()) break;
      Redraw();
      WaitForEvent(blink_.MillisecondsToTurn(PageNow()));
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
      HandText(waitText_);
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
    waitText_ = handedText_;
  }

  void SetTitle(const std::string& utf8Title) override {
    title_ = utf8Title;
    ShowTitle();
  }

  // As the window's title bar, the page's title takes the error's line; the message area
  // gets it too.
  void ShowStopReason(const std::string& utf8Reason) override {
    SetTitle(utf8Reason);
    PageStopReason(utf8Reason.c_str());
  }

  void SetEntryCursor(bool on, int row, int column) override {
    entryOn_ = on;
    blink_.SetEntryCursor(on, row, column, PageNow());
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
      const int blink = blink_.MillisecondsToTurn(PageNow());
      if (blink >= 0) wait = std::min(wait, blink);
      WaitForEvent(wait);
    }
  }

  void WaitForEvent(int timeoutMs) {
    PageWaitForEvent(timeoutMs);
    lastYield_ = PageNow();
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
      typed_.Type(kana_.Switch(command == BrowserCommand::kKana));
      ShowTitle();
      return;
    }
    const std::string bytes = BytesOfKeyName(name);
    if (bytes.empty()) return;
    typed_.Type(kana_.Key(bytes));
    if (kana_.On()) ShowTitle();
  }

  // Typed text (a character, or what an input method composed), through the kana mode when
  // it is on.
  void TypeText(const std::string& utf8) {
    typed_.Type(kana_.Text(utf8));
    if (kana_.On()) ShowTitle();
  }

  // The page shows the files of the run, and the kana mode with its pending romaji.
  void ShowTitle() {
    PageTitle(kana_.Title(title_.empty() ? "velk" : title_).c_str());
  }

  // Composes the screen again when the console changed or the blink phase turned, and
  // hands it to the page.
  void Redraw() {
    if (shown_ == nullptr) return;
    const double now = PageNow();
    const bool blink = BlinkClock::TextOn(now);
    const bool cursor = blink_.CursorOn(now);
    const bool compose = dirty_ || blink_.TextTurned(now);
    if (!compose && !blink_.CursorTurned(now)) return;
    if (compose) {
      ComposeScreen(*shown_, blink, rgb_);
      dirty_ = false;
      blink_.Composed(blink, HasBlinkingText(*shown_));
      HandText(WindowText(*shown_));
    }
    const EntryCursor& at = blink_.Cursor();
    // The cursor is the page's own: drawn into the picture it is handed, then taken out of
    // the composed screen again, which stays the console's.
    if (cursor) InvertEntryCursor(rgb_, at.row, at.column);
    PageDraw(rgb_.data(), static_cast<int>(rgb_.size()));
    if (cursor) InvertEntryCursor(rgb_, at.row, at.column);
    blink_.Handed(cursor);
  }

  // The text window's rows as the page's text region holds them.
  static std::string WindowText(const Console& shown) {
    std::string text;
    for (int row = 0; row < kWindowRows; ++row) {
      if (row > 0) text.push_back('\n');
      text += ShownRow(shown.text.cells[static_cast<size_t>(row)]);
    }
    return text;
  }

  // The page hears of the text only when it changed: a blink or a graphics change is no
  // news to a screen reader.
  void HandText(const std::string& text) {
    if (text == handedText_) return;
    handedText_ = text;
    PageScreenText(text.c_str());
  }

  DisplayOptions options_;
  std::optional<ScriptedKeys> script_;
  const Console* shown_ = nullptr;
  std::vector<uint8_t> rgb_;
  std::vector<uint8_t> waitPicture_;  // the screen as the run took its last key
  std::string waitText_;              // and its text
  std::string handedText_;            // the text the page has
  bool dirty_ = false;
  bool entryOn_ = false;  // a line's entry waits (its cursor is on)
  BlinkClock blink_;
  TypedKeys typed_;
  double bellEnd_ = 0;
  double lastYield_ = 0;  // when the run last let the browser run
  KanaKeys kana_;
  std::string title_;
};

}  // namespace

std::unique_ptr<Display> MakeBrowserDisplay(const DisplayOptions& options,
                                            const std::optional<std::string>& scriptedKeys) {
  return std::make_unique<BrowserDisplay>(options, scriptedKeys);
}

}  // namespace velk
