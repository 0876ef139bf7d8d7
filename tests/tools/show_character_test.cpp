// --show: the character sheet, the portrait in each colour mode, and the files that would
// not load.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "console/services/encoding.h"
#include "tools/show.h"

namespace velk::tools {
namespace {

// Test texts are written in UTF-8 and converted to code page 932 here, so a kana or kanji takes
// two bytes in the file and the expected byte positions follow from that.
std::string CrLf(const std::vector<std::string>& lines) {
  std::string out;
  for (const std::string& line : lines) out += Cp932FromUtf8(line) + "\r\n";
  return out;
}

// The later rows are edge cases for the cell rule: one too short, one empty, one of letters, and
// one that starts with two double-byte characters. In the last, those characters fill four cells,
// so it shows as 0000012345678901, and the two digits past cell 16 are dropped.
const std::vector<std::string> kPortrait = {
    "0123456789012345",
    "1111111111111111",
    "2222222222222222",
    "3333333333333333",
    "4444444444444444",
    "5555555555555555",
    "6666666666666666",
    "7777777777777777",
    "8888888888888888",
    "9999999999999999",
    "0000000000000000",
    "7070707070707070",
    "12",
    "",
    "abcdefghijklmnop",
    "ああ01234567890123",
};

// A character file: the header, the values and the 16 portrait rows.
std::vector<std::string> CharacterLines() {
  // These 12 values and the 16 portrait rows make 28 lines. Tests change them by index, and index
  // i is line i + 1 in the messages: lines[2] is the hit points, lines[10] the experience,
  // lines[11] the level and lines[12] the first portrait row.
  std::vector<std::string> lines = {"[KAMBO Ver1.5 DATE]",
                                    "勇者",
                                    " 120 ",
                                    " 3 ",
                                    " 4 ",
                                    "炎の剣",
                                    "風の盾",
                                    " 25 ",
                                    " 12.5 ",
                                    " 7 ",
                                    " 30 ",
                                    " 2 "};
  lines.insert(lines.end(), kPortrait.begin(), kPortrait.end());
  return lines;
}

// The 16 cell colours a portrait row (Shift_JIS) gives: its digits, 0 for any other byte
// and for a row too short.
std::string DigitsOf(const std::string& row) {
  std::string digits;
  // The length is tested before the byte is read, so a short or empty row is never indexed past
  // its end. Bytes from the seventeenth on are ignored.
  for (size_t c = 0; c < 16; ++c)
    digits += c < row.size() && row[c] >= '0' && row[c] <= '9' ? row[c] : '0';
  return digits;
}

// Rows are converted before they are cut into cells, because a cell is one byte of the file and
// not one character of the UTF-8 text.
std::vector<std::string> ExpectedDigits(const std::vector<std::string>& utf8Rows) {
  std::vector<std::string> out;
  for (const std::string& row : utf8Rows) out.push_back(DigitsOf(Cp932FromUtf8(row)));
  return out;
}

// Each test gets its own scratch directory. Within a test, each call of Show overwrites the same
// HERO.KMB and replaces output_, so outputs must be checked or copied before the next call.
class ShowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (std::filesystem::temp_directory_path() / "velk-show-XXXXXX").string();
    // mkdtemp fills in the XXXXXX in place, so it needs the string's own writable buffer;
    // directory_ is taken from the pattern only after that.
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    directory_ = pattern;
  }
  void TearDown() override { std::filesystem::remove_all(directory_); }

  std::string Write(const std::string& bytes) {
    const std::string path = directory_ + "/HERO.KMB";
    // The stream is a temporary, so it is flushed and closed at the end of this statement, before
    // the path is handed to the reader. Binary mode keeps the CR LF pairs as given.
    std::ofstream(path, std::ios::binary) << bytes;
    return path;
  }

  int Show(const std::string& bytes, PortraitColours colours = PortraitColours::kDigits) {
    std::ostringstream out;
    const int status = ShowCharacterFile(Write(bytes), out, colours);
    output_ = out.str();
    return status;
  }

  // A final newline adds no empty element, which lets a test count lines back from the end.
  std::vector<std::string> OutputLines() const {
    std::vector<std::string> lines;
    std::istringstream in(output_);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
  }

  std::string directory_;
  std::string output_;
};

TEST_F(ShowTest, SheetShowsEveryValue) {
  ASSERT_EQ(Show(CrLf(CharacterLines())), 0) << output_;
  const std::vector<std::string> lines = OutputLines();
  const std::vector<std::string> expected = {
      directory_ + "/HERO.KMB",
      "  name          勇者",
      "  hit points    120   (体力)",
      "  attack        25   (攻撃力)",
      "  defence       12.5   (防御力)",
      "  techniques    (Z) 炎の剣   (X) 風の盾",
      "  experience    30",
      "  level         2",
      "  extra values  3, 4, 7",
      "  portrait",
  };
  // This must be a fatal check: the range below would run past the end of a shorter output.
  ASSERT_GE(lines.size(), expected.size());
  EXPECT_EQ(
      std::vector<std::string>(lines.begin(), lines.begin() + static_cast<long>(expected.size())),
      expected);
}

// Decodes the half blocks: each gives the colour of the cell above (foreground) and the
// cell below (background).
std::vector<std::string> DecodeHalfBlocks(
    const std::string& output, const std::regex& cell,
    const std::function<int(const std::smatch&, bool)>& colour) {
  std::vector<std::string> rows;
  std::istringstream in(output);
  for (std::string line; std::getline(in, line);) {
    // The lines of the sheet hold no half block and drop out here, so only the portrait is
    // decoded; its 8 text lines give back 16 rows.
    if (line.find("\u2580") == std::string::npos) continue;
    std::string top, bottom;
    // A half block whose colour codes don't fit the pattern is skipped, which leaves its row too
    // short and makes the comparison fail.
    for (std::sregex_iterator it(line.begin(), line.end(), cell), end; it != end; ++it) {
      top += static_cast<char>('0' + colour(*it, true));
      bottom += static_cast<char>('0' + colour(*it, false));
    }
    rows.push_back(top);
    rows.push_back(bottom);
  }
  return rows;
}

TEST_F(ShowTest, PortraitInEachColourMode) {
  // Digits: the rows of cell colours as they are.
  ASSERT_EQ(Show(CrLf(CharacterLines()), PortraitColours::kDigits), 0);
  std::vector<std::string> lines = OutputLines();
  // Relies on the portrait being the last thing written, one text line to a row in this mode.
  std::vector<std::string> digits(lines.end() - 16, lines.end());
  // Drops the two-space indent, leaving the 16 digits.
  for (std::string& row : digits) row.erase(0, 2);
  EXPECT_EQ(digits, ExpectedDigits(kPortrait));

  // Eight colours: 8 and 9 show as 0 and 1.
  ASSERT_EQ(Show(CrLf(CharacterLines()), PortraitColours::kEightColours), 0);
  // The two numberings give their bits to different primaries: ANSI has red 1, green 2, blue 4,
  // while the portrait's digits have blue 1, red 2, green 4. ANSI 3, red and green, is therefore
  // digit 6. The pattern below admits only 0 to 7, so the index stays in range.
  const int kAnsiToGraphics[8] = {0, 2, 4, 6, 1, 3, 5, 7};
  std::vector<std::string> eight = DecodeHalfBlocks(
      output_, std::regex("\x1b\\[3([0-7]);4([0-7])m\u2580"),
      [&](const std::smatch& m, bool top) { return kAnsiToGraphics[std::stoi(m[top ? 1 : 2])]; });
  std::vector<std::string> expected = ExpectedDigits(kPortrait);
  // Folds the expected rows the same way, since 8 and 9 can't be told from 0 and 1 once they are
  // written in eight colours.
  for (std::string& row : expected) {
    for (char& c : row) c = c == '8' ? '0' : c == '9' ? '1' : c;
  }
  EXPECT_EQ(eight, expected);

  // 24-bit colours: 8 a dark grey, 9 a dark blue.
  ASSERT_EQ(Show(CrLf(CharacterLines()), PortraitColours::kTrueColour), 0);
  const std::vector<std::string> kRgb = {"0;0;0",    "0;0;255",   "255;0;0",   "255;0;255",
                                         "0;255;0",  "0;255;255", "255;255;0", "255;255;255",
                                         "85;85;85", "0;0;128"};
  std::vector<std::string> full = DecodeHalfBlocks(
      output_, std::regex("\x1b\\[38;2;(\\d+;\\d+;\\d+);48;2;(\\d+;\\d+;\\d+)m\u2580"),
      [&](const std::smatch& m, bool top) {
        // The position in the table is the digit. A colour not in the table gives 10, which
        // decodes to ':' and so matches no expected cell.
        return static_cast<int>(std::find(kRgb.begin(), kRgb.end(), m[top ? 1 : 2].str()) -
                                kRgb.begin());
      });
  EXPECT_EQ(full, ExpectedDigits(kPortrait));
}

TEST_F(ShowTest, FilesThatWouldNotLoad) {
  struct Case {
    std::string name;
    std::string bytes;
    std::string expected;  // the whole output after the file name
  };
  std::vector<std::string> lines = CharacterLines();
  auto firstLines = [&](size_t count) {
    return CrLf(std::vector<std::string>(lines.begin(), lines.begin() + static_cast<long>(count)));
  };
  std::vector<std::string> huge = lines;
  // 1e40 is beyond the largest single-precision number, about 3.4e38.
  huge[10] = "1e40";
  const std::vector<Case> cases = {
      {"empty", "",
       ":1: error: the file ends before the header line (line 1 of 28): the runner stops loading "
       "it "
       "with ファイルの終わりに達しました(ERR=62)\n"},
      {"no level", firstLines(11), ":11: error: the file ends before the level (line 12 of 28)"},
      {"one portrait row short", firstLines(27),
       ":27: error: the file ends before portrait row 16 (line 28 of 28)"},
      {"a byte 0x1A in the portrait", firstLines(20) + "\x1A" + firstLines(8),
       ":20: error: the file ends before portrait row 9 (line 21 of 28)"},
      {"a number too large", CrLf(huge),
       ":11: error: the number '1e40' for the experience (line 11 of 28) is too large for a game "
       "number: the run stops "
       "with 計算結果がオーバーフローしました(ERR=6)\n"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Show(c.bytes), 1) << c.name;
    // Searching backwards from position 0 can match only at the very start, so this is a prefix
    // test, and an expected text may leave out the end of its message.
    EXPECT_EQ(output_.rfind(directory_ + "/HERO.KMB" + c.expected, 0), 0u) << c.name << ":\n"
                                                                           << output_;
    // The newline matters: the messages themselves speak of a "portrait row", while the sheet's
    // heading ends its line with the word.
    EXPECT_EQ(output_.find("portrait\n"), std::string::npos) << c.name << ": no sheet";
  }
  // Calls the function directly, because the fixture's Show would create the file first.
  std::ostringstream out;
  EXPECT_EQ(ShowCharacterFile(directory_ + "/NOBODY.KMB", out, PortraitColours::kDigits), 1);
  EXPECT_EQ(out.str(), directory_ + "/NOBODY.KMB: error: the file cannot be read: no such file\n");
}

TEST_F(ShowTest, NumberLinesThatLoadWithAWarning) {
  std::vector<std::string> lines = CharacterLines();
  lines[2] = " 120 5";  // the rest becomes extra value 1, and every later line one read later
  lines.push_back("");
  ASSERT_EQ(Show(CrLf(lines)), 0) << output_;
  EXPECT_NE(output_.find("  hit points    120   (体力)\n"), std::string::npos) << output_;
  EXPECT_NE(output_.find("  extra values  5, 3, 12.5\n"), std::string::npos) << output_;
  EXPECT_NE(output_.find(
                directory_ +
                "/HERO.KMB:3: warning: the line for the hit points (line 3 of 28) holds more than "
                "the number: the rest of the line, '5', is read as extra value 1 (line 4 of 28)"),
            std::string::npos)
      << output_;

  // Starts again from the unchanged lines, so that the shift above doesn't carry over.
  lines = CharacterLines();
  lines[11] = "two";
  ASSERT_EQ(Show(CrLf(lines)), 0) << output_;
  EXPECT_NE(output_.find("  level         0\n"), std::string::npos) << output_;
  EXPECT_NE(output_.find(":12: warning: the line for the level (line 12 of 28), 'two', holds no "
                         "number: it reads as 0"),
            std::string::npos)
      << output_;
}

// A read keeps 65536 bytes of a line: a longer header line or portrait row loads as any
// other, a longer text is shown in part with a note.
TEST_F(ShowTest, LinesLongerThanAReadKeeps) {
  ASSERT_EQ(Show(CrLf(CharacterLines())), 0) << output_;
  // Whole outputs can be compared because the fixture writes to the same path each time, so the
  // file name in the first line is the same.
  const std::string ordinary = output_;

  std::vector<std::string> lines = CharacterLines();
  lines[0] += std::string(70000, 'h');
  // The added digits lie past the sixteenth cell, so neither the picture nor the messages may
  // change.
  lines[12] += std::string(70000, '5');  // the first portrait row
  ASSERT_EQ(Show(CrLf(lines)), 0) << output_;
  EXPECT_EQ(output_, ordinary);

  lines = CharacterLines();
  lines[1] = std::string(70000, 'N');
  ASSERT_EQ(Show(CrLf(lines)), 0) << output_;
  EXPECT_NE(output_.find("\n  name          " + std::string(65536, 'N') + "\n"), std::string::npos);
  EXPECT_NE(
      output_.find(directory_ +
                   "/HERO.KMB:2: note: the name (line 2 of 28) is 70000 bytes long, and --show "
                   "looks at only its first 65536 bytes, which the sheet shows\n"),
      std::string::npos)
      << output_.substr(output_.size() - 300);

  lines = CharacterLines();
  // The first 65536 bytes are all zeros and the 120 lies beyond them. The note has to say that the
  // number was read from that part alone.
  lines[2] = std::string(70000, '0') + "120";
  ASSERT_EQ(Show(CrLf(lines)), 0) << output_;
  EXPECT_NE(output_.find(directory_ +
                         "/HERO.KMB:3: note: the field for the hit points (line 3 of 28) is 70003 "
                         "bytes long, and --show looks at only its first 65536 bytes: its number "
                         "and what follows it are read from those alone\n"),
            std::string::npos)
      << output_;
}

TEST_F(ShowTest, TextsCannotActOnTheTerminal) {
  std::vector<std::string> lines = CharacterLines();
  // These are real terminal commands: ESC ]0; up to BEL sets the window title, and ESC [2J clears
  // the screen.
  lines[1] = "Evil\x1b]0;owned\x07\x1b[2J";
  ASSERT_EQ(Show(CrLf(lines)), 0);
  // Each control byte comes out as four printable characters, such as \x1B, and the text around it
  // is unchanged.
  EXPECT_NE(output_.find("  name          Evil\\x1B]0;owned\\x07\\x1B[2J\n"), std::string::npos)
      << output_;
}

// The bundled character shows its portrait rows.
TEST(ShowExamplesTest, BundledCharacterShowsItsPortrait) {
  const std::filesystem::path examples = std::filesystem::path(VELK_SOURCE_DIR) / "examples";
  std::vector<std::filesystem::path> characters;
  for (const auto& entry : std::filesystem::directory_iterator(examples)) {
    std::string extension = entry.path().extension().string();
    // The extension is compared in upper case, so .kmb counts too. The cast to unsigned char is
    // needed because toupper is undefined for negative values.
    for (char& c : extension) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    if (extension == ".KMB") characters.push_back(entry.path());
  }
  // Without this check, a folder with no character would let the loop below pass without testing
  // anything.
  ASSERT_FALSE(characters.empty()) << "no character in " << examples;
  for (const auto& path : characters) {
    std::ifstream in(path, std::ios::binary);
    std::vector<std::string> fileLines;
    for (std::string line; std::getline(in, line);) {
      if (!line.empty() && line.back() == '\r') line.pop_back();
      fileLines.push_back(line);
    }
    // The loop below indexes up to fileLines[27], so fewer lines must end the test here.
    ASSERT_GE(fileLines.size(), 28u) << path;
    std::ostringstream out;
    ASSERT_EQ(ShowCharacterFile(path.string(), out, PortraitColours::kDigits), 0) << out.str();
    for (size_t row = 12; row < 28; ++row) {
      // The bytes come straight from the file, so DigitsOf gets them without conversion. The
      // newlines on both sides demand a whole output line, but not its place among the rows.
      EXPECT_NE(out.str().find("\n  " + DigitsOf(fileLines[row]) + "\n"), std::string::npos)
          << path << " row " << row - 11 << ":\n"
          << out.str();
    }
  }
}

}  // namespace
}  // namespace velk::tools
