// The command table: every keyword finds its own command and a line that is not quite a
// keyword finds none; the names messages give are the keywords as they read in UTF-8.
#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "console/services/encoding.h"
#include "data/scenario_commands.h"

namespace velk {
namespace {

TEST(ScenarioCommands, EveryKeywordFindsItsOwnCommandAndNearMissesFindNone) {
  for (const CommandRow& row : kCommands) {
    SCOPED_TRACE(std::string(row.name));
    EXPECT_EQ(FindCommand(row.keyword), row.command) << "a keyword that comes twice";
    EXPECT_LE(row.keyword.size(), kLongestCommand);
    const std::string keyword(row.keyword);
    for (const std::string& near :
         {keyword + " ", " " + keyword, keyword + "\r", keyword.substr(0, keyword.size() - 1),
          keyword + keyword.back()}) {
      EXPECT_EQ(FindCommand(near), std::nullopt) << "'" << near << "'";
    }
  }
  EXPECT_EQ(FindCommand(""), std::nullopt);
  EXPECT_EQ(FindCommand("print"), std::nullopt);
  EXPECT_EQ(FindCommand("RECOPY"), Command::kRecopy);
  EXPECT_EQ(FindCommand("\x8F\xBC\x95\x97\x90\xCE"), Command::kHidden);
}

TEST(ScenarioCommands, NamesAreTheKeywordsInUtf8AndAllButTheHiddenOneAreAscii) {
  std::string ascii;
  for (const CommandRow& row : kCommands) {
    EXPECT_EQ(Utf8FromCp932(std::string(row.keyword)), row.name);
  }
  for (std::string_view keyword : kAsciiKeywords) ascii += std::string(keyword) + " ";
  EXPECT_EQ(ascii, "PCOPY RECOPY PASS CG LVL PRINT WAIT CLS VS END DOS COLOR BEEP ");
  EXPECT_EQ(RowOf(Command::kHidden).name, "松風石");
  EXPECT_EQ(kLongestCommand, 6u);
  EXPECT_EQ(FixedLines(Command::kVs), 5 + kPortraitRows) << "the lines of a VS definition";
}

}  // namespace
}  // namespace velk
