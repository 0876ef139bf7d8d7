// What console/machine/display.h promises, checked the same way over every display: the headless
// and the terminal display (on a pseudo-terminal) in this process, the window on SDL's dummy
// video (skipped where the build has no window or SDL cannot start), and the page's display
// compiled here against a stand-in for the page (a clock of its own, events queued by the
// test). Each display comes with a harness that types as its player would, ends its input as
// its device would, and says what the player saw and heard where that can be read here.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <stdlib.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "console/machine/console.h"
#include "console/machine/display.h"
#include "console/machine/screen_image.h"
#include "console/machine/text_screen.h"
#include "console/services/run_end.h"
#include "host/browser/browser_display.h"
#include "host/browser/page_bridge.h"
#include "host/headless/headless_display.h"
#include "host/terminal/terminal_display.h"

#ifdef VELK_HAVE_WINDOW
#include <SDL.h>

#include "host/window/window_display.h"
#endif

namespace velk {

// ---------------------------------------------------------------------------------------
// The stand-in for the page (web/velk-page.js): its clock passes only while the run waits,
// by the wait's timeout; events queued for later come one at each wait.
namespace {

struct FakePage {
  double now = 1000;
  std::deque<std::string> events;  // queued now
  std::deque<std::string> later;   // one comes with each wait
  std::vector<std::vector<uint8_t>> drawn;
  std::vector<int> bells;
  std::optional<int> finished;
  int waitsForever = 0;  // waits with no timeout and nothing more to come
};
FakePage page;

}  // namespace

void PageDraw(const uint8_t* rgb, int size) { page.drawn.emplace_back(rgb, rgb + size); }
int PageNextEvent(char* buffer, int room) {
  if (page.events.empty()) return -1;
  const std::string event = page.events.front();
  page.events.pop_front();
  const int length = std::min<int>(static_cast<int>(event.size()), room - 1);
  std::copy_n(event.data(), length, buffer);
  buffer[length] = '\0';
  return length;
}
void PageWaitForEvent(int timeoutMs) {
  if (!page.events.empty()) return;
  page.now += timeoutMs >= 0 ? timeoutMs : 1000;
  if (!page.later.empty()) {
    page.events.push_back(page.later.front());
    page.later.pop_front();
  } else if (timeoutMs < 0) {
    ++page.waitsForever;  // the page itself would wait here for the player
    page.events.push_back("stop");
  }
}
void PageWaitingForKey(int) {}
void PageBell(int toneMs) { page.bells.push_back(toneMs); }
void PageTitle(const char*) {}
void PageStopReason(const char*) {}
void PageFinish(int status) { page.finished = status; }
void PageScreenText(const char*) {}
double PageNow() { return page.now; }

namespace {

// The player of one display, as the cases need it.
class Harness {
 public:
  virtual ~Harness() = default;
  // The display, the keys typed already; nothing (with the reason) where it cannot be had.
  virtual std::unique_ptr<Display> Open(const std::string& typed, const DisplayOptions& options,
                                        std::string& why) = 0;
  // The device's input ends: the window is closed, the terminal hangs up, the page's stop,
  // the scripted keys have run out.
  virtual void EndInput() = 0;
  // How the end of input ends the run: the status of RunEnded, or nothing when the wait
  // for keys returns false instead.
  virtual std::optional<int> EndStatus() const = 0;
  // Whether the player sees the text of the console now; nothing where it cannot be read
  // here (the headless display shows nothing; the window's picture is read by its Xvfb test).
  virtual std::optional<bool> Sees(const Console& shown, const std::string& text) = 0;
  // The bells the player heard since the display opened; nothing where it cannot be told.
  virtual std::optional<int> BellsHeard(Display& display) = 0;
  // What the device is left with after Finish(status): true when put back as found.
  virtual std::optional<bool> PutBack(int status) = 0;
};

class HeadlessHarness final : public Harness {
 public:
  std::unique_ptr<Display> Open(const std::string& typed, const DisplayOptions&,
                                std::string&) override {
    return MakeHeadlessDisplay(typed);
  }
  void EndInput() override {}  // the script is all there is
  std::optional<int> EndStatus() const override { return std::nullopt; }
  std::optional<bool> Sees(const Console&, const std::string&) override { return std::nullopt; }
  std::optional<int> BellsHeard(Display&) override { return std::nullopt; }
  std::optional<bool> PutBack(int) override { return std::nullopt; }
};

// The terminal display on a pseudo-terminal whose other end is the player's terminal.
class TerminalHarness final : public Harness {
 public:
  ~TerminalHarness() override {
    if (slave_ >= 0) close(slave_);
    if (master_ >= 0) close(master_);
    if (savedLocale_) {
      setenv("LC_ALL", savedLocale_->c_str(), 1);
    } else {
      unsetenv("LC_ALL");
    }
  }
  std::unique_ptr<Display> Open(const std::string& typed, const DisplayOptions& options,
                                std::string& why) override {
    const char* locale = getenv("LC_ALL");
    if (locale != nullptr) savedLocale_ = locale;
    setenv("LC_ALL", "C.UTF-8", 1);  // the display writes in the locale's set
    master_ = posix_openpt(O_RDWR | O_NOCTTY);
    if (master_ < 0 || grantpt(master_) != 0 || unlockpt(master_) != 0) {
      why = "no pseudo-terminal";
      return nullptr;
    }
    slave_ = open(ptsname(master_), O_RDWR | O_NOCTTY);
    winsize size{};
    size.ws_col = kTextColumns;
    size.ws_row = kTextRows;
    ioctl(master_, TIOCSWINSZ, &size);
    tcgetattr(slave_, &found_);
    DisplayOptions asked = options;
    asked.ambiguousWidth = 1;  // not asked of the terminal, which here is the test
    auto display = terminal::MakeTerminalDisplayOn(slave_, slave_, asked);
    if (display == nullptr) why = "the terminal display did not open on a pseudo-terminal";
    if (!typed.empty()) {
      EXPECT_EQ(write(master_, typed.data(), typed.size()), ssize_t(typed.size()));
    }
    return display;
  }
  void EndInput() override {
    close(master_);  // the terminal hangs up
    master_ = -1;
  }
  std::optional<int> EndStatus() const override { return 128 + SIGHUP; }
  std::optional<bool> Sees(const Console&, const std::string& text) override {
    return ReadUntil(text).find(text) != std::string::npos;
  }
  // The bell is the terminal's BEL; a marker drawn after the bells says all has come.
  std::optional<int> BellsHeard(Display& display) override {
    PrintText("BELLS COUNTED", true);
    display.Show(console);
    const std::string got = ReadUntil("BELLS COUNTED");
    return static_cast<int>(std::count(got.begin(), got.end(), '\a'));
  }
  std::optional<bool> PutBack(int) override {
    termios now{};
    tcgetattr(slave_, &now);
    return now.c_lflag == found_.c_lflag && now.c_iflag == found_.c_iflag &&
           now.c_oflag == found_.c_oflag;
  }

 private:
  // What the display wrote since the last read, up to the text; waits for it as long as
  // writing goes on.
  std::string ReadUntil(const std::string& text) {
    while (seen_.find(text) == std::string::npos) {
      pollfd fd = {master_, POLLIN, 0};
      if (poll(&fd, 1, 10000) <= 0) break;
      char buffer[4096];
      const ssize_t n = read(master_, buffer, sizeof buffer);
      if (n <= 0) break;
      seen_.append(buffer, static_cast<size_t>(n));
    }
    const size_t end = seen_.find(text);
    const std::string got = seen_.substr(0, end == std::string::npos ? seen_.size() : end + text.size());
    seen_.erase(0, got.size());
    return got;
  }

  int master_ = -1;
  int slave_ = -1;
  termios found_{};
  std::string seen_;
  std::optional<std::string> savedLocale_;
};

// The page's display against the stand-in page.
class PageHarness final : public Harness {
 public:
  std::unique_ptr<Display> Open(const std::string& typed, const DisplayOptions& options,
                                std::string&) override {
    page = FakePage{};
    for (char c : typed) page.events.push_back(c == '\r' ? "key Enter" : "text " + std::string(1, c));
    return MakeBrowserDisplay(options, std::nullopt);
  }
  void EndInput() override { page.events.push_back("stop"); }
  std::optional<int> EndStatus() const override { return 130; }
  std::optional<bool> Sees(const Console& shown, const std::string&) override {
    std::vector<uint8_t> expected;
    ComposeScreen(shown, true, expected);
    return !page.drawn.empty() && page.drawn.back() == expected;
  }
  std::optional<int> BellsHeard(Display&) override { return static_cast<int>(page.bells.size()); }
  std::optional<bool> PutBack(int status) override { return page.finished == status; }
};

#ifdef VELK_HAVE_WINDOW
// The window on SDL's dummy video: keys come as SDL's key and text events.
class WindowHarness final : public Harness {
 public:
  ~WindowHarness() override {
    unsetenv("SDL_VIDEODRIVER");
    unsetenv("SDL_AUDIODRIVER");
  }
  std::unique_ptr<Display> Open(const std::string& typed, const DisplayOptions& options,
                                std::string& why) override {
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    auto display = MakeWindowDisplay(options, &why);
    if (display == nullptr) return nullptr;
    for (char c : typed) {
      SDL_Event event{};
      if (c == '\r') {
        event.type = SDL_KEYDOWN;
        event.key.keysym.sym = SDLK_RETURN;
      } else {
        event.type = SDL_TEXTINPUT;
        event.text.text[0] = c;
      }
      EXPECT_EQ(SDL_PushEvent(&event), 1);
    }
    return display;
  }
  void EndInput() override {
    SDL_Event event{};
    event.type = SDL_QUIT;  // the window is closed
    EXPECT_EQ(SDL_PushEvent(&event), 1);
  }
  std::optional<int> EndStatus() const override { return 0; }
  std::optional<bool> Sees(const Console&, const std::string&) override { return std::nullopt; }
  std::optional<int> BellsHeard(Display&) override { return std::nullopt; }
  std::optional<bool> PutBack(int) override { return std::nullopt; }
};
#endif

// ---------------------------------------------------------------------------------------
// The cases, each run over every display.

// Takes keys until `count` have come or the wait says none will come.
std::string TakeKeys(Display& display, size_t count) {
  std::deque<uint8_t> keys;
  display.PollKeys(keys);  // never waits: what it gives (perhaps nothing) comes first
  while (keys.size() < count && display.WaitForKeys(keys)) {
  }
  return std::string(keys.begin(), keys.end());
}

struct Case {
  const char* name;
  DisplayOptions options;
  std::string typed;
  std::function<void(Harness&, Display&)> check;
};

DisplayOptions Fast(bool mute = false) {
  DisplayOptions options;
  options.fast = true;
  options.mute = mute;
  options.scale = 1;  // the window fits any screen, and says nothing of its scale
  return options;
}

const Case kCases[] = {
    {"typed keys come in the order typed, through the poll and the wait", Fast(), "ab\r",
     [](Harness&, Display& display) { EXPECT_EQ(TakeKeys(display, 3), "ab\r"); }},
    {"keys typed during pauses and bells are kept", Fast(), "xy",
     [](Harness&, Display& display) {
       display.Pause(PauseKind::kHitPause);
       display.SoundBell();
       display.Pause(PauseKind::kBellGap);
       display.Pause(PauseKind::kFlash);
       display.Pause(PauseKind::kRoundTopReseeds);
       EXPECT_EQ(TakeKeys(display, 2), "xy");
     }},
    {"the screen shown is the screen the player sees once the run waits", Fast(), "\r",
     [](Harness& harness, Display& display) {
       PrintText("CONTRACT SCREEN", true);
       display.Show(console);
       EXPECT_EQ(TakeKeys(display, 1), "\r");
       if (auto sees = harness.Sees(console, "CONTRACT SCREEN")) {
         EXPECT_TRUE(*sees);
       }
     }},
    {"each bell is heard once", Fast(), "",
     [](Harness& harness, Display& display) {
       display.SoundBell();
       display.SoundBell();
       if (auto heard = harness.BellsHeard(display)) {
         EXPECT_EQ(*heard, 2);
       }
     }},
    {"a mute display keeps the bells silent", Fast(/*mute=*/true), "",
     [](Harness& harness, Display& display) {
       display.SoundBell();
       if (auto heard = harness.BellsHeard(display)) {
         EXPECT_EQ(*heard, 0);
       }
     }},
    {"the end of input ends the run in the wait for a key", Fast(), "",
     [](Harness& harness, Display& display) {
       harness.EndInput();
       std::deque<uint8_t> keys;
       try {
         const bool more = display.WaitForKeys(keys);
         EXPECT_FALSE(more) << "a key came after the input ended";
         EXPECT_FALSE(harness.EndStatus()) << "the wait returned instead of ending the run";
       } catch (const RunEnded& ended) {
         ASSERT_TRUE(harness.EndStatus()) << "the run ended with " << ended.status;
         EXPECT_EQ(ended.status, *harness.EndStatus());
       }
     }},
    {"the calls that never end the run do not, even after the input ended", Fast(), "",
     [](Harness& harness, Display& display) {
       harness.EndInput();
       display.SetEntryCursor(true, 3, 11);
       display.SetEntryCursor(false, 0, 0);
       display.TakingKey();
       display.SetTitle("velk - HERO.KMB / TEST.VLK");
       display.ShowStopReason("velk: TEST.VLK:3: ERR=5");
     }},
    {"finish puts the device back as it was found", Fast(), "",
     [](Harness& harness, Display& display) {
       PrintText("LAST SCREEN", true);
       display.Show(console);
       display.Finish(0);
       if (auto back = harness.PutBack(0)) {
         EXPECT_TRUE(*back);
       }
     }},
};

// The harness of each display, made afresh for each case.
struct Subject {
  const char* name;
  std::function<std::unique_ptr<Harness>()> make;
};

const Subject kDisplays[] = {
    {"headless", [] { return std::make_unique<HeadlessHarness>(); }},
    {"terminal", [] { return std::make_unique<TerminalHarness>(); }},
    {"page", [] { return std::make_unique<PageHarness>(); }},
#ifdef VELK_HAVE_WINDOW
    {"window", [] { return std::make_unique<WindowHarness>(); }},
#endif
};

void PrintTo(const Subject& subject, std::ostream* out) { *out << subject.name; }

class DisplayContractTest : public ::testing::TestWithParam<Subject> {};

TEST_P(DisplayContractTest, KeepsWhatTheDisplayPortPromises) {
  for (const Case& contract : kCases) {
    SCOPED_TRACE(contract.name);
    const std::unique_ptr<Harness> harness = GetParam().make();
    std::string why;
    std::unique_ptr<Display> display = harness->Open(contract.typed, contract.options, why);
    if (display == nullptr && std::string(GetParam().name) == "window") GTEST_SKIP() << why;
    ASSERT_NE(display, nullptr) << why;
    // The console the cases print on; it shows itself on a headless display of its own, and
    // the case shows it on the display under test.
    const std::unique_ptr<Display> quiet = MakeHeadlessDisplay("");
    SetUpConsole(*quiet, {});
    contract.check(*harness, *display);
    display->Finish(0);
  }
}

INSTANTIATE_TEST_SUITE_P(EveryDisplay, DisplayContractTest, ::testing::ValuesIn(kDisplays),
                         [](const ::testing::TestParamInfo<Subject>& subject) {
                           return std::string(subject.param.name);
                         });

TEST(DisplayContractTest, ThePageRedrawsAsBlinkingTextTurns) {
  PageHarness harness;
  std::string why;
  auto display = harness.Open("", Fast(), why);
  const std::unique_ptr<Display> quiet = MakeHeadlessDisplay("");
  SetUpConsole(*quiet, {});
  PrintText("BLINK", true);
  for (int column = 0; column < 5; ++column) console.text.cells[0][column].colour |= 16;
  display->Show(console);
  page.later = {"", "", "text z"};  // the key comes after two turns of the blink
  EXPECT_EQ(TakeKeys(*display, 1), "z");
  std::vector<uint8_t> on, off;
  ComposeScreen(console, true, on);
  ComposeScreen(console, false, off);
  ASSERT_NE(on, off);
  EXPECT_NE(std::find(page.drawn.begin(), page.drawn.end(), on), page.drawn.end());
  EXPECT_NE(std::find(page.drawn.begin(), page.drawn.end(), off), page.drawn.end());
  EXPECT_EQ(page.waitsForever, 0) << "a wait over blinking text must wake for its turn";
  display->Finish(0);
}

}  // namespace
}  // namespace velk
