// The text cursor that the console asks of its display: at the cell of the next character
// while a prompted entry waits for a key, following echoes, Backspace and the wrap past
// column 80; never during a single-key wait; off once the entry is over, also when it is
// left by an exception. The display is reached through EndSignalWatch, as in a run.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "console/machine/console.h"
#include "console/services/encoding.h"
#include "console/machine/end_signal_watch.h"
#include "console/machine/keyboard.h"
#include "console/services/run_end.h"
#include "console/machine/text_screen.h"
#include "host/headless/headless_display.h"

namespace velk {
namespace {

// The headless display, noting the cursor it was last told of at every key wait:
// "row,column" or "off".
class CursorNotingDisplay final : public Display {
 public:
  explicit CursorNotingDisplay(const std::string& keys) : keys_(MakeHeadlessDisplay(keys)) {}

  void Show(const Console& shown) override { keys_->Show(shown); }
  void PollKeys(std::deque<uint8_t>& keys) override { keys_->PollKeys(keys); }
  bool WaitForKeys(std::deque<uint8_t>& keys) override {
    waits.push_back(Cursor());
    return keys_->WaitForKeys(keys);
  }
  void SoundBell() override {}
  void Pause(PauseKind) override {}
  void SetGraphicsHidden(bool) override {}
  void Finish(int) override {}
  void SetEntryCursor(bool on, int row, int column) override {
    on_ = on;
    row_ = row;
    column_ = column;
  }

  std::string Cursor() const {
    return on_ ? std::to_string(row_) + "," + std::to_string(column_) : "off";
  }

  std::vector<std::string> waits;

 private:
  std::unique_ptr<Display> keys_;
  bool on_ = false;
  int row_ = 0;
  int column_ = 0;
};

struct CursorCase {
  const char* name;
  std::string before;  // printed before the entry, without a line end
  std::string prompt;
  bool masked;
  std::string keys;                 // the entry's keys; one more key follows for a WaitKey
  std::vector<std::string> cursor;  // at each key wait of the entry
};

void PrintTo(const CursorCase& c, std::ostream* out) { *out << c.name; }

class EntryCursorTest : public ::testing::TestWithParam<CursorCase> {};

TEST_P(EntryCursorTest, FollowsTheNextCharacterAndIsOffForASingleKey) {
  const CursorCase& c = GetParam();
  CursorNotingDisplay noting(c.keys + "k");
  EndSignalWatch watched(noting);
  SetUpConsole(watched, RunSettings{});
  PrintText(c.before, false);
  PromptedEntry(c.prompt, c.masked);
  EXPECT_EQ(noting.Cursor(), "off") << "after the entry";
  WaitKey();
  std::vector<std::string> expected = c.cursor;
  expected.push_back("off");  // the single-key wait
  EXPECT_EQ(noting.waits, expected);
}

INSTANTIATE_TEST_SUITE_P(
    Entries, EntryCursorTest,
    ::testing::Values(
        CursorCase{"AfterThePromptAndEachEcho", "", "P>", false, "ab\r", {"1,3", "1,4", "1,5"}},
        // A lead byte alone leaves the cursor; the masked echo of a double-byte character
        // takes one column.
        CursorCase{"MaskedDoubleByte",
                   "",
                   "P",
                   true,
                   Cp932FromUtf8("あ") + "x\r",
                   {"1,2", "1,2", "1,3", "1,4"}},
        CursorCase{
            "DoubleByteEcho", "", "", false, Cp932FromUtf8("あ") + "\r", {"1,1", "1,1", "1,3"}},
        CursorCase{"BackspaceTakesItBack", "", "P", false, "ab\b\r", {"1,2", "1,3", "1,4", "1,3"}},
        // Past column 80 the cursor stays on the row's last cell until the next character
        // wraps.
        CursorCase{
            "WrapPastTheRowsEnd", std::string(79, '-'), "", false, "ab\r", {"1,80", "1,80", "2,2"}},
        CursorCase{"BackspaceToTheRowAbove",
                   std::string(79, '-'),
                   "",
                   false,
                   "ab\b\b\r",
                   {"1,80", "1,80", "2,2", "2,1", "1,80"}},
        // A refused line ends the entry's first line; the cursor comes back for the next.
        CursorCase{"RefusedAndReadAgain",
                   "",
                   "P",
                   false,
                   "a,b\rc\r",
                   {"1,2", "1,3", "1,4", "1,5", "4,2", "4,3"}}));

TEST(EntryCursorEndTest, AnEntryEndedByAnExceptionLeavesTheCursorOff) {
  CursorNotingDisplay noting("ab");
  EndSignalWatch watched(noting);
  SetUpConsole(watched, RunSettings{});
  ::testing::internal::CaptureStderr();
  try {
    PromptedEntry("P", false);
    ADD_FAILURE() << "the entry went on without keys";
  } catch (const RunEnded& end) {
    EXPECT_EQ(end.status, 3);
  }
  ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(noting.waits, (std::vector<std::string>{"1,2", "1,3", "1,4"}));
  EXPECT_EQ(noting.Cursor(), "off");
}

}  // namespace
}  // namespace velk
