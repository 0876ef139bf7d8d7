// Conversions between the program's Shift_JIS (CP932) texts and the host's UTF-8.
#include <gtest/gtest.h>

#include <string>

#include "console/encoding.h"

namespace velk {
namespace {

// Pairs an input with the exact bytes it must become, and runs one parameterized test for each
// direction. Text that cannot be converted must still give a result: "?" towards CP932, U+FFFD
// towards UTF-8, with the characters around it kept. A mark does not convert back, so each
// direction has rows of its own.
struct ToCp932Case {
  std::string utf8;
  std::string cp932;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the struct's namespace; a
// failing row is then shown by its input.
void PrintTo(const ToCp932Case& c, std::ostream* out) { *out << ::testing::PrintToString(c.utf8); }

class Cp932FromUtf8Test : public ::testing::TestWithParam<ToCp932Case> {};

TEST_P(Cp932FromUtf8Test, ConvertsEveryCharacterOrMarksIt) {
  EXPECT_EQ(Cp932FromUtf8(GetParam().utf8), GetParam().cp932);
}

// CP932 holds ⅰ and 髙 at two codes each, so the row pins the one chosen: FA 40 and FB FC. 😀 takes
// four UTF-8 bytes and € three, yet each gives a single "?".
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

// Three bytes for one mark, so the three bytes FD FE FF decode to nine.
const std::string kMark = "\xEF\xBF\xBD";  // U+FFFD

// An unassigned pair is consumed whole: 85 40 gives one mark, not a mark and "@", and reading
// resumes at "x".
INSTANTIATE_TEST_SUITE_P(
    Characters, Utf8FromCp932Test,
    ::testing::Values(ToUtf8Case{"abc\\~", "abc\\~"}, ToUtf8Case{"\x82\xA0\xB1", "あｱ"},
                      ToUtf8Case{"\x87\x40\xFA\x40\x81\x60", "①ⅰ～"},
                      ToUtf8Case{"\x80", kMark}, ToUtf8Case{"\xA0", kMark},
                      ToUtf8Case{"\xFD\xFE\xFF", kMark + kMark + kMark},
                      ToUtf8Case{"a\x82", "a" + kMark}, ToUtf8Case{"\x85\x40x", kMark + "x"}));

}  // namespace
}  // namespace velk
