// velk --convert IN OUT: UTF-8 quests and character files to the Shift_JIS (CP932) CR LF
// text the runner reads, and back; what it refuses, and that OUT is written whole or not
// at all.
#include <dirent.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <string>
#include <vector>

#include "console/services/encoding.h"
#include "support/program_run.h"
#include "support/test_files.h"

namespace velk::testing {
namespace {

const std::string kHeart = "\xE2\x99\xA5";  // U+2665, which CP932 has no code for

// The messages quote the characters as they are: the locale is UTF-8.
ProgramRun Convert(const ScratchDirectory& dir, std::vector<std::string> options) {
  return RunProgram(ProgramCall{
      .arguments = std::move(options), .folder = dir.path(), .environment = {"LC_ALL=C.UTF-8"}});
}

bool Exists(const ScratchDirectory& dir, const std::string& name) {
  struct stat info;
  return lstat((dir / name).c_str(), &info) == 0;
}

std::vector<std::string> Names(const ScratchDirectory& dir) {
  std::vector<std::string> names;
  if (DIR* folder = opendir(dir.path().c_str())) {
    while (dirent* entry = readdir(folder)) {
      const std::string name = entry->d_name;
      if (name != "." && name != "..") names.push_back(name);
    }
    closedir(folder);
  }
  std::sort(names.begin(), names.end());
  return names;
}

// Every CP932 character once: each single byte (CR and LF as the line ends), then every
// double-byte pair the table decodes, 32 characters a line.
std::string EveryCp932Character() {
  std::vector<std::string> characters;
  for (int byte = 0; byte < 0x100; ++byte) {
    if (byte == '\r' || byte == '\n' || IsLeadByte(static_cast<unsigned char>(byte))) continue;
    if (Utf8FromCp932Character(static_cast<unsigned char>(byte)) == "\xEF\xBF\xBD") continue;
    characters.push_back(std::string(1, static_cast<char>(byte)));
  }
  for (int lead = 0x81; lead <= 0xFC; ++lead) {
    if (!IsLeadByte(static_cast<unsigned char>(lead))) continue;
    for (int trail = 0x40; trail <= 0xFC; ++trail) {
      if (Utf8FromCp932Character(static_cast<unsigned char>(lead), trail) == "\xEF\xBF\xBD") {
        continue;
      }
      characters.push_back(std::string{static_cast<char>(lead), static_cast<char>(trail)});
    }
  }
  std::string text;
  for (size_t i = 0; i < characters.size(); ++i) {
    text += characters[i];
    if (i % 32 == 31 || i + 1 == characters.size()) text += "\r\n";
  }
  return text;
}

TEST(ConvertTest, EveryCp932CharacterGoesThroughUtf8AndBack) {
  ScratchDirectory dir;
  const std::string all = EveryCp932Character();
  // 159 single bytes (128 below 0x80 without CR and LF, 63 half-width kana) and the pairs.
  ASSERT_GT(all.size(), 19000u);
  dir.Write("ALL.VLK", all);
  const ProgramRun toUtf8 = Convert(dir, {"--convert", "--to=utf-8", "ALL.VLK", "all.txt"});
  ASSERT_EQ(toUtf8.status, 0) << toUtf8.errors;
  const std::string utf8 = dir.Read("all.txt");
  EXPECT_TRUE(IsUtf8(utf8));
  EXPECT_EQ(utf8.find('\r'), std::string::npos);
  EXPECT_EQ(std::count(utf8.begin(), utf8.end(), '\n'), std::count(all.begin(), all.end(), '\n'));

  const ProgramRun back = Convert(dir, {"--convert", "all.txt", "BACK.VLK"});
  ASSERT_EQ(back.status, 0) << back.errors;
  const std::string again = dir.Read("BACK.VLK");
  ASSERT_EQ(again.size(), all.size());
  // A character with two codes in the table (the NEC and IBM rows repeat some of JIS X 0208
  // and of each other) comes back as the one code that UTF-8 leads to: the same character.
  // Every other code comes back as it was.
  size_t secondCodes = 0;
  for (size_t at = 0; at < all.size();) {
    const size_t length = IsLeadByte(static_cast<unsigned char>(all[at])) ? 2 : 1;
    const std::string was = all.substr(at, length), now = again.substr(at, length);
    if (was != now) {
      ++secondCodes;
      EXPECT_EQ(Utf8FromCp932(now), Utf8FromCp932(was)) << "at byte " << at;
      EXPECT_EQ(length, 2u) << "at byte " << at;
    }
    at += length;
  }
  // 9604 pairs decode; 398 of them are such second codes.
  EXPECT_EQ(secondCodes, 398u);
  // What came back is a fixed point: through UTF-8 and back again, byte-identical.
  ASSERT_EQ(Convert(dir, {"--convert", "--to=utf-8", "BACK.VLK", "again.txt"}).status, 0);
  EXPECT_EQ(dir.Read("again.txt"), utf8);
  ASSERT_EQ(Convert(dir, {"--convert", "again.txt", "AGAIN.VLK"}).status, 0);
  EXPECT_EQ(dir.Read("AGAIN.VLK"), again);
}

TEST(ConvertTest, Utf8InputsBecomeCrLfShiftJis) {
  struct Case {
    const char* name;
    std::string utf8;
    std::string cp932;
  };
  const std::string kana = "\xE3\x81\x82";  // あ, 0x82A0
  const Case cases[] = {
      {"LF", "PRINT\n" + kana + "\nEND\n", "PRINT\r\n\x82\xA0\r\nEND\r\n"},
      {"CR LF", "PRINT\r\n" + kana + "\r\nEND\r\n", "PRINT\r\n\x82\xA0\r\nEND\r\n"},
      {"BOM and LF", "\xEF\xBB\xBFPRINT\n" + kana + "\n", "PRINT\r\n\x82\xA0\r\n"},
      {"BOM and CR LF", "\xEF\xBB\xBFPRINT\r\n" + kana + "\r\n", "PRINT\r\n\x82\xA0\r\n"},
      {"mixed, no end at the last line", "A\r\nB\nC", "A\r\nB\r\nC"},
      {"a CR alone stays", "A\rB\n", "A\rB\r\n"},
      {"half-width kana and the full-width tilde", "\xEF\xBD\xB1\xEF\xBD\x9E\n",
       "\xB1\x81\x60\r\n"},
      {"empty", "", ""},
  };
  for (const Case& c : cases) {
    ScratchDirectory dir;
    dir.Write("in.txt", c.utf8);
    const ProgramRun run = Convert(dir, {"--convert", "in.txt", "OUT.VLK"});
    EXPECT_EQ(run.status, 0) << c.name << "\n" << run.errors;
    EXPECT_EQ(run.output + run.errors, "") << c.name;
    EXPECT_EQ(dir.Read("OUT.VLK"), c.cp932) << c.name;
    // And back: LF line ends, no BOM.
    ASSERT_EQ(Convert(dir, {"--convert", "--to=utf-8", "OUT.VLK", "back.txt"}).status, 0);
    std::string expected = c.utf8.rfind("\xEF\xBB\xBF", 0) == 0 ? c.utf8.substr(3) : c.utf8;
    for (size_t at; (at = expected.find("\r\n")) != std::string::npos;) expected.erase(at, 1);
    EXPECT_EQ(dir.Read("back.txt"), expected) << c.name;
  }
}

TEST(ConvertTest, ACharacterWithoutCodeIsNamedAtItsPlaceAndNothingIsWritten) {
  ScratchDirectory dir;
  // Line 3: two kana, then the heart as the third character (its column counts characters).
  dir.Write("love.txt", "PRINT\nLOVE\n\xE3\x81\x82\xE3\x81\x84" + kHeart + "!\nx" + kHeart + "\n");
  const ProgramRun run = Convert(dir, {"--convert", "love.txt", "LOVE.VLK"});
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.output, "");
  EXPECT_EQ(run.errors,
            "love.txt:3:3: U+2665 '" + kHeart + "' has no Shift_JIS (CP932) code\n"
            "love.txt:4:2: U+2665 '" + kHeart + "' has no Shift_JIS (CP932) code\n"
            "velk: 2 characters of 'love.txt' have no Shift_JIS (CP932) code (--replace=CHAR "
            "writes CHAR in their place); nothing written\n");
  EXPECT_EQ(Names(dir), (std::vector<std::string>{"love.txt"}));
  // An OUT that was there stays as it was.
  dir.Write("LOVE.VLK", "old\r\n");
  EXPECT_EQ(Convert(dir, {"--convert", "love.txt", "LOVE.VLK"}).status, 1);
  EXPECT_EQ(dir.Read("LOVE.VLK"), "old\r\n");
}

TEST(ConvertTest, AReplacementStandsForEachCharacterWithoutCode) {
  struct Case {
    const char* replace;
    std::string cp932;  // what the heart becomes
  };
  const Case cases[] = {{"?", "?"}, {"\xEF\xBC\x8A", "\x81\x96"} /* ＊ */};
  for (const Case& c : cases) {
    ScratchDirectory dir;
    dir.Write("love.txt", "A" + kHeart + "B\n" + kHeart + "\n");
    const ProgramRun run =
        Convert(dir, {"--convert", std::string("--replace=") + c.replace, "love.txt", "OUT.VLK"});
    EXPECT_EQ(run.status, 0) << run.errors;
    EXPECT_EQ(run.output, std::string("2 characters replaced by '") + c.replace + "'\n");
    EXPECT_NE(run.errors.find("love.txt:2:1: U+2665"), std::string::npos) << run.errors;
    EXPECT_EQ(dir.Read("OUT.VLK"), "A" + c.cp932 + "B\r\n" + c.cp932 + "\r\n");
  }
}

TEST(ConvertTest, InputsInTheWrongEncodingAreRefused) {
  struct Case {
    const char* name;
    std::vector<std::string> options;
    std::string input;
    std::string errors;
  };
  const Case cases[] = {
      {"Shift_JIS to CP932", {}, "PRINT\r\n\x82\xA0\x82\xA2\r\n",
       "velk: 'in' is already Shift_JIS (CP932); nothing written\n"},
      {"UTF-8 to UTF-8", {"--to=utf-8"}, "PRINT\n\xE3\x81\x82\n",
       "velk: 'in' is already UTF-8; nothing written\n"},
      {"a BOM to UTF-8", {"--to=utf-8"}, "\xEF\xBB\xBFPRINT\n",
       "velk: 'in' is already UTF-8; nothing written\n"},
      {"neither UTF-8 nor Shift_JIS", {}, "AB\n\xE3\x81\x82" "C\xFF\n",
       "in:2:3: byte 0xFF is not UTF-8\n"
       "velk: 'in' is not UTF-8 text: 1 bad byte; nothing written\n"},
      {"no Shift_JIS", {"--to=utf-8"}, "A\r\nB\x85\x40\xA0\r\n",
       "in:2:2: 0x8540 is no Shift_JIS (CP932) character\n"
       "in:2:3: byte 0xA0 is no Shift_JIS (CP932) character\n"
       "velk: 'in' is not Shift_JIS (CP932) text: 2 bad characters; nothing written\n"},
  };
  for (const Case& c : cases) {
    ScratchDirectory dir;
    dir.Write("in", c.input);
    std::vector<std::string> arguments = {"--convert"};
    arguments.insert(arguments.end(), c.options.begin(), c.options.end());
    arguments.insert(arguments.end(), {"in", "out"});
    const ProgramRun run = Convert(dir, arguments);
    EXPECT_EQ(run.status, 1) << c.name;
    EXPECT_EQ(run.errors, c.errors) << c.name;
    EXPECT_FALSE(Exists(dir, "out")) << c.name;
  }
}

TEST(ConvertTest, OutputsThatAreNoNewFileOfTheirOwnAreRefused) {
  ScratchDirectory dir;
  const std::string text = "PRINT\n\xE3\x81\x82\n";
  dir.Write("in.txt", text);
  ASSERT_EQ(link((dir / "in.txt").c_str(), (dir / "SAME.VLK").c_str()), 0);
  ASSERT_EQ(mkdir((dir / "folder").c_str(), 0700), 0);
  dir.Write("LINKED.VLK", "old\r\n");
  ASSERT_EQ(link((dir / "LINKED.VLK").c_str(), (dir / "ALSO.VLK").c_str()), 0);
  struct Case {
    std::string out;
    std::string errors;
  };
  const Case cases[] = {
      {"in.txt",
       "velk: 'in.txt' is the input file 'in.txt': the output goes to another file; nothing "
       "written\n"},
      {"./in.txt",
       "velk: './in.txt' is the input file 'in.txt': the output goes to another file; nothing "
       "written\n"},
      {"SAME.VLK",
       "velk: 'SAME.VLK' is the input file 'in.txt': the output goes to another file; nothing "
       "written\n"},
      {"folder", "velk: 'folder' is a folder; nothing written\n"},
      {"/dev/null", "velk: '/dev/null' is not a regular file; nothing written\n"},
      {"no/such/OUT.VLK",
       "velk: cannot write 'no/such/OUT.VLK': its folder is not there; nothing written\n"},
      // Its new contents could only be written in place, which a kill could cut short.
      {"LINKED.VLK",
       "velk: cannot write 'LINKED.VLK' whole: it has other hard links, or its folder takes no "
       "new file; nothing written\n"},
  };
  for (const Case& c : cases) {
    const ProgramRun run = Convert(dir, {"--convert", "in.txt", c.out});
    EXPECT_EQ(run.status, 1) << c.out;
    EXPECT_EQ(run.errors, c.errors) << c.out;
    EXPECT_EQ(dir.Read("in.txt"), text) << c.out;
  }
  EXPECT_EQ(dir.Read("LINKED.VLK"), "old\r\n");
  EXPECT_EQ(Names(dir), (std::vector<std::string>{"ALSO.VLK", "LINKED.VLK", "SAME.VLK", "folder",
                                                  "in.txt"}));
}

// --check on a UTF-8 quest says how to convert it; the converted quest checks clean.
TEST(ConvertTest, CheckPointsAUtf8QuestToTheConversion) {
  ScratchDirectory dir;
  dir.Write("quest.txt", "PRINT\n\xE3\x81\x82\xE3\x81\x84\xE3\x81\x86\nEND\n");
  const ProgramRun before = Convert(dir, {"--check", "quest.txt"});
  EXPECT_NE(before.output.find("quest.txt:2: warning: the file looks like UTF-8 text, but the "
                               "runner reads Shift_JIS (CP932)"),
            std::string::npos)
      << before.output;
  EXPECT_NE(before.output.find("; save it as Shift_JIS (velk --convert IN OUT converts it and "
                               "names what Shift_JIS cannot hold)\n"),
            std::string::npos)
      << before.output;
  ASSERT_EQ(Convert(dir, {"--convert", "quest.txt", "QUEST.VLK"}).status, 0);
  const ProgramRun after = Convert(dir, {"--check", "QUEST.VLK"});
  EXPECT_EQ(after.status, 0);
  EXPECT_EQ(after.output, "0 errors, 0 warnings\n");
}

TEST(ConvertTest, ABadCommandLineIsStatusTwo) {
  ScratchDirectory dir;
  dir.Write("in.txt", "A\n");
  const std::vector<std::string> lines[] = {
      {"--convert", "in.txt"},
      {"--convert", "in.txt", "a", "b"},
      {"--convert", "--to=latin-1", "in.txt", "out"},
      {"--convert", "--replace=" + kHeart, "in.txt", "out"},
      {"--convert", "--replace=ab", "in.txt", "out"},
      {"--convert", "--replace=", "in.txt", "out"},
      {"--convert", "--to=utf-8", "--replace=?", "in.txt", "out"},
      {"--replace=?", "in.txt"},
      {"--check", "--to=utf-8", "in.txt"},
  };
  for (const std::vector<std::string>& line : lines) {
    const ProgramRun run = Convert(dir, line);
    EXPECT_EQ(run.status, 2) << ::testing::PrintToString(line);
    EXPECT_NE(run.errors.find("; try 'velk --help'\n"), std::string::npos) << run.errors;
  }
  EXPECT_EQ(Names(dir), (std::vector<std::string>{"in.txt"}));
}

// A conversion killed while it writes leaves OUT as it was, or whole: the new file beside
// OUT takes OUT's name only once it is whole. The run is stopped as soon as its new file is
// there, so that the kill falls in the write; the next conversion removes what it left.
TEST(ConvertTest, AKillDuringTheWriteLeavesNoPartialOutput) {
  ScratchDirectory dir;
  std::string big;
  const std::string line = "PRINT \xE3\x81\x82\xE3\x81\x84\xE3\x81\x86 0123456789 abcdefghij\n";
  while (big.size() < (size_t{24} << 20)) big += line;
  dir.Write("big.txt", big);
  const std::string old = "old\r\n";
  dir.Write("BIG.VLK", old);
  const pid_t pid = StartProgram(ProgramCall{
      .arguments = {"--convert", "big.txt", "BIG.VLK"}, .folder = dir.path(),
      .outputFile = dir / "output"});
  ASSERT_GT(pid, 0);
  std::string whole;
  for (size_t at = 0; at < big.size(); at += line.size()) {
    whole += "PRINT \x82\xA0\x82\xA2\x82\xA4 0123456789 abcdefghij\r\n";
  }
  // OUT's size at every look: the old file's or the whole new one's, never another.
  auto outIsOldOrWhole = [&] {
    struct stat info;
    if (stat((dir / "BIG.VLK").c_str(), &info) != 0) return false;
    const auto size = static_cast<size_t>(info.st_size);
    return size == old.size() || size == whole.size();
  };
  auto newFile = [&] {
    for (const std::string& name : Names(dir)) {
      if (name.rfind(".velk-save-", 0) == 0) return true;
    }
    return false;
  };
  bool ended = false;
  int status = 0;
  size_t partialLooks = 0;
  while (!newFile()) {
    if (!outIsOldOrWhole()) ++partialLooks;
    if (waitpid(pid, &status, WNOHANG) == pid) {
      ended = true;
      break;
    }
  }
  if (!ended) {
    ASSERT_EQ(kill(pid, SIGSTOP), 0);
    EXPECT_TRUE(outIsOldOrWhole());
    const std::string stopped = dir.Read("BIG.VLK");
    EXPECT_TRUE(stopped == old || stopped == whole) << stopped.size();
    ASSERT_EQ(kill(pid, SIGKILL), 0);
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
  }
  EXPECT_EQ(partialLooks, 0u);
  const std::string after = dir.Read("BIG.VLK");
  EXPECT_TRUE(after == old || after == whole) << after.size();

  const ProgramRun again = Convert(dir, {"--convert", "big.txt", "BIG.VLK"});
  EXPECT_EQ(again.status, 0) << again.errors;
  EXPECT_EQ(dir.Read("BIG.VLK"), whole);
  EXPECT_EQ(Names(dir), (std::vector<std::string>{"BIG.VLK", "big.txt", "output"}));
}

}  // namespace
}  // namespace velk::testing
