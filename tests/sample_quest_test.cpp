// The bundled sample quest plays from start to end with its key script.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "game_harness.h"

namespace velk::testing {
namespace {

// Plays the example on copies in a scratch folder, so the character the game saves never
// overwrites the bundled one, then checks the exit status, the last screen, the beeps, the saved
// file and the frames.
std::string ReadSource(const std::string& name) {
  // Binary mode keeps the bytes as they are; a file that cannot be opened reads as empty.
  std::ifstream file(std::string(VELK_SOURCE_DIR) + "/examples/" + name, std::ios::binary);
  std::stringstream content;
  content << file.rdbuf();
  return content.str();
}

TEST(SampleQuest, PlaysToTheEndAndGrowsTheCharacterTwice) {
  ScratchDir dir;
  dir.Write("HERO.KMB", ReadSource("HERO.KMB"));
  dir.Write("SAMPLE.VLK", ReadSource("SAMPLE.VLK"));
  dir.Write("sample.keys", ReadSource("sample.keys"));
  GameRun run = RunGame({"--clock=12:00:00.00", "--keys-file=sample.keys", "HERO", "SAMPLE"});
  ASSERT_EQ(run.status, 0);
  EXPECT_EQ(run.End().Text(), "");
  EXPECT_EQ(run.End().beeps, 1 + 51 + 51) << "two victories";
  const std::string hero = dir.Read("HERO.KMB");
  EXPECT_NE(hero.find("\r\n 30 \r\n 3 \r\n"), std::string::npos) << "experience 30, level 3";
  bool sawTheEnd = false;
  // The last screen is blank, so the message is looked for in every frame.
  for (const Frame& frame : run.frames) {
    sawTheEnd = sawTheEnd || frame.Text().find("クエスト達成！") != std::string::npos;
  }
  EXPECT_TRUE(sawTheEnd);
}

}  // namespace
}  // namespace velk::testing
