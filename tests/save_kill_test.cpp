// A character file rewritten again and again by a running game that is killed at random
// moments is always a whole character, old or new.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <random>
#include <thread>

#include "game_harness.h"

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

TEST(SaveKill, AKilledSaveNeverLeavesAPartialCharacter) {
  ScratchDir dir;
  dir.Write("HERO.KMB", CharacterBytes({}));
  std::vector<std::string> scenario;
  for (int i = 0; i < 2000; ++i) {
    scenario.insert(scenario.end(), {"VS", "OGRE", "-", "100000", "won", "lost"});
    scenario.insert(scenario.end(), 16, "1");
  }
  scenario.push_back("END");
  dir.Write("QUEST.VLK", CrLf(scenario));
  dir.Write("keys", std::string(2001, 'k'));
  auto start = [] {
    pid_t child = fork();
    if (child == 0) {
      execl(VELK_BINARY, "velk", "--display=headless", "--keys-file=keys", "HERO", "QUEST",
            static_cast<char*>(nullptr));
      _exit(127);
    }
    return child;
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
  }
  EXPECT_GT(killedWhileRunning, 0);
  // The character grew: saves happened between the kills.
  EXPECT_NE(dir.Read("HERO.KMB"), afterFirst);
}

}  // namespace
}  // namespace velk::testing
