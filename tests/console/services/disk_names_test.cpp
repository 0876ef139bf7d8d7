// Names on disk as players have them: UTF-8, the Shift_JIS bytes that archives from the old
// machines unpack to, and names with control bytes. The listing before a file prompt shows
// each in its own characters and never lets a byte act on the screen; a name typed or given
// finds the file whatever the case of its ASCII letters, and a won battle saves the
// character back under the name it was found by.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "console/services/encoding.h"
#include "support/game_harness.h"
#include "support/program_run.h"

namespace velk::testing {
namespace {

const std::string kTitle = "[ VELK.EXE Ver1.5 on the kambo Ver1.5 (ﾗﾝﾀｲﾑ)]";
const std::string kChooseCharacter = "[クエストをする者のファイルを選んでください]";

// An opponent that starts below zero: the battle is won at once and the character saved.
std::string WonBattle() {
  std::vector<std::string> lines = {"VS", "OGRE", "-", "101", "won", "lost"};
  lines.insert(lines.end(), 16, "1111111111111111");
  lines.push_back("END");
  return CrLf(lines);
}

// The characters of the folder, named on disk by these bytes, and how the listing shows
// each (in the trace's UTF-8), in the order of their bytes.
struct OnDisk {
  std::string bytes;
  std::string listed;
};
const std::vector<OnDisk> kCharacters = {
    {"BE\x07LL\x0C.kmb", "BE?LL?.kmb"},            // a bell and a form feed
    {"DE\x7FL.KMB", "DE?L.KMB"},                   // a delete
    {"X\x0B\n\r.Kmb", "X???.Kmb"},                 // a tab stop, a line feed, a return
    {"\x83\x41\x61.kmb", "アa.kmb"},               // Shift_JIS bytes
    {"\x83\x61.kmb", "ヂ.kmb"},                    // 0x83 0x61: its second byte is no "a"
    {"\x8C\x95\x8E\x6D.KMB", "剣士.KMB"},          // 0x8E 0x6D: its second byte is no "m"
    {"\xE5\x8B\x87\xE8\x80\x85.kmb", "勇者.kmb"},  // UTF-8
};

// The keys that type these bytes (--keys escapes).
std::string Keys(const std::string& text) {
  std::string keys;
  for (char byte : text) {
    const unsigned char code = static_cast<unsigned char>(byte);
    if (code < 0x20 || code == 0x7F) {
      char escape[5];
      std::snprintf(escape, sizeof escape, "\\x%02X", code);
      keys += escape;
    } else if (byte == '\\') {
      keys += "\\\\";
    } else {
      keys += byte;
    }
  }
  return keys;
}

// A folder holding every character of kCharacters (each with a name of its own) and the
// quest.
struct Folder {
  Folder() {
    for (size_t i = 0; i < kCharacters.size(); ++i) {
      dir.Write(kCharacters[i].bytes, Character(i));
    }
    dir.Write("Q.VLK", WonBattle());
  }
  static std::string Character(size_t index) {
    CharacterSpec spec;
    spec.name = "HERO" + std::to_string(index);
    return CharacterBytes(spec);
  }
  // The characters that are no longer as they were written.
  std::vector<std::string> Changed() const {
    std::vector<std::string> changed;
    for (size_t i = 0; i < kCharacters.size(); ++i) {
      if (dir.Read(kCharacters[i].bytes) != Character(i)) changed.push_back(kCharacters[i].listed);
    }
    return changed;
  }
  ScratchDir dir;
};

TEST(DiskNames, TheListingShowsEachNameInItsOwnCharactersAndNoControlByte) {
  Folder folder;
  const GameRun run = RunGame({"--keys=\\r"});
  ASSERT_EQ(run.status, 0);
  const Frame& listing = run.frames.front();
  std::vector<std::string> rows(listing.rows.begin(),
                                listing.rows.begin() + 4 + kCharacters.size());
  std::vector<std::string> expected = {kTitle, "", kChooseCharacter};
  for (const OnDisk& name : kCharacters) expected.push_back(name.listed);
  expected.push_back("[KAMBO FILE ?]");
  EXPECT_EQ(rows, expected);
  EXPECT_EQ(listing.beeps, 0) << "no bell rang";
  EXPECT_EQ(listing.row, 4 + static_cast<int>(kCharacters.size()));
}

// A name typed at the prompt or given as an argument: the file it finds is the one a won
// battle rewrites, under its own name, with no second file beside it.
TEST(DiskNames, ANameFindsItsFileByArgumentAndByThePromptAndTheSaveKeepsIt) {
  const struct {
    std::string word;   // as typed and as given (UTF-8, as a terminal has it)
    std::string found;  // the character rewritten (as listed), or "" for none
    int status;         // the exit status
  } cases[] = {
      {"アa", "アa.kmb", 0},  // Shift_JIS bytes on disk, the extension in another case
      {"アA", "アa.kmb", 0},  // ... and the letter too
      {"ヂ", "ヂ.kmb", 0},
      {"ア", "", 53},              // ア is 0x83 0x41: ヂ (0x83 0x61) is no other case of it
      {"剣士", "剣士.KMB", 0},     // the Shift_JIS bytes exactly
      {"剣皿", "", 53},            // 皿 is 0x8E 0x4D: 士 (0x8E 0x6D) is no other case of it
      {"勇者", "勇者.kmb", 0},     // UTF-8 on disk
      {"de\x7Fl", "DE?L.KMB", 0},  // a name with a control byte the prompt takes
      {"BE?LL?", "", 64},          // the listed form of the others names no file
  };
  for (const auto& c : cases) {
    for (const bool prompted : {false, true}) {
      SCOPED_TRACE(c.word + (prompted ? " typed at the prompt" : " given as an argument"));
      Folder folder;
      const std::vector<std::string> before = folder.dir.Names();
      const GameRun run = prompted ? RunGame({"--keys=" + Keys(c.word) + "\\rQ\\rvk"})
                                   : RunGame({"--keys=vk", c.word, "Q"});
      EXPECT_EQ(run.status, c.status);
      EXPECT_EQ(folder.Changed(),
                c.found.empty() ? std::vector<std::string>{} : std::vector<std::string>{c.found});
      EXPECT_EQ(folder.dir.Names(), before) << "no file appeared or went";
    }
  }
}

// The save rewrites the Shift_JIS name it found with the grown character.
TEST(DiskNames, TheGrownCharacterIsSavedUnderItsShiftJisName) {
  Folder folder;
  ASSERT_EQ(RunGame({"--keys=vk", "アA", "Q"}).status, 0);
  const std::string saved = folder.dir.Read(kCharacters[3].bytes);  // アa.kmb in Shift_JIS
  EXPECT_EQ(saved.rfind("[KAMBO Ver1.5 DATE]\r\nHERO3\r\n", 0), 0u) << "the character found";
  EXPECT_NE(saved.find("\r\n 3 \r\n 70 \r\n 4 \r\n"), std::string::npos)
      << "experience 70, level 4: " << saved;
}

// Where a run stops on a file, its error line names the file as the disk has it, read in
// Shift_JIS where it is no UTF-8.
TEST(DiskNames, TheErrorLineShowsTheNameFound) {
  ScratchDir dir;
  dir.Write("\x83\x41\x61.kmb", "[KAMBO Ver1.5 DATE]\r\nCUT\r\n");
  const ProgramRun run =
      RunProgram({"--display=headless", "--keys=k", "アA", "Q"}, dir.path(), {"LC_ALL=C.UTF-8"});
  EXPECT_NE(run.status, 0);
  EXPECT_EQ(run.errors.rfind("velk: アa.kmb: ", 0), 0u) << run.errors;
}

}  // namespace
}  // namespace velk::testing
