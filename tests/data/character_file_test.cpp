// The character file: reading it field by field, writing it back whole and safely.
#include <gtest/gtest.h>
#include <dirent.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>

#include "data/game.h"
#include "console/machine/console.h"
#include "console/machine/files.h"
#include "console/services/run_end.h"
#include "data/cell_picture.h"
#include "data/character_file.h"
#include "host/headless/headless_display.h"
#include "support/game_harness.h"
#include "support/write_fault.h"

namespace velk::testing {
namespace {

class CharacterFileTest : public ConsoleTest {
 protected:
  void SetUp() override {
    ConsoleTest::SetUp();
    game = Game{};
  }
  void TearDown() override {
    ConsoleTest::TearDown();
    writeFault = WriteFault{};
  }
  // Writes the file afresh for a save of this way: a second hard link, ALSO.KMB, makes the
  // save write in place. Gives the names the folder holds afterwards.
  std::vector<std::string> WriteForWay(const std::string& bytes, bool inPlace,
                                       const std::string& folder = "") {
    unlink((folder + "ALSO.KMB").c_str());
    unlink((folder + "HERO.KMB").c_str());
    dir_.Write(folder + "HERO.KMB", bytes);
    if (!inPlace) return {"HERO.KMB"};
    EXPECT_EQ(link((folder + "HERO.KMB").c_str(), (folder + "ALSO.KMB").c_str()), 0);
    return {"ALSO.KMB", "HERO.KMB"};
  }
  static ino_t InodeOf(const std::string& path) {
    struct stat info;
    return stat(path.c_str(), &info) == 0 ? info.st_ino : 0;
  }
  // The fatal error number an operation stops with, or 0.
  template <typename Operation>
  static int ErrorOf(Operation operation) {
    try {
      operation();
    } catch (const FatalError& error) {
      return error.number;
    }
    return 0;
  }
  ScratchDir dir_;
};

TEST_F(CharacterFileTest, ReadsEveryFieldWhateverTheHeader) {
  for (const char* header : {"[KAMBO Ver1.5 DATE]", "", "anything at all"}) {
    CharacterSpec spec;
    spec.header = header;
    spec.name = "  ユウキ ";
    spec.hitPoints = "   120   ";
    spec.extra1 = "-1.5";
    spec.attack = "2.5E+1";
    spec.level = "3 , 4";
    spec.second = "";
    dir_.Write("HERO.KMB", CharacterBytes(spec));
    LoadCharacter("HERO.KMB");
    CloseAllFiles();
    const Character& character = game.character;
    EXPECT_EQ(character.name, Sj("  ユウキ "));
    EXPECT_EQ(character.hitPoints, 120);
    EXPECT_EQ(character.extra1, -1.5f);
    EXPECT_EQ(character.extra2, 2);
    EXPECT_EQ(character.firstTechnique, "PUNCH");
    EXPECT_EQ(character.secondTechnique, "");
    EXPECT_EQ(character.attack, 25);
    EXPECT_EQ(character.defence, 15);
    EXPECT_EQ(character.extra3, 3);
    EXPECT_EQ(character.experience, 40);
    EXPECT_EQ(character.level, 3);
  }
}

TEST_F(CharacterFileTest, RewritesTheTwentyEightLinesInTheirFixedForm) {
  CharacterSpec spec;
  spec.header = "old header";
  spec.name = " Hero ";
  spec.hitPoints = "   120   ";
  spec.extra1 = "+7";
  spec.attack = "20.0";
  spec.defence = "1.5e1";
  spec.portrait = {"1", "", "22222222222222222222", "あ", "5", "6", "7", "8",
                   "9", "0", "1", "2", "3", "4", "5", "6"};
  std::string expected = "[KAMBO Ver1.5 DATE]\r\n Hero \r\n 120 \r\n 7 \r\n 2 \r\nPUNCH\r\nKICK\r\n"
                         " 20 \r\n 15 \r\n 3 \r\n 40 \r\n 3 \r\n";
  for (const std::string& row : spec.portrait) expected += Sj(row) + "\r\n";
  // Written in place, the file is cut to the new contents' end.
  for (bool inPlace : {false, true}) {
    SCOPED_TRACE(inPlace ? "in place" : "renamed");
    const std::vector<std::string> names =
        WriteForWay(CharacterBytes(spec) + "line 29\r\nline 30\r\n", inPlace);
    ReloadCharacter("HERO.KMB");
    SaveCharacter("HERO.KMB");
    EXPECT_EQ(dir_.Read("HERO.KMB"), expected);
    EXPECT_EQ(dir_.Names(), names);
    if (inPlace) {
      EXPECT_EQ(InodeOf("ALSO.KMB"), InodeOf("HERO.KMB"));
    }
  }
}

TEST_F(CharacterFileTest, AFileCutShortStopsAtTheEndWithTheRowsReadSoFarDrawn) {
  const std::string whole = CharacterBytes({});
  size_t end = 0;
  for (int lines = 0; lines < 28; ++lines) {
    dir_.Write("CUT.KMB", whole.substr(0, end));
    Start("");
    EXPECT_EQ(ErrorOf([] { LoadCharacter("CUT.KMB"); }), 62) << lines << " lines";
    CloseAllFiles();
    // The rows before the cut are on the plane, and nothing else.
    const auto drawn = console.graphics.pages[0];
    console.graphics.pages[0].fill(0);
    for (int row = 1; row <= lines - 12; ++row) DrawPictureRow("1234567012345670", row, 16, 3);
    EXPECT_TRUE(drawn == console.graphics.pages[0]) << lines << " lines";
    end = whole.find("\r\n", end) + 2;
  }
}

// Renamed, the old file is never touched; written in place, the old contents are put back
// after the failed write, both when the new contents are shorter and when they are longer.
TEST_F(CharacterFileTest, AFailedSaveLeavesTheOldFileAsItWas) {
  const struct {
    long long after;
    int errorNumber;
    int expected;
  } faults[] = {{0, ENOSPC, 61}, {10, ENOSPC, 61}, {200, EDQUOT, 61}, {5, EIO, 72}, {0, EROFS, 70}};
  for (const std::string& old : {CharacterBytes({}) + "extra\r\n", CharacterBytes({})}) {
    for (bool inPlace : {false, true}) {
      SCOPED_TRACE(inPlace ? "in place" : "renamed");
      const std::vector<std::string> names = WriteForWay(old, inPlace);
      const ino_t inode = InodeOf("HERO.KMB");
      ReloadCharacter("HERO.KMB");
      game.character.level = 99;
      game.character.name = old.size() > CharacterBytes({}).size() ? "A" : "A longer name";
      for (const auto& fault : faults) {
        writeFault = WriteFault{fault.after, fault.errorNumber};
        EXPECT_EQ(ErrorOf([] { SaveCharacter("HERO.KMB"); }), fault.expected);
        EXPECT_EQ(dir_.Read("HERO.KMB"), old);
        EXPECT_EQ(dir_.Names(), names) << "a stray file is left";
        EXPECT_EQ(InodeOf("HERO.KMB"), inode);
      }
    }
  }
}

TEST_F(CharacterFileTest, SavingKeepsPermissionsAndSymbolicLinks) {
  ASSERT_EQ(mkdir("real", 0755), 0);
  dir_.Write("real/hero.kmb", CharacterBytes({}));
  ASSERT_EQ(chmod("real/hero.kmb", 0640), 0);
  ASSERT_EQ(symlink("real/hero.kmb", "HERO.KMB"), 0);
  ReloadCharacter("HERO.KMB");
  game.character.level = 4;
  SaveCharacter("HERO.KMB");
  struct stat info;
  ASSERT_EQ(lstat("HERO.KMB", &info), 0);
  EXPECT_TRUE(S_ISLNK(info.st_mode));
  ASSERT_EQ(stat("real/hero.kmb", &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0640u);
  EXPECT_NE(dir_.Read("real/hero.kmb").find("\r\n 4 \r\n1234567012345670\r\n"), std::string::npos);
}

// In a folder that may not be written, the file's own permission decides: a writable file
// is written in place (the same inode), a read-only one is refused and kept.
// A link out of its folder is refused by the load at start-up, by the reload before a
// save (a quest's shell line may have made it) and by the save itself, each before the
// file it leads to is opened; that file stays as it was.
TEST_F(CharacterFileTest, ALinkOutOfItsFolderIsNeverReadOrWritten) {
  ScratchDirectory outside;
  const std::string target = outside.Write("hero.kmb", CharacterBytes({}));
  ASSERT_EQ(symlink(target.c_str(), "HERO.KMB"), 0);
  ::testing::internal::CaptureStderr();
  EXPECT_EQ(ErrorOf([] { LoadCharacter("HERO.KMB"); }), 75);
  EXPECT_EQ(ErrorOf([] { ReloadCharacter("HERO.KMB"); }), 75);
  game.character.level = 9;
  EXPECT_EQ(ErrorOf([] { SaveCharacter("HERO.KMB"); }), 75);
  const std::string messages = ::testing::internal::GetCapturedStderr();
  const std::string line = "velk: HERO.KMB is a symbolic link to " + target +
                           ", outside the link's folder";
  size_t count = 0;
  for (size_t at = 0; (at = messages.find(line, at)) != std::string::npos; ++at) ++count;
  EXPECT_EQ(count, 3u) << messages;
  EXPECT_EQ(game.character.name, "");  // nothing was read
  EXPECT_EQ(outside.Read("hero.kmb"), CharacterBytes({}));
  EXPECT_EQ(dir_.Names(), (std::vector<std::string>{"HERO.KMB"}));
}

TEST_F(CharacterFileTest, SavingIntoAReadOnlyDirectoryGoesByTheFilesOwnPermission) {
  if (geteuid() == 0) GTEST_SKIP() << "root may write into any directory";
  ASSERT_EQ(mkdir("locked", 0755), 0);
  const std::string old = CharacterBytes({});
  dir_.Write("locked/HERO.KMB", old);
  ReloadCharacter("locked/HERO.KMB");
  struct stat before, after;
  ASSERT_EQ(stat("locked/HERO.KMB", &before), 0);
  ASSERT_EQ(chmod("locked", 0555), 0);
  game.character.level = 7;
  EXPECT_EQ(ErrorOf([] { SaveCharacter("locked/HERO.KMB"); }), 0);
  const std::string saved = dir_.Read("locked/HERO.KMB");
  ASSERT_EQ(stat("locked/HERO.KMB", &after), 0);
  ASSERT_EQ(chmod("locked/HERO.KMB", 0444), 0);
  game.character.level = 8;
  EXPECT_EQ(ErrorOf([] { SaveCharacter("locked/HERO.KMB"); }), 70);
  const std::string refused = dir_.Read("locked/HERO.KMB");
  ASSERT_EQ(chmod("locked", 0755), 0);  // so that the scratch folder can go
  EXPECT_NE(saved.find("\r\n 7 \r\n1234567012345670\r\n"), std::string::npos) << saved;
  EXPECT_EQ(after.st_ino, before.st_ino);
  EXPECT_EQ(refused, saved);
}

TEST_F(CharacterFileTest, ASaveWritesOnlyARegularFile) {
  ASSERT_EQ(mkdir("FOLDER.KMB", 0755), 0);
  ASSERT_EQ(mkfifo("PIPE.KMB", 0644), 0);
  for (const char* name : {"FOLDER.KMB", "PIPE.KMB"}) {
    EXPECT_EQ(ErrorOf([name] { SaveCharacter(name); }), 75) << name;
  }
  EXPECT_EQ(dir_.Names(), (std::vector<std::string>{"FOLDER.KMB", "PIPE.KMB"}));
}

// Written in place, the room for the new contents is taken before the file is touched.
TEST_F(CharacterFileTest, AFullDiskGivesItsErrorAndKeepsTheFile) {
  // A real full file system: a tiny tmpfs, where root may mount one.
  ASSERT_EQ(mkdir("tiny", 0755), 0);
  if (mount("tmpfs", "tiny", "tmpfs", 0, "size=8k") != 0) {
    GTEST_SKIP() << "no tmpfs can be mounted here";
  }
  const std::string old = CharacterBytes({});
  for (bool inPlace : {false, true}) {
    SCOPED_TRACE(inPlace ? "in place" : "renamed");
    unlink("tiny/filler");
    std::vector<std::string> names = WriteForWay(old, inPlace, "tiny/");
    names.push_back("filler");
    std::sort(names.begin(), names.end());
    dir_.Write("tiny/filler", std::string(8192 - old.size() / 2, 'x'));
    ReloadCharacter("tiny/HERO.KMB");
    game.character.name = std::string(4000, 'N');
    EXPECT_EQ(ErrorOf([] { SaveCharacter("tiny/HERO.KMB"); }), 61);
    EXPECT_EQ(dir_.Read("tiny/HERO.KMB"), old);
    std::vector<std::string> left;
    if (DIR* d = opendir("tiny")) {
      while (dirent* entry = readdir(d)) {
        std::string name = entry->d_name;
        if (name != "." && name != "..") left.push_back(name);
      }
      closedir(d);
    }
    std::sort(left.begin(), left.end());
    EXPECT_EQ(left, names) << "a stray file is left";
  }
  umount("tiny");
}

}  // namespace
}  // namespace velk::testing
