// --outline: the commands of a scenario as the run reads them, in lines that fit 80
// columns and as JSON Lines that parse back to the quest's own texts; the exit status.
#include "tools/outline.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "console/services/encoding.h"
#include "support/program_run.h"
#include "support/test_files.h"

namespace velk::tools {
namespace {

using testing::CrLf;

const std::string kSample = std::string(VELK_SOURCE_DIR) + "/examples/SAMPLE.VLK";

std::vector<std::string> Rows(int count, const std::string& row = "0000000000000000") {
  return std::vector<std::string>(static_cast<size_t>(count), row);
}

std::vector<std::string> Join(std::initializer_list<std::vector<std::string>> parts) {
  std::vector<std::string> out;
  for (const auto& part : parts) out.insert(out.end(), part.begin(), part.end());
  return out;
}

std::string Text(const std::string& bytes) {
  std::ostringstream out;
  WriteOutlineText(OutlineQuestText(bytes), out);
  return out.str();
}

std::string Json(const std::string& bytes) {
  std::ostringstream out;
  WriteOutlineJson(OutlineQuestText(bytes), out);
  return out.str();
}

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// The columns a line of the outline takes in a terminal: one for ASCII, two for any other
// character (every character of these quests is a double-byte one in Shift_JIS).
size_t Columns(const std::string& utf8) {
  size_t columns = 0;
  for (size_t i = 0; i < utf8.size();) {
    const size_t length = Utf8SequenceLength(static_cast<unsigned char>(utf8[i]));
    columns += length == 1 ? 1 : 2;
    i += length == 0 ? 1 : length;
  }
  return columns;
}

// A strict reader of one flat JSON object (the outline's objects hold no arrays or objects):
// each field's value, strings decoded to UTF-8, the others as written. Nothing when the line
// is not such an object in valid JSON.
class FlatJson {
 public:
  explicit FlatJson(const std::string& text) : text_(text) {}

  std::optional<std::map<std::string, std::string>> Read() {
    std::map<std::string, std::string> fields;
    if (!Take('{')) return std::nullopt;
    do {
      std::optional<std::string> key = String();
      if (!key || !Take(':')) return std::nullopt;
      std::optional<std::string> value =
          at_ < text_.size() && text_[at_] == '"' ? String() : Other();
      if (!value || fields.count(*key) != 0) return std::nullopt;
      fields[*key] = *value;
    } while (Take(','));
    if (!Take('}') || at_ != text_.size()) return std::nullopt;
    return fields;
  }

 private:
  bool Take(char c) {
    if (at_ >= text_.size() || text_[at_] != c) return false;
    ++at_;
    return true;
  }

  std::optional<std::string> String() {
    if (!Take('"')) return std::nullopt;
    std::string out;
    while (at_ < text_.size()) {
      const auto c = static_cast<unsigned char>(text_[at_++]);
      if (c == '"') return IsUtf8(out) ? std::optional(out) : std::nullopt;
      if (c < 0x20) return std::nullopt;  // a control character must be escaped
      if (c != '\\') {
        out.push_back(static_cast<char>(c));
        continue;
      }
      if (at_ >= text_.size()) return std::nullopt;
      const char e = text_[at_++];
      const std::string simple = "\"\\/bfnrt", meant = "\"\\/\b\f\n\r\t";
      if (const size_t k = simple.find(e); k != std::string::npos) {
        out.push_back(meant[k]);
      } else if (e == 'u' && at_ + 4 <= text_.size()) {
        const unsigned long code = std::stoul(text_.substr(at_, 4), nullptr, 16);
        at_ += 4;
        if (code >= 0x80) return std::nullopt;  // the outline writes others as they are
        out.push_back(static_cast<char>(code));
      } else {
        return std::nullopt;
      }
    }
    return std::nullopt;
  }

  // A number, true, false or null, as written.
  std::optional<std::string> Other() {
    const size_t start = at_;
    while (at_ < text_.size() && text_[at_] != ',' && text_[at_] != '}') ++at_;
    const std::string value = text_.substr(start, at_ - start);
    if (value == "true" || value == "false" || value == "null") return value;
    size_t used = 0;
    try {
      (void)std::stod(value, &used);
    } catch (...) {
      return std::nullopt;
    }
    const bool jsonForm = !value.empty() && value[0] != '+' && value[0] != '.' &&
                          value.find_first_of("xXnNiI") == std::string::npos;
    return used == value.size() && jsonForm ? std::optional(value) : std::nullopt;
  }

  const std::string& text_;
  size_t at_ = 0;
};

std::vector<std::map<std::string, std::string>> ParseJsonLines(const std::string& text) {
  std::vector<std::map<std::string, std::string>> objects;
  for (const std::string& line : Lines(text)) {
    std::optional<std::map<std::string, std::string>> object = FlatJson(line).Read();
    EXPECT_TRUE(object.has_value()) << "not a flat JSON object: " << line;
    if (object) objects.push_back(*object);
  }
  return objects;
}

// 33 kanji after a letter: at 80 columns the text is cut after the 30th, where a cut by
// bytes or by characters would split the 31st or take it past the 80th column.
const std::string kLongKanji = "x" + [] {
  std::string text;
  for (int i = 0; i < 33; ++i) text += "漢";
  return text;
}();
const std::string kLongKanjiShown = "x" + [] {
  std::string text;
  for (int i = 0; i < 30; ++i) text += "漢";
  return text;
}() + "...";

struct Case {
  const char* what;
  std::vector<std::string> quest;  // UTF-8 lines, written as Shift_JIS with CR LF
  std::string outline;             // the whole text form
};

const Case kCases[] = {
    {"comments folded, each command at its line",
     {"a comment", "another", "PRINT", "hello", "", "WAIT", "END"},
     "  1  ... 2 comment lines\n"
     "  3  PRINT   'hello'\n"
     "  5  ... 1 comment line\n"
     "  6  WAIT\n"
     "  7  END\n"},
    {"gates, colours, clears and shell lines",
     {"PASS", "open sesame", "LVL", "3", "COLOR", "12", "CLS", "2", "CLS", "7", "DOS", "", "DOS",
      "dir", "松風石", "BEEP", "PCOPY", "RECOPY", "END"},
     "  1  PASS    password 'open sesame'\n"
     "  3  LVL     level 3 or more\n"
     "  5  COLOR   12\n"
     "  7  CLS     2 (both)\n"
     "  9  CLS     7 (nothing)\n"
     " 11  DOS     (the command shell)\n"
     " 13  DOS     'dir'\n"
     " 15  松風石\n"
     " 16  BEEP\n"
     " 17  PCOPY\n"
     " 18  RECOPY\n"
     " 19  END\n"},
    {"a picture and a battle",
     Join({{"CG", "2.7", "8", "01", "23", "VS", "Ogre", "+", "5", "You won.", "You lost."},
           Rows(16),
           {"END"}}),
     "  1  CG      2x2 cells side 8\n"
     "  6  VS      'Ogre' +5 won 'You won.' lost 'You lost.' portrait 16x16\n"
     " 28  END\n"},
    {"a modifier that is none", Join({{"VS", "Ogre", "*", "5", "w", "l"}, Rows(16), {"END"}}),
     "  1  VS      'Ogre' modifier '*' 5 won 'w' lost 'l' portrait 16x16\n"
     " 23  END\n"},
    {"a picture cut short",
     {"CG", "3", "8", "012", "345"},
     "  1  CG      3x3 cells side 8 (2 of 3 rows read)\n"
     "  5  end of file in the CG of line 1: picture row 3 of 3 missing, ERR=62\n"},
    {"a battle cut short",
     {"PRINT", "hi", "VS", "Ogre", "+"},
     "  1  PRINT   'hi'\n"
     "  3  VS      'Ogre' +\n"
     "  5  end of file in the VS of line 3: the modifier amount missing, ERR=62\n"},
    {"a portrait cut short", Join({{"VS", "Ogre", "-", "5", "w", "l"}, Rows(4)}),
     "  1  VS      'Ogre' -5 won 'w' lost 'l' portrait (4 of 16 rows read)\n"
     " 10  end of file in the VS of line 1: portrait row 5 of 16 missing, ERR=62\n"},
    {"no END",
     {"PRINT", "x", "a last comment"},
     "  1  PRINT   'x'\n"
     "  3  ... 1 comment line\n"
     "  3  end of file without END: the run stops with ERR=62\n"},
    {"lines after END",
     {"END", "left", "over"},
     "  1  END\n"
     "  2  ... 2 lines after END, never read\n"},
    {"a keyword read as an operand is no command",
     {"PRINT", "END", "END"},
     "  1  PRINT   'END'\n"
     "  3  END\n"},
    // The rest of a number's line is the next read: here a command, as the run takes it.
    {"a number line with more on it",
     {"COLOR", "7 WAIT", "LVL", "1e40", "END"},
     "  1  COLOR   7\n"
     "  2  WAIT\n"
     "  3  LVL     level '1e40' (too large: ERR=6) or more\n"
     "  5  END\n"},
    {"control characters escaped",
     {"PRINT", "a\tb \"q\" \\", "END"},
     "  1  PRINT   'a\\x09b \"q\" \\'\n"
     "  3  END\n"},
    {"a kanji text cut on a character",
     {"PRINT", kLongKanji, "END"},
     "  1  PRINT   '" + kLongKanjiShown +
         "'\n"
         "  3  END\n"},
};

TEST(OutlineTest, EachCommandAtItsLine) {
  for (const Case& c : kCases) {
    const std::string outline = Text(CrLf(c.quest));
    EXPECT_EQ(outline, c.outline) << c.what;
    for (const std::string& line : Lines(outline)) {
      EXPECT_LE(Columns(line), 80u) << c.what << ": " << line;
    }
  }
}

TEST(OutlineTest, JsonLinesParseBackToTheQuestsTexts) {
  for (const Case& c : kCases) {
    const std::string json = Json(CrLf(c.quest));
    const auto objects = ParseJsonLines(json);
    EXPECT_EQ(objects.size(), Lines(Text(CrLf(c.quest))).size()) << c.what << "\n" << json;
  }
  // The texts whole, whatever the text form cuts of them.
  const auto objects = ParseJsonLines(
      Json(CrLf(Join({{"PRINT", kLongKanji, "VS", "鬼", "=", "-2.5", "a\t\"b\"\\", "負け"},
                      Rows(16),
                      {"CG", "1", "4", "7", "PASS", "さくら", "LVL", "1e40"}}))));
  ASSERT_EQ(objects.size(), 6u);
  EXPECT_EQ(objects[0].at("command"), "PRINT");
  EXPECT_EQ(objects[0].at("line"), "1");
  EXPECT_EQ(objects[0].at("text"), kLongKanji);
  EXPECT_EQ(objects[1].at("line"), "3");
  EXPECT_EQ(objects[1].at("name"), "鬼");
  EXPECT_EQ(objects[1].at("modifier"), "=");
  EXPECT_EQ(objects[1].at("amount"), "-2.5");
  EXPECT_EQ(objects[1].at("victory"), "a\t\"b\"\\");
  EXPECT_EQ(objects[1].at("defeat"), "負け");
  EXPECT_EQ(objects[1].at("portrait_rows"), "16");
  EXPECT_EQ(objects[2].at("command"), "CG");
  EXPECT_EQ(objects[2].at("size"), "1");
  EXPECT_EQ(objects[2].at("cells"), "1");
  EXPECT_EQ(objects[2].at("side"), "4");
  EXPECT_EQ(objects[2].at("rows"), "1");
  EXPECT_EQ(objects[3].at("password"), "さくら");
  EXPECT_EQ(objects[4].at("level"), "null") << "a level too large for the runner's numbers";
  EXPECT_EQ(objects[5].at("end"), "end of file");
  EXPECT_EQ(objects[5].at("error"), "ファイルの終わりに達しました(ERR=62)");
}

TEST(OutlineTest, TheSampleQuestByTheProgram) {
  using velk::testing::ProgramRun;
  using velk::testing::RunProgram;
  const ProgramRun text = RunProgram({.arguments = {"--outline", kSample}});
  EXPECT_EQ(text.status, 0) << text.errors;
  const std::vector<std::string> lines = Lines(text.output);
  ASSERT_FALSE(lines.empty());
  EXPECT_EQ(lines.front(), "  1  ... 6 comment lines");
  EXPECT_EQ(lines.back(), "260  END");
  for (const char* expected :
       {"  7  CG      12x12 cells side 8", " 50  PASS    password 'さくら'",
        " 54  LVL     level 1 or more", " 60  CLS     0 (the text)",
        " 99  VS      'スライム' -10 won 'スライム...' lost 'スライム...' portrait 16x16",
        "141  DOS     'echo 階段の上から冷たい風が吹いてくる。'", "235  松風石"}) {
    EXPECT_NE(std::find(lines.begin(), lines.end(), expected), lines.end()) << expected;
  }
  for (const std::string& line : lines) EXPECT_LE(Columns(line), 80u) << line;

  // The same commands as JSON Lines, one object for each line of the text form.
  const ProgramRun json = RunProgram({.arguments = {"--outline", "--format=json", kSample}});
  EXPECT_EQ(json.status, 0) << json.errors;
  const auto objects = ParseJsonLines(json.output);
  ASSERT_EQ(objects.size(), lines.size());
  for (size_t i = 0; i < lines.size(); ++i) {
    EXPECT_EQ(std::stoll(objects[i].at("line")), std::stoll(lines[i].substr(0, 3))) << lines[i];
  }
  EXPECT_EQ(objects.back().at("command"), "END");
}

// Comment lines are counted as the runner reads them, in memory and from a file read a
// piece at a time, whatever their ends and wherever the first read of the file ends.
TEST(OutlineTest, CommentLinesCountedAsTheRunnerReadsThem) {
  std::string firstRead;  // past the end of the first read of the file (256 KB)
  for (int i = 0; i < 52429; ++i) firstRead += "; c\r\n";
  struct Quest {
    std::string bytes;
    std::string outline;
  };
  const Quest quests[] = {
      {firstRead + "a\nb\r\n; c\r\n; c\r\n; c\r\nPRINT\r\nx\r\nEND\r\n",
       "    1  ... 52433 comment lines\n52435  PRINT   'x'\n52437  END\n"},
      {firstRead + "y\r; c\r\n\r\nWait\r\n; c\r\r\n; c\r\nEND\r\n",
       "    1  ... 52436 comment lines\n52437  END\n"},
  };
  ScratchDirectory folder;
  for (const Quest& quest : quests) {
    std::ostringstream inMemory;
    WriteOutlineText(OutlineQuestText(quest.bytes), inMemory);
    EXPECT_EQ(inMemory.str(), quest.outline);
    std::ostringstream fromFile, errors;
    EXPECT_EQ(OutlineQuestFile(folder.Write("QUEST.VLK", quest.bytes), false, fromFile, errors), 0)
        << errors.str();
    EXPECT_EQ(fromFile.str(), quest.outline);
  }
}

TEST(OutlineTest, ExitStatus) {
  using velk::testing::ProgramRun;
  using velk::testing::RunProgram;
  ScratchDirectory folder;
  folder.Write("CUT.VLK", CrLf({"CG", "3", "8"}));
  folder.Write("NOEND.VLK", CrLf({"PRINT", "x"}));
  struct Expected {
    std::vector<std::string> arguments;
    int status;
    std::string output;
    std::string errors;
  };
  const Expected cases[] = {
      {{"--outline", "CUT.VLK"},
       1,
       "  1  CG      3x3 cells side 8 (0 of 3 rows read)\n"
       "  3  end of file in the CG of line 1: picture row 1 of 3 missing, ERR=62\n",
       ""},
      // The name as the runner takes it: the extension added, whatever its case.
      {{"--outline", "noend"},
       1,
       "  1  PRINT   'x'\n  2  end of file without END: the run stops with ERR=62\n",
       ""},
      {{"--outline", "NO-SUCH.VLK"},
       2,
       "",
       "NO-SUCH.VLK: error: the file cannot be read: no such file\n"},
      {{"--outline", "."}, 2, "", ".: error: the file cannot be read: it is a directory\n"},
  };
  for (const Expected& c : cases) {
    const ProgramRun run = RunProgram(c.arguments, folder.path());
    EXPECT_EQ(run.status, c.status) << c.arguments[1];
    EXPECT_EQ(run.output, c.output) << c.arguments[1];
    EXPECT_EQ(run.errors, c.errors) << c.arguments[1];
  }
}

}  // namespace
}  // namespace velk::tools
