// The rows of the text screen as text: what PRINT left there, in UTF-8 as the transcript
// writes it, without the blanks at the end of the row.
#include <gtest/gtest.h>

#include <string>

#include "console/machine/console.h"
#include "console/machine/shown_text.h"
#include "console/machine/text_screen.h"
#include "console/services/encoding.h"
#include "support/console_fixture.h"

namespace velk {
namespace {

using ShownTextTest = ConsoleTest;

TEST_F(ShownTextTest, RowsHoldWhatWasPrinted) {
  struct Case {
    const char* printed;  // UTF-8, printed as Shift_JIS
    const char* row;
  };
  const Case cases[] = {
      {"The quest begins.   ", "The quest begins."},
      {"  indented", "  indented"},
      {"勇者ユウキ lv 3", "勇者ユウキ lv 3"},
      {"ｶﾀｶﾅ and かな", "ｶﾀｶﾅ and かな"},
      {"", ""},
  };
  for (const Case& c : cases) {
    PrintText("\x0C" + Cp932FromUtf8(c.printed), false);
    EXPECT_EQ(ShownRow(console.text.cells[0]), c.row) << c.printed;
  }
}

TEST_F(ShownTextTest, AHalfLeftOfADoubleByteCharacterShowsAsABlank) {
  PrintText("\x0C" + Cp932FromUtf8("あい"), false);
  PrintText("\x0Bx", false);  // over the first half of あ
  EXPECT_EQ(ShownRow(console.text.cells[0]), "x い");
}

TEST_F(ShownTextTest, ARowReadsAsTheTranscriptWritesIt) {
  const std::string bytes = Cp932FromUtf8("剣を取る ｱｲｳ!");
  std::string written;
  AppendShownText(written, bytes.data(), bytes.size());
  PrintText("\x0C" + bytes, false);
  EXPECT_EQ(ShownRow(console.text.cells[0]), written);
  EXPECT_EQ(written, "剣を取る ｱｲｳ!");
}

}  // namespace
}  // namespace velk
