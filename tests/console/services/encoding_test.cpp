// Conversions between the program's Shift_JIS (CP932) texts and the host's UTF-8.
#include <gtest/gtest.h>

#include <string>

#include "console/services/encoding.h"

namespace velk {
namespace {

struct ToCp932Case {
  std::string utf8;
  std::string cp932;
};

void PrintTo(const ToCp932Case& c, std::ostream* out) { *out << ::testing::PrintToString(c.utf8); }

class Cp932FromUtf8Test : public ::testing::TestWithParam<ToCp932Case> {};

TEST_P(Cp932FromUtf8Test, ConvertsEveryCharacterOrMarksIt) {
  EXPECT_EQ(Cp932FromUtf8(GetParam().utf8), GetParam().cp932);
}

INSTANTIATE_TEST_SUITE_P(
    Characters, Cp932FromUtf8Test,
    ::testing::Values(ToCp932Case{"", ""}, ToCp932Case{"abc \\~\r\n", "abc \\~\r\n"},
                      ToCp932Case{"あ", "\x82\xA0"}, ToCp932Case{"ｱ", "\xB1"},
                      ToCp932Case{"①ⅰ髙", "\x87\x40\xFA\x40\xFB\xFC"},
                      ToCp932Case{"−～∥", "\x81\x7C\x81\x60\x81\x61"},
                      ToCp932Case{"a😀b€c", "a?b?c"}));

// A byte that starts no well-formed UTF-8 character is one "?", and what follows it is
// still read.
INSTANTIATE_TEST_SUITE_P(
    IllFormed, Cp932FromUtf8Test,
    ::testing::Values(ToCp932Case{"\xFF" "a", "?a"}, ToCp932Case{"a\xC3", "a?"},
                      ToCp932Case{"caf\xE9 ok", "caf? ok"}, ToCp932Case{"\xE3" "AB", "?AB"},
                      ToCp932Case{"\xE3\x81" "A", "?A"}, ToCp932Case{"\xF0\x9F\x98" "x", "?x"},
                      ToCp932Case{"\x80\xBF" "a", "??a"}, ToCp932Case{"\xC0\x80", "??"},
                      ToCp932Case{"\xE3\x81\x82\xE3\x81", "\x82\xA0?"}));

struct ToUtf8Case {
  std::string cp932;
  std::string utf8;
};

void PrintTo(const ToUtf8Case& c, std::ostream* out) { *out << ::testing::PrintToString(c.cp932); }

class Utf8FromCp932Test : public ::testing::TestWithParam<ToUtf8Case> {};

TEST_P(Utf8FromCp932Test, DecodesEveryCharacterOrMarksIt) {
  EXPECT_EQ(Utf8FromCp932(GetParam().cp932), GetParam().utf8);
}

const std::string kMark = "\xEF\xBF\xBD";  // U+FFFD

INSTANTIATE_TEST_SUITE_P(
    Characters, Utf8FromCp932Test,
    ::testing::Values(ToUtf8Case{"abc\\~", "abc\\~"}, ToUtf8Case{"\x82\xA0\xB1", "あｱ"},
                      ToUtf8Case{"\x87\x40\xFA\x40\x81\x60", "①ⅰ～"},
                      ToUtf8Case{"\x80", kMark}, ToUtf8Case{"\xA0", kMark},
                      ToUtf8Case{"\xFD\xFE\xFF", kMark + kMark + kMark},
                      ToUtf8Case{"a\x82", "a" + kMark}, ToUtf8Case{"\x85\x40x", kMark + "x"}));

// Whether a name on disk is UTF-8 decides how it is read: names in Shift_JIS bytes are
// mostly no UTF-8, and UTF-8's own rules settle the rest.
TEST(IsUtf8, TakesOnlyWellFormedUtf8) {
  const struct {
    std::string bytes;
    bool utf8;
  } cases[] = {
      {"", true},
      {"HERO.KMB", true},
      {"\xE5\x8B\x87\xE8\x80\x85", true},   // 勇者
      {"\xF0\x9F\x98\x80", true},             // U+1F600
      {"\x83\x41", false},                     // ア in Shift_JIS
      {"\x97\x45\x8E\xD2", false},           // 勇者 in Shift_JIS
      {"\xE5\x8B", false},                     // cut short
      {"\xC0\xAF", false},                     // an overlong "/"
      {"\xE0\x80\xAF", false},                // the same in three bytes
      {"\xED\xA0\x80", false},                // a surrogate
      {"\xF4\x90\x80\x80", false},           // past U+10FFFF
      {"\xC3\xBD", true},                      // ﾃｽ in Shift_JIS: UTF-8 ý as well
  };
  for (const auto& c : cases) {
    EXPECT_EQ(IsUtf8(c.bytes), c.utf8) << ::testing::PrintToString(c.bytes);
  }
}

}  // namespace
}  // namespace velk
