// The window display's keyboard and life cycle, on SDL's dummy video driver (no X server
// needed); the real window is tested by tests/scripts/window_xvfb.sh.
#if VELK_HAVE_WINDOW

#include <SDL.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <deque>
#include <filesystem>
#include <functional>
#include <iterator>
#include <memory>
#include <optional>
#include <string>

#include "console/machine/end_signal_watch.h"
#include "console/services/run_end.h"
#include "host/window/window_display.h"
#include "console/machine/kana_input.h"
#include "host/window/window_keys.h"
#include "support/test_files.h"

namespace velk {
namespace {

TEST(WindowKeysTest, SpecialKeysGiveTheOldKeyboardBytes) {
  struct Case {
    SDL_Keycode key;
    Uint16 modifiers;
    std::string bytes;
  };
  const Case cases[] = {
      {SDLK_RETURN, KMOD_NONE, "\x0D"}, {SDLK_KP_ENTER, KMOD_NONE, "\x0D"},
      {SDLK_BACKSPACE, KMOD_NONE, "\x08"}, {SDLK_TAB, KMOD_NONE, "\x09"},
      {SDLK_ESCAPE, KMOD_NONE, "\x1B"},  {SDLK_UP, KMOD_NONE, "\x1E"},
      {SDLK_DOWN, KMOD_NONE, "\x1F"},    {SDLK_LEFT, KMOD_NONE, "\x1D"},
      {SDLK_RIGHT, KMOD_NONE, "\x1C"},   {SDLK_c, KMOD_LCTRL, "\x03"},
      {SDLK_z, KMOD_RCTRL, "\x1A"},
      // Printable keys type through text events, never twice.
      {SDLK_a, KMOD_NONE, ""}, {SDLK_a, KMOD_LSHIFT, ""}, {SDLK_1, KMOD_NONE, ""},
      {SDLK_SPACE, KMOD_NONE, ""},
      // AltGr (Ctrl with Alt) types text; Alt+Return and the function keys are the window's.
      {SDLK_q, KMOD_LCTRL | KMOD_RALT, ""}, {SDLK_RETURN, KMOD_LALT, ""}, {SDLK_F11, KMOD_NONE, ""},
      {SDLK_F12, KMOD_NONE, ""}, {SDLK_LSHIFT, KMOD_LSHIFT, ""}, {SDLK_CAPSLOCK, KMOD_NONE, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(SDL_GetKeyName(c.key));
    EXPECT_EQ(BytesOfKey(c.key, c.modifiers), c.bytes);
  }
  EXPECT_EQ(CommandOfKey(SDLK_F11, KMOD_NONE), WindowCommand::kToggleFullscreen);
  EXPECT_EQ(CommandOfKey(SDLK_RETURN, KMOD_RALT), WindowCommand::kToggleFullscreen);
  EXPECT_EQ(CommandOfKey(SDLK_F12, KMOD_NONE), WindowCommand::kScreenshot);
  EXPECT_EQ(CommandOfKey(SDLK_RETURN, KMOD_NONE), WindowCommand::kNone);
}

TEST(WindowKeysTest, TypedTextBecomesCp932Bytes) {
  EXPECT_EQ(BytesOfText("a"), "a");
  EXPECT_EQ(BytesOfText("A"), "A");
  EXPECT_EQ(BytesOfText("\xE3\x81\x82"), "\x82\xA0");         // あ: its two bytes
  EXPECT_EQ(BytesOfText("\xEF\xBD\xB1"), "\xB1");             // half-width ｱ: one byte
  EXPECT_EQ(BytesOfText("\xE6\x88\xA6\xE3\x81\x86"), "\x90\xED\x82\xA4");  // 戦う
}

// A window display on SDL's dummy video driver, with fast pauses.
class WindowDisplayTest : public ::testing::Test {
 protected:
  void SetUp() override {
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    DisplayOptions options;
    options.fast = true;
    options.title = "velk test";
    display = MakeWindowDisplay(options);
    ASSERT_NE(display, nullptr) << SDL_GetError();
  }
  void TearDown() override {
    if (display) display->Finish(0);
    unsetenv("SDL_VIDEODRIVER");
    unsetenv("SDL_AUDIODRIVER");
  }

  static void PushKey(SDL_Keycode key, Uint16 modifiers = KMOD_NONE) {
    SDL_Event event{};
    event.type = SDL_KEYDOWN;
    event.key.keysym.sym = key;
    event.key.keysym.mod = modifiers;
    ASSERT_EQ(SDL_PushEvent(&event), 1);
  }
  static void PushText(const char* utf8) {
    SDL_Event event{};
    event.type = SDL_TEXTINPUT;
    std::strncpy(event.text.text, utf8, sizeof event.text.text - 1);
    ASSERT_EQ(SDL_PushEvent(&event), 1);
  }

  std::unique_ptr<Display> display;
};

TEST_F(WindowDisplayTest, KeysTypedDuringPausesAndBellsAreQueuedInOrder) {
  std::deque<uint8_t> keys;
  PushText("y");
  display->Pause(PauseKind::kHitPause);
  PushKey(SDLK_RETURN);
  display->SoundBell();
  display->Pause(PauseKind::kBellGap);
  PushText("\xE3\x81\x82");  // あ from an input method
  display->Pause(PauseKind::kFlash);
  PushKey(SDLK_UP);
  display->Pause(PauseKind::kRoundTopReseeds);
  display->PollKeys(keys);
  EXPECT_EQ(std::string(keys.begin(), keys.end()), "y\x0D\x82\xA0\x1E");
}

TEST_F(WindowDisplayTest, WaitForKeysReturnsOnceAKeyIsTyped) {
  std::deque<uint8_t> keys;
  PushKey(SDLK_F11);  // the window's own key types nothing
  PushKey(SDLK_ESCAPE);
  ASSERT_TRUE(display->WaitForKeys(keys));
  EXPECT_EQ(std::string(keys.begin(), keys.end()), "\x1B");
}

TEST_F(WindowDisplayTest, ClosingTheWindowEndsTheRunWithStatusZero) {
  // Whatever the display is doing when the window is closed.
  const std::function<void(Display&)> calls[] = {
      [](Display& d) { std::deque<uint8_t> keys; d.WaitForKeys(keys); },
      [](Display& d) { std::deque<uint8_t> keys; d.PollKeys(keys); },
      [](Display& d) { d.Pause(PauseKind::kHitPause); },
      [](Display& d) { d.SoundBell(); },
  };
  for (size_t i = 0; i < std::size(calls); ++i) {
    SCOPED_TRACE(i);
    if (!display) {
      DisplayOptions options;
      options.fast = true;
      display = MakeWindowDisplay(options);
    }
    ASSERT_NE(display, nullptr);
    SDL_Event event{};
    event.type = SDL_QUIT;
    ASSERT_EQ(SDL_PushEvent(&event), 1);
    try {
      calls[i](*display);
      ADD_FAILURE() << "the run went on after the window was closed";
    } catch (const RunEnded& ended) {
      EXPECT_EQ(ended.status, 0);
    }
    display->Finish(0);
    display.reset();
  }
}

TEST_F(WindowDisplayTest, CtrlCEndsTheRunWithStatus130AsInTheTerminal) {
  // Whatever the display is doing when Ctrl+C is typed.
  const std::function<void(Display&)> calls[] = {
      [](Display& d) { std::deque<uint8_t> keys; d.WaitForKeys(keys); },
      [](Display& d) { std::deque<uint8_t> keys; d.PollKeys(keys); },
      [](Display& d) { d.Pause(PauseKind::kHitPause); },
      [](Display& d) { d.SoundBell(); },
  };
  for (size_t i = 0; i < std::size(calls); ++i) {
    SCOPED_TRACE(i);
    if (!display) {
      DisplayOptions options;
      options.fast = true;
      display = MakeWindowDisplay(options);
    }
    ASSERT_NE(display, nullptr);
    PushKey(SDLK_c, KMOD_LCTRL);
    try {
      calls[i](*display);
      ADD_FAILURE() << "the run went on after Ctrl+C";
    } catch (const RunEnded& ended) {
      EXPECT_EQ(ended.status, 130);
    }
    display->Finish(130);
    display.reset();
  }
  // c alone, and with AltGr (Ctrl with Alt), types; Ctrl+C is the window's.
  EXPECT_EQ(CommandOfKey(SDLK_c, KMOD_LCTRL), WindowCommand::kInterrupt);
  EXPECT_EQ(CommandOfKey(SDLK_c, KMOD_RCTRL), WindowCommand::kInterrupt);
  EXPECT_EQ(CommandOfKey(SDLK_c, KMOD_NONE), WindowCommand::kNone);
  EXPECT_EQ(CommandOfKey(SDLK_c, KMOD_LCTRL | KMOD_RALT), WindowCommand::kNone);
}

// SDL is kept from turning SIGTERM and SIGINT into a closed window (status 0): the run's
// own handlers take them, and a key wait, which sleeps in SDL's event wait, ends with
// 128 + the signal.
TEST_F(WindowDisplayTest, AnEndSignalDuringAKeyWaitEndsTheRunWithItsStatus) {
  for (int signal : {SIGTERM, SIGINT, SIGHUP}) {
    SCOPED_TRACE(signal);
    EndSignalWatch watched(*display);
    std::deque<uint8_t> keys;
    PushKey(SDLK_ESCAPE);
    ASSERT_TRUE(watched.WaitForKeys(keys));  // a first wait, as a run makes
    keys.clear();
    raise(signal);
    try {
      display->WaitForKeys(keys);  // in the wait already when the signal came
      ADD_FAILURE() << "the key wait went on after the signal";
    } catch (const RunEnded& ended) {
      EXPECT_EQ(ended.status, 128 + signal);
    }
    display->Finish(0);  // as the run's end does, before the watch goes
    display = MakeWindowDisplay(DisplayOptions{});
    ASSERT_NE(display, nullptr);
  }
}

TEST_F(WindowDisplayTest, F12SavesAScreenshotInTheCurrentDirectory) {
  const ScratchDirectory scratch;  // a folder of this run's own
  const std::filesystem::path dir = scratch.path();
  const std::filesystem::path before = std::filesystem::current_path();
  std::filesystem::current_path(dir);
  std::deque<uint8_t> keys;
  PushKey(SDLK_F12);
  display->PollKeys(keys);
  PushKey(SDLK_F12);
  display->PollKeys(keys);
  std::filesystem::current_path(before);
  EXPECT_TRUE(keys.empty());
  int pictures = 0;
  for (const auto& entry : std::filesystem::directory_iterator(dir)) {
    const std::string name = entry.path().filename().string();
    EXPECT_EQ(name.rfind("velk-", 0), 0u) << name;
    EXPECT_EQ(entry.path().extension(), ".png");
    EXPECT_GT(entry.file_size(), 100u);
    ++pictures;
  }
  EXPECT_EQ(pictures, 2);  // the second does not overwrite the first
}

TEST_F(WindowDisplayTest, KanaModeTurnsRomajiIntoCp932Kana) {
  struct Step {
    const char* name;
    std::function<void()> push;
    std::string keys;  // what the queue holds after the step
  };
  const Step steps[] = {
      {"F2, then sakura and Return",
       [] { PushKey(SDLK_F2); for (const char* c : {"s", "a", "k", "u", "r", "a"}) PushText(c);
            PushKey(SDLK_RETURN); },
       "\x82\xB3\x82\xAD\x82\xE7\x0D"},  // さくら Return
      {"Backspace edits pending romaji: k y Backspace o",
       [] { PushText("k"); PushText("y"); PushKey(SDLK_BACKSPACE); PushText("o"); },
       "\x82\xB1"},  // こ, not きょ
      {"Backspace with nothing pending is the game's",
       [] { PushKey(SDLK_BACKSPACE); }, "\x08"},
      {"a pending n is converted before Return", [] { PushText("n"); PushKey(SDLK_RETURN); },
       "\x82\xF1\x0D"},  // ん Return
      {"F3: katakana, several letters in one text event", [] { PushKey(SDLK_F3); PushText("kitte"); },
       "\x83\x4C\x83\x62\x83\x65"},  // キッテ
      {"capitals stay capitals in kana mode", [] { PushText("Z"); }, "Z"},
      {"input method text passes as it is", [] { PushText("\xE6\x88\xA6"); }, "\x90\xED"},  // 戦
      {"F3 again: hiragana", [] { PushKey(SDLK_F3); PushText("ka"); }, "\x82\xA9"},  // か
      {"F2 off: pending letters are typed as they are, then plain letters",
       [] { PushText("s"); PushKey(SDLK_F2); PushText("ka"); }, "ska"},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.name);
    std::deque<uint8_t> keys;
    step.push();
    display->PollKeys(keys);
    EXPECT_EQ(std::string(keys.begin(), keys.end()), step.keys);
  }
}

TEST(WindowKanaTitleTest, TheTitleShowsTheModeAndThePendingRomaji) {
  KanaComposer kana;
  EXPECT_EQ(TitleWithKana("velk", false, kana), "velk");
  EXPECT_EQ(TitleWithKana("velk", true, kana), "velk - かな");
  kana.Type('k');
  kana.Type('y');
  EXPECT_EQ(TitleWithKana("velk", true, kana), "velk - かな [ky]");
  kana.script = KanaScript::kKatakana;
  EXPECT_EQ(TitleWithKana("velk", true, kana), "velk - カナ [ky]");
  EXPECT_EQ(CommandOfKey(SDLK_F2, KMOD_NONE), WindowCommand::kKana);
  EXPECT_EQ(CommandOfKey(SDLK_F3, KMOD_NONE), WindowCommand::kKatakana);
  EXPECT_EQ(BytesOfKey(SDLK_F2, KMOD_NONE), "");
  EXPECT_EQ(BytesOfKey(SDLK_F3, KMOD_NONE), "");
}

TEST(WindowPasteTest, PasteKeys) {
  EXPECT_EQ(CommandOfKey(SDLK_v, KMOD_LCTRL), WindowCommand::kPaste);
  EXPECT_EQ(CommandOfKey(SDLK_INSERT, KMOD_LSHIFT), WindowCommand::kPaste);
  EXPECT_EQ(CommandOfKey(SDLK_v, KMOD_NONE), WindowCommand::kNone);
  EXPECT_EQ(CommandOfKey(SDLK_INSERT, KMOD_NONE), WindowCommand::kNone);
  EXPECT_EQ(BytesOfKey(SDLK_v, KMOD_LCTRL), "");  // no 0x16 besides the paste
}

TEST(WindowDisplayOpenTest, NoDisplayGivesNoWindow) {
  setenv("SDL_VIDEODRIVER", "no-such-driver", 1);
  EXPECT_EQ(MakeWindowDisplay(DisplayOptions{}), nullptr);
  unsetenv("SDL_VIDEODRIVER");
}

// A desktop that cannot be reached, as a terminal multiplexer keeps DISPLAY after the
// session ended, or none named at all: no window, from no other driver SDL would try (its
// off-screen one opens windows nobody sees), and nothing of SDL's or the desktop
// libraries' on standard error, where the terminal display would show it next.
TEST(WindowDisplayOpenTest, UnreachableOrNoDesktopGivesNoWindowAndNoNoise) {
  struct Case {
    const char* display;  // nullptr: unset
    const char* wayland;
  };
  const Case cases[] = {
      {":999", nullptr},
      {nullptr, "velk-no-such-wayland"},
      {":999", "velk-no-such-wayland"},
      {nullptr, nullptr},
  };
  auto saved = [](const char* name) {
    const char* value = std::getenv(name);
    return value != nullptr ? std::optional<std::string>(value) : std::nullopt;
  };
  const std::optional<std::string> display = saved("DISPLAY");
  const std::optional<std::string> wayland = saved("WAYLAND_DISPLAY");
  const std::optional<std::string> runtime = saved("XDG_RUNTIME_DIR");
  auto put = [](const char* name, const std::optional<std::string>& value) {
    if (value) {
      setenv(name, value->c_str(), 1);
    } else {
      unsetenv(name);
    }
  };
  unsetenv("SDL_VIDEODRIVER");
  unsetenv("XDG_RUNTIME_DIR");  // libwayland's complaint about it is part of the noise
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string("DISPLAY=") + (c.display ? c.display : "(unset)") +
                 " WAYLAND_DISPLAY=" + (c.wayland ? c.wayland : "(unset)"));
    put("DISPLAY", c.display ? std::optional<std::string>(c.display) : std::nullopt);
    put("WAYLAND_DISPLAY", c.wayland ? std::optional<std::string>(c.wayland) : std::nullopt);
    ::testing::internal::CaptureStderr();
    std::unique_ptr<Display> opened = MakeWindowDisplay(DisplayOptions{});
    const std::string noise = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(opened, nullptr);
    EXPECT_EQ(noise, "");
  }
  put("DISPLAY", display);
  put("WAYLAND_DISPLAY", wayland);
  put("XDG_RUNTIME_DIR", runtime);
}

}  // namespace
}  // namespace velk

#endif  // VELK_HAVE_WINDOW
