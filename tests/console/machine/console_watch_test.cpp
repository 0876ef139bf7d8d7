// What the console tells its watch, which is all the records hear of a run: each wait, each
// key taken and each text the screen shows, in the order they happen.
#include "console/machine/console_watch.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "console/machine/console.h"
#include "console/machine/keyboard.h"
#include "console/machine/text_screen.h"
#include "support/console_fixture.h"

namespace velk {
namespace {

// Notes every call as a line of text.
class NotingWatch final : public ConsoleWatch {
 public:
  std::vector<std::string> heard;

  void Waits(WaitKind kind) override {
    heard.push_back(kind == WaitKind::kKey ? "wait key" : "wait line");
  }
  void TakesKey() override { heard.push_back("takes"); }
  void TookKey(uint8_t byte) override { heard.push_back("took " + std::to_string(byte)); }
  void ShowsText(const char* bytes, size_t size) override {
    heard.push_back("text " + std::string(bytes, size));
  }
  void ShowsBlanks(int count) override { heard.push_back("blanks " + std::to_string(count)); }
  void TakesBack() override { heard.push_back("back"); }
  void EndsLine() override { heard.push_back("end"); }
};

class ConsoleWatchTest : public ConsoleTest {
 protected:
  void Watch() { console.watch = &watch_; }
  NotingWatch watch_;
};

TEST_F(ConsoleWatchTest, HearsTheTextTheScreenShows) {
  Watch();
  PrintText("ab\tc\x08", true);
  EXPECT_EQ(watch_.heard,
            (std::vector<std::string>{"text ab", "blanks 6", "text c", "back", "end"}));
}

TEST_F(ConsoleWatchTest, HearsEachWaitBeforeItsKeysAndEachKeyTaken) {
  Start("xab\b\r");  // a key, then an entry: a, b, Backspace, Return
  Watch();
  WaitKey();
  ReadEditedLine("?");
  EXPECT_EQ(watch_.heard,
            (std::vector<std::string>{"wait key", "takes", "took 120", "text ?", "wait line",
                                      "takes", "took 97", "text a", "takes", "took 98", "text b",
                                      "takes", "took 8", "back", "takes", "took 13", "end"}));
}

// A watch that writes no text down hears the waits and the keys alone.
TEST_F(ConsoleWatchTest, AWatchOfNoTextHearsNone) {
  Start("x\bb\r");
  Watch();
  watch_.watchesText = false;
  PrintText("ab\tc\x08", true);
  WaitKey();
  ReadEditedLine("?");
  EXPECT_EQ(watch_.heard,
            (std::vector<std::string>{"wait key", "takes", "took 120", "wait line", "takes",
                                      "took 8", "takes", "took 98", "takes", "took 13"}));
}

// A console set up afresh has no watch: a run without records tells no one.
TEST_F(ConsoleWatchTest, ANewConsoleHasNone) {
  Watch();
  Start("");
  EXPECT_EQ(console.watch, nullptr);
}

}  // namespace
}  // namespace velk
