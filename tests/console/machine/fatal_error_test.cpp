// The fatal error stop: the bytes of every message, the screen it leaves, the discarded
// keys and the key wait, and the files it closes.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "console/machine/fatal_error_stop.h"
#include "console/machine/keyboard.h"
#include "console/machine/text_screen.h"
#include "console/services/encoding.h"
#include "support/console_fixture.h"

namespace velk {
namespace {

// Checks the fatal error stop in two parts: a parameterised table compares each message with bytes
// decoded from hex, and fixture tests run the stop and then look at the console and files it
// leaves. The stop ends by throwing RunEnded, which Stop turns into a status so that a test can go
// on to inspect the shared console. Tests of the stop call Start first, because its string
// supplies the key that the wait takes.
std::string FromHex(const std::string& hex) {
  std::string bytes;
  for (size_t i = 0; i + 1 < hex.size(); i += 2) {
    bytes.push_back(static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16)));
  }
  return bytes;
}

struct MessageCase {
  int number;
  const char* hex;  // the CP932 bytes of the message
};

class FatalMessageTest : public ::testing::TestWithParam<MessageCase> {};

TEST_P(FatalMessageTest, IsTheMessageOfItsNumberByteForByte) {
  EXPECT_EQ(FatalErrorMessage(GetParam().number), FromHex(GetParam().hex));
}

// Shared by the numbers that have no message of their own; the table tries 0, a negative number,
// 255 and gaps such as 52 and 63.
const char* const kUndefined =
    "96a292e88b6082cc83478389815b82aa94ad90b682b582dc82b582bd284552523d3f3f29";

INSTANTIATE_TEST_SUITE_P(
    Table, FatalMessageTest,
    ::testing::Values(
        MessageCase{5, "88f8909482aa8b9682b382ea82e994cd88cd82c582cd82a082e882dc82b982f1284552523d3529"},
        MessageCase{6, "8c768e5a8c8b89ca82aa8349815b836f815b8374838d815b82b582dc82b582bd284552523d3629"},
        MessageCase{7, "83818382838a82aa91ab82e882dc82b982f1284552523d3729"},
        MessageCase{14, "95b68e9a97cc88e682aa91ab82e882dc82b982f1284552523d313429"},
        MessageCase{53, "837483408343838b82aa8ca982c282a982e882dc82b982f1284552523d353329"},
        MessageCase{61, "836683428358834e82c98f9182ab8d9e82de83588379815b835882aa82a082e882dc82b982f1284552523d363129"},
        MessageCase{62, "837483408343838b82cc8f4982ed82e882c9924282b582dc82b582bd284552523d363229"},
        MessageCase{64, "837483408343838b96bc82aa9573934b90d882c582b7284552523d363429"},
        MessageCase{67, "837483408343838b82aa91bd82b782ac82dc82b7284552523d363729"},
        MessageCase{70, "837483408343838ba5836683428358834e82aa8f9182ab8d9e82dd8bd68e7e82c582b7284552523d373029"},
        MessageCase{71, "836683428358834e82aa8f8094f582b382ea82c482a282dc82b982f1284552523d373129"},
        MessageCase{72, "836683428358834e82aa88d98fed82c582b7284552523d373229"},
        MessageCase{75, "8370835896bc82aa9573934b90d882c582b7284552523d373529"},
        MessageCase{76, "8370835896bc82aa8ca982c282a982e882dc82b982f1284552523d373629"},
        MessageCase{0, kUndefined}, MessageCase{3, kUndefined}, MessageCase{52, kUndefined},
        MessageCase{63, kUndefined}, MessageCase{255, kUndefined}, MessageCase{-1, kUndefined}));

const char* const kPressAKey = "89bd82a9834c815b82f0899f82b582c482ad82be82b382a2";

class FatalErrorStopTest : public ConsoleTest {
 protected:
  // Runs the stop and gives the status the run ends with.
  static int Stop(int number) {
    // Catches whichever RunEnded comes out, so a key wait that runs out of input gives its own
    // status here instead of the error number. The -1 below means the stop returned normally,
    // which no test accepts.
    try {
      FatalErrorStop(number);
    } catch (const RunEnded& end) {
      return end.status;
    }
    return -1;
  }
};

TEST_F(FatalErrorStopTest, ShowsTheMessageTheModuleLineAndWaitsForAKey) {
  Start("xy");
  // The line is left open with the cursor behind "abc", so the message on row 2 shows that the
  // stop starts a new line first.
  PrintText("abc", false);
  SetTextColour(12);
  EXPECT_EQ(Stop(53), 53);
  EXPECT_EQ(Row(1), "abc");
  EXPECT_EQ(Row(2), "ファイルが見つかりません(ERR=53)");
  EXPECT_EQ(Row(3), "module=VELK     at address 0000:0000");
  EXPECT_EQ(Row(4), "");
  EXPECT_EQ(Row(5), "何かキーを押してください");
  EXPECT_EQ(Row(6), "");
  EXPECT_EQ(CursorRow(), 6);
  EXPECT_EQ(CursorColumn(), 1);
  const std::string press = FromHex(kPressAKey);
  for (size_t i = 0; i < press.size(); ++i) {
    // Rows count from 1 but cells from 0, so cells[4] is row 5. The cast matters where char is
    // signed, as bytes from 0x80 up would otherwise compare as negative.
    EXPECT_EQ(console.text.cells[4][i].byte, static_cast<uint8_t>(press[i]));
  }
  EXPECT_EQ(WaitKey(), "y");  // the stop took exactly one key
}

TEST_F(FatalErrorStopTest, KeysTypedEarlierAreDiscarded) {
  Start("xy");
  // These wait in the key queue ahead of the input "xy". The stop must drop both and take "x" for
  // its wait, which leaves "y".
  console.keys = {'q', 'r'};
  EXPECT_EQ(Stop(62), 62);
  EXPECT_TRUE(console.keys.empty());
  EXPECT_EQ(WaitKey(), "y");
}

TEST_F(FatalErrorStopTest, FollowsTheCursorWhereverItStands) {
  Start("k");
  // Twenty-three line ends bring the cursor from row 1 to row 24. The stop then moves down five
  // lines, so the text scrolls from row 24 to row 19.
  for (int row = 1; row < 24; ++row) PrintText("", true);
  PrintText("last row", false);
  EXPECT_EQ(Stop(5), 5);
  EXPECT_EQ(Row(19), "last row");
  EXPECT_EQ(Row(20), "引数が許される範囲ではありません(ERR=5)");
  EXPECT_EQ(Row(21), "module=VELK     at address 0000:0000");
  EXPECT_EQ(Row(22), "");
  EXPECT_EQ(Row(23), "何かキーを押してください");
  EXPECT_EQ(Row(24), "");
  EXPECT_EQ(CursorRow(), 24);
}

TEST_F(FatalErrorStopTest, NoKeyLeftForItsWaitEndsWithStatusThree) {
  Start("");
  ::testing::internal::CaptureStderr();
  EXPECT_EQ(Stop(53), 3);
  ::testing::internal::GetCapturedStderr();
}

TEST_F(FatalErrorStopTest, ClosesTheFilesAndLeavesNoHalfWrittenFile) {
  Start("k");
  ScratchDirectory dir;
  dir.Write("HERO.KMB", "old\r\n");
  OpenForReading(dir.Write("QUEST.VLK", "a\r\nb\r\n"), 2);
  // Leaves "b" unread, so the error 5 at the end comes from the closed file and not from reaching
  // its end, which would be 62.
  ReadLine(2);
  OpenForWriting(dir / "HERO.KMB", 1);
  // No CloseFile follows, so this line must never reach HERO.KMB.
  WriteTextLine(1, "half");
  EXPECT_EQ(Stop(61), 61);
  EXPECT_EQ(dir.Read("HERO.KMB"), "old\r\n");
  int entries = 0;
  for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(dir.path())) ++entries;
  EXPECT_EQ(entries, 2);  // no new file left beside the old one
  EXPECT_FATAL(ReadLine(2), 5);  // the scenario file is closed
}

TEST_F(FatalErrorStopTest, EndProgramClosesFilesAndLeavesTheScreen) {
  ScratchDirectory dir;
  OpenForReading(dir.Write("QUEST.VLK", "a\r\n"), 2);
  PrintText("stays", false);
  try {
    EndProgram();
    ADD_FAILURE() << "the run went on";
  } catch (const RunEnded& end) {
    EXPECT_EQ(end.status, 0);
  }
  EXPECT_EQ(Row(1), "stays");
  // Five letters from column 1 leave the cursor in column 6, so ending the program printed nothing
  // and moved nothing.
  EXPECT_EQ(CursorColumn(), 6);
  EXPECT_FATAL(ReadLine(2), 5);
}

}  // namespace
}  // namespace velk
