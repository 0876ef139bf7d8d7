// A character file rewritten again and again by a running game that is killed at random
// moments is always a whole character, old or new, whichever way the save goes: renamed
// into place (a file of one link) or written in place (a file with a second hard link).
// What else a kill leaves in the folder is checked too: renamed, at most the one new file
// of the run killed last, which the next save removes; in place, nothing.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <random>
#include <thread>

#include "support/game_harness.h"
#include "support/program_run.h"

namespace velk::testing {
namespace {

// The 28 lines of a whole character file, or nothing when it is not one.
bool IsWholeCharacter(const std::string& bytes) {
  size_t lines = 0, start = 0, end;
  while ((end = bytes.find("\r\n", start)) != std::string::npos) {
    ++lines;
    start = end + 2;
  }
  return lines == 28 && start == bytes.size();
}

// The new files of saves in the folder.
std::vector<std::string> NewFiles(const ScratchDir& dir) {
  std::vector<std::string> found;
  for (const std::string& name : dir.Names()) {
    if (name.rfind(".velk-save-", 0) == 0) found.push_back(name);
  }
  return found;
}

struct KillCase {
  const char* name;
  bool secondLink;  // HERO.KMB has a second name, ALSO.KMB: every save writes in place
};

class SaveKill : public ::testing::TestWithParam<KillCase> {};

TEST_P(SaveKill, AKilledSaveNeverLeavesAPartialCharacter) {
  const bool inPlace = GetParam().secondLink;
  ScratchDir dir;
  dir.Write("HERO.KMB", CharacterBytes({}));
  if (inPlace) {
    ASSERT_EQ(link("HERO.KMB", "ALSO.KMB"), 0);
  }
  struct stat original;
  ASSERT_EQ(stat("HERO.KMB", &original), 0);
  // Besides the character file, the folder holds these, and renamed saves at most one new
  // file, that of the run killed last (each run's first save removes the one before).
  std::vector<std::string> expected = {"HERO.KMB", "QUEST.VLK", "keys"};
  if (inPlace) expected.insert(expected.begin(), "ALSO.KMB");
  auto checkFolder = [&](const std::string& when) {
    std::vector<std::string> names = dir.Names();
    const std::vector<std::string> newFiles = NewFiles(dir);
    EXPECT_LE(newFiles.size(), inPlace ? 0u : 1u) << when;
    std::erase_if(names, [](const std::string& name) { return name.rfind(".velk-save-", 0) == 0; });
    EXPECT_EQ(names, expected) << when;
    if (inPlace) {
      struct stat now;
      ASSERT_EQ(stat("HERO.KMB", &now), 0);
      EXPECT_EQ(now.st_ino, original.st_ino) << when;
      EXPECT_EQ(now.st_nlink, 2u) << when;
      EXPECT_EQ(dir.Read("ALSO.KMB"), dir.Read("HERO.KMB")) << when;
    }
  };
  std::vector<std::string> scenario;
  for (int i = 0; i < 2000; ++i) {
    scenario.insert(scenario.end(), {"VS", "OGRE", "-", "100000", "won", "lost"});
    scenario.insert(scenario.end(), 16, "1");
  }
  scenario.push_back("END");
  dir.Write("QUEST.VLK", CrLf(scenario));
  dir.Write("keys", std::string(2001, 'k'));
  auto start = [] {
    return StartProgram({.arguments = {"--display=headless", "--keys-file=keys", "HERO", "QUEST"}});
  };
  // How long the first save takes on this machine and build (a sanitizer build starts far
  // slower), so that the kills below fall before, during and between saves.
  const auto began = std::chrono::steady_clock::now();
  pid_t first = start();
  ASSERT_GE(first, 0);
  while (dir.Read("HERO.KMB") == CharacterBytes({}) &&
         std::chrono::steady_clock::now() - began < std::chrono::seconds(60)) {
    std::this_thread::sleep_for(std::chrono::microseconds(200));
  }
  const auto firstSave = std::chrono::duration_cast<std::chrono::microseconds>(
      std::chrono::steady_clock::now() - began);
  kill(first, SIGKILL);
  waitpid(first, nullptr, 0);
  const std::string afterFirst = dir.Read("HERO.KMB");
  ASSERT_TRUE(IsWholeCharacter(afterFirst));
  ASSERT_NE(afterFirst, CharacterBytes({})) << "no save within a minute";

  std::mt19937 random(12345);
  int killedWhileRunning = 0;
  for (int attempt = 0; attempt < 25; ++attempt) {
    pid_t child = start();
    ASSERT_GE(child, 0);
    // From half the time of the first save to three and a half times it.
    std::this_thread::sleep_for(firstSave / 2 + firstSave * (random() % 3000) / 1000);
    kill(child, SIGKILL);
    int status;
    waitpid(child, &status, 0);
    if (WIFSIGNALED(status)) ++killedWhileRunning;
    EXPECT_TRUE(IsWholeCharacter(dir.Read("HERO.KMB"))) << "after attempt " << attempt;
    checkFolder("after attempt " + std::to_string(attempt));
  }
  EXPECT_GT(killedWhileRunning, 0);
  // The character grew: saves happened between the kills.
  EXPECT_NE(dir.Read("HERO.KMB"), afterFirst);

  // A run that is not killed: its save removes what the last killed run left.
  std::vector<std::string> one = {"VS", "OGRE", "-", "100000", "won", "lost"};
  one.insert(one.end(), 16, "1");
  one.push_back("END");
  dir.Write("ONE.VLK", CrLf(one));
  const pid_t last =
      StartProgram({.arguments = {"--display=headless", "--keys-file=keys", "HERO", "ONE"}});
  int status;
  ASSERT_EQ(waitpid(last, &status, 0), last);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  EXPECT_TRUE(IsWholeCharacter(dir.Read("HERO.KMB")));
  EXPECT_EQ(NewFiles(dir), std::vector<std::string>{});
  expected.insert(std::find(expected.begin(), expected.end(), "QUEST.VLK"), "ONE.VLK");
  checkFolder("after the last run");
}

std::string KillCaseName(const ::testing::TestParamInfo<KillCase>& info) {
  return info.param.name;
}

INSTANTIATE_TEST_SUITE_P(Ways, SaveKill,
                         ::testing::Values(KillCase{"Renamed", false}, KillCase{"InPlace", true}),
                         KillCaseName);

}  // namespace
}  // namespace velk::testing
