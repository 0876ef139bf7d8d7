// The headless trace of whole runs, compared to the byte with what the frames must hold.
#include <gtest/gtest.h>
#include <unistd.h>

#include <fstream>
#include <sstream>
#include <string>

#include "app/run.h"
#include "console/services/encoding.h"
#include "host/headless/headless_display.h"
#include "support/console_fixture.h"
#include "support/game_harness.h"

namespace velk {
namespace {

// The run's own directory is the current one while the test runs.
class TraceTest : public ::testing::Test {
 protected:
  // Each test gets a fresh directory, and the current path is saved before the move so TearDown
  // can return to it. The moved path is what lets the tests name files without a folder, such as
  // "hero quest" for HERO.KMB and QUEST.VLK.
  void SetUp() override {
    previous_ = std::filesystem::current_path();
    std::filesystem::current_path(dir_.path());
  }
  // Runs before the fixture's members are destroyed, so the process has left the scratch directory
  // by the time dir_ goes.
  void TearDown() override { std::filesystem::current_path(previous_); }

  // Runs the game headless with these keys and the command tail; gives the trace text.
  std::string Run(const std::string& keys, const std::string& tail, int expectedStatus) {
    RunSettings settings;
    settings.tracePath = dir_ / "trace.txt";
    auto display = MakeHeadlessDisplay(keys);
    // A wrong status is recorded without stopping, so the trace is still read and compared. The
    // file is read only after RunGame has returned.
    EXPECT_EQ(RunGame(*display, settings, tail), expectedStatus);
    return dir_.Read("trace.txt");
  }

  // The 25 row lines of a frame: the rows given, then empty ones.
  static std::string Rows(const std::vector<std::string>& rows) {
    std::string out;
    // A row that is not given still yields its "|" and line feed, so a frame has 25 row lines
    // whatever was passed.
    for (size_t row = 0; row < 25; ++row) out += "|" + (row < rows.size() ? rows[row] : "") + "\n";
    return out;
  }

  ScratchDirectory dir_;

 private:
  std::filesystem::path previous_;
};

const char* const kBlankPage = "03702d99714c4325";  // FNV-1a of 256,000 bytes 0
const char* const kBoxPage = "19a464e58fc0268a";    // colour 5 from (10, 10) to (20, 20)

TEST_F(TraceTest, ARunWritesAFrameAtEveryWaitAndAtTheEnd) {
  dir_.Write("HERO.KMB", testing::CharacterBytes(testing::CharacterSpec{}));
  // Both pages have the box's hash from the first frame on, as PCOPY has run by then. The end
  // frame has page 0 blank again and page 1 unchanged.
  dir_.Write("QUEST.VLK", testing::CrLf({"PRINT", "Hello あ", "COLOR", "12", "BEEP", "CG", "1",
                                         "10", "5", "PCOPY", "PASS", "pw", "WAIT", "END"}));
  // The first answer "a,b" is refused: its comma is echoed like any character, hence three
  // asterisks, and the prompt returns. "pw" matches. The two k's answer the key waits of frames 3
  // and 4, which differ only in their number.
  const std::string trace = Run("a,b\rpw\rkk", "hero quest", 0);
  const std::string hello = "Hello あ", request = "[パスワードを入力してください]";
  const std::string expected =
      "frame 1 line\ncursor 3 11\ncolour 12\nbeeps 1\npage0 " + std::string(kBoxPage) +
      "\npage1 " + kBoxPage + "\n" + Rows({hello, request, "[PASSWORD]"}) +
      "frame 2 line\ncursor 6 11\ncolour 12\nbeeps 1\npage0 " + kBoxPage + "\npage1 " +
      kBoxPage + "\n" +
      Rows({hello, request, "[PASSWORD]***", "", "再入力してください", "[PASSWORD]"}) +
      "frame 3 key\ncursor 7 1\ncolour 12\nbeeps 1\npage0 " + kBoxPage + "\npage1 " + kBoxPage +
      "\n" +
      Rows({hello, request, "[PASSWORD]***", "", "再入力してください", "[PASSWORD]**"}) +
      "frame 4 key\ncursor 7 1\ncolour 12\nbeeps 1\npage0 " + kBoxPage + "\npage1 " + kBoxPage +
      "\n" +
      Rows({hello, request, "[PASSWORD]***", "", "再入力してください", "[PASSWORD]**"}) +
      "frame 5 end 0\ncursor 1 1\ncolour 12\nbeeps 1\npage0 " + kBlankPage + "\npage1 " +
      kBoxPage + "\n" + Rows({});
  EXPECT_EQ(trace, expected);
}

TEST_F(TraceTest, TheFatalStopWaitsWithTheCursorAfterItsLastLine) {
  // The directory is empty, so the character file is not found. The last line has 12 double-width
  // characters, 24 columns, which puts the cursor at column 25; the x then moves it to row 6,
  // column 1, and the text stays.
  const std::string trace = Run("x", "nope", 53);
  const std::string screen = Rows({"", "ファイルが見つかりません(ERR=53)",
                                   "module=VELK     at address 0000:0000", "",
                                   "何かキーを押してください"});
  const std::string pages = std::string("page0 ") + kBlankPage + "\npage1 " + kBlankPage + "\n";
  EXPECT_EQ(trace, "frame 1 key\ncursor 5 25\ncolour 7\nbeeps 0\n" + pages + screen +
                       "frame 2 end 53\ncursor 6 1\ncolour 7\nbeeps 0\n" + pages + screen);
}

TEST_F(TraceTest, KeysRunningOutWriteTheWaitsFrameThenTheEnd) {
  ::testing::internal::CaptureStderr();
  // The same stop with no key to answer it: the status is 3 in place of 53, and the end frame
  // keeps the cursor at 5 25 since the wait was never answered.
  const std::string trace = Run("", "nope", 3);
  const std::string said = ::testing::internal::GetCapturedStderr();
  EXPECT_TRUE(said.starts_with("velk: the scripted keys ran out\nvelk: NOPE.KMB: ")) << said;
  EXPECT_TRUE(said.ends_with("(ERR=53)\n")) << said << " (the error stop's own line)";
  const std::string screen = Rows({"", "ファイルが見つかりません(ERR=53)",
                                   "module=VELK     at address 0000:0000", "",
                                   "何かキーを押してください"});
  const std::string pages = std::string("page0 ") + kBlankPage + "\npage1 " + kBlankPage + "\n";
  EXPECT_EQ(trace, "frame 1 key\ncursor 5 25\ncolour 7\nbeeps 0\n" + pages + screen +
                       "frame 2 end 3\ncursor 5 25\ncolour 7\nbeeps 0\n" + pages + screen);
}

TEST_F(TraceTest, RowsDecodeEveryCellAndMarkWhatHasNoCharacter) {
  dir_.Write("HERO.KMB", testing::CharacterBytes(testing::CharacterSpec{}));
  // Half-width katakana, a double-byte character, the single bytes that have no character
  // and a pair that decodes to nothing; trailing blanks are dropped, inner ones kept.
  dir_.Write("QUEST.VLK", "PRINT\r\n\xB1\xB2 \x82\xA0\x80\xA0\xFD\xFE\xFF\x85\x40  x   \r\nWAIT\r\n");
  const std::string trace = Run("kk", "hero quest", 62);
  // Six U+FFFD marks: one for each of the five single bytes 80, A0, FD, FE and FF, and one for the
  // whole pair 85 40.
  const std::string row = "ｱｲ あ\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"
                          "\xEF\xBF\xBD  x";
  EXPECT_NE(trace.find("frame 1 key\ncursor 2 1\n"), std::string::npos) << trace;
  // The line feeds on both sides pin the whole row, so a trailing blank left in would fail the
  // match.
  EXPECT_NE(trace.find("\n|" + row + "\n"), std::string::npos) << trace;
}

}  // namespace
}  // namespace velk
