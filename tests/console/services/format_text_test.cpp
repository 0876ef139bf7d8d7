#include <gtest/gtest.h>

#include <string>

#include "console/services/messages.h"

namespace velk {
namespace {

// The format as a translation gives it: a text of the catalog, not a literal the compiler
// checks (it knows no numbered arguments under -pedantic).
const char* Translation(const char* format) { return format; }

// A translation may take the arguments in another order; every host prints them alike.
TEST(FormatTextTest, NumberedArgumentsInAnyOrder) {
  struct Case {
    std::string got, expected;
  };
  const Case cases[] = {
      {FormatText("%s: line %lld", "QUEST.VLK", 12LL), "QUEST.VLK: line 12"},
      {FormatText(Translation("%2$s の %1$lld 行目"), 12LL, "QUEST.VLK"), "QUEST.VLK の 12 行目"},
      {FormatText(Translation("%3$zu, %1$s, %2$d, %1$s"), "a", -4, static_cast<size_t>(7)), "7, a, -4, a"},
      {FormatText(Translation("%2$llu%% of %1$g"), 0.5, 18446744073709551615ULL),
       "18446744073709551615% of 0.5"},
      {FormatText(Translation("%1$5s|%2$-4d|%3$lu|%4$ld"), "ab", 3, 9UL, -8L), "   ab|3   |9|-8"},
      {FormatText("100%% %s", "done"), "100% done"},
      {FormatText("no conversion"), "no conversion"},
  };
  for (const Case& c : cases) EXPECT_EQ(c.got, c.expected);
}

}  // namespace
}  // namespace velk
