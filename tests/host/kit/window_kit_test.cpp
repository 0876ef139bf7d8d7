// What every window shares: pasted text as typed keys, and where the picture is painted.
#include <gtest/gtest.h>

#include <string>

#include "host/kit/pasted_text.h"
#include "host/kit/window_picture_fit.h"

namespace velk {
namespace {

// Runs table cases through two window helpers. BytesOfPaste turns pasted UTF-8 into CP932 key
// bytes and reports how many pieces it dropped; FitPicture and ScaleThatFits place a 640 by 400
// picture in a window of a given size. SCOPED_TRACE puts the row at fault in the failure text.
TEST(WindowPasteTest, PastedTextBecomesTypedBytes) {
  struct Case {
    const char* name;
    const char* pasted;
    std::string bytes;
    int dropped;
  };
  const Case cases[] = {
      {"plain letters", "sakura", "sakura", 0},
      {"hiragana and kanji", "\xE3\x81\xB2\xE3\x81\xBF\xE3\x81\xA4\xE6\x88\xA6",
       "\x82\xD0\x82\xDD\x82\xC2\x90\xED", 0},  // ひみつ戦
      {"no CP932 form: dropped", "a\xC3\xA9" "b\xF0\x9F\x98\x80" "c", "abc", 2},  // é, an emoji
      {"a question mark stays", "?", "?", 0},
      {"line ends are Return", "a\nb\r\nc\rd", "a\x0D" "b\x0D" "c\x0D" "d", 0},
      {"no UTF-8: dropped", "x\xFFy", "xy", 1},
      {"empty", "", "", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Starts at -1 so that a call that never sets the count fails even in the rows that expect 0.
    int dropped = -1;
    EXPECT_EQ(BytesOfPaste(c.pasted, dropped), c.bytes);
    EXPECT_EQ(dropped, c.dropped);
  }
}

TEST(WindowPictureFitTest, LargestWholeScaleCentredOrShrunk) {
  struct Case {
    int width, height;
    PictureRect rect;
  };
  // At 1300 by 900 a scale of 3 would need 1920 columns, so 2 is used; the 20 columns and 100 rows
  // left over are halved into the offsets 10 and 50.
  const Case cases[] = {
      {640, 400, {0, 0, 640, 400}},
      {1280, 800, {0, 0, 1280, 800}},
      {1300, 900, {10, 50, 1280, 800}},   // whole scale 2, centred
      {320, 400, {0, 100, 320, 200}},    // shrunk to fit
      {0, 400, {0, 0, 0, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height));
    const PictureRect got = FitPicture(c.width, c.height);
    EXPECT_EQ(got.x, c.rect.x);
    EXPECT_EQ(got.y, c.rect.y);
    EXPECT_EQ(got.width, c.rect.width);
    EXPECT_EQ(got.height, c.rect.height);
  }
  EXPECT_EQ(ScaleThatFits(2, 1920, 1080), 2);
  EXPECT_EQ(ScaleThatFits(3, 1920, 1080), 2);  // 1200 rows do not fit
  EXPECT_EQ(ScaleThatFits(5, 600, 300), 1);
  // 100000 / 640 would leave room for the 40 asked for, so 16 is the helper's own upper limit.
  EXPECT_EQ(ScaleThatFits(40, 100000, 100000), 16);
}

}  // namespace
}  // namespace velk
