// --check and --show read a file a window at a time and hold no line whatever its length:
// the real program, with its address space limited to 64 MB, checks a 500 MB quest and a
// quest with a 1 GB line, and shows a character whose first line is 1 GB long, each with
// the report a small file would give. (Holding such a file whole takes its size and more.)
// Each file is written once, and removed with its scratch folder.
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "support/program_run.h"
#include "support/test_files.h"

namespace velk::testing {
namespace {

const RunLimits kLimits{.addressSpaceBytes = rlim_t{64} << 20};
constexpr size_t kMegabyte = size_t{1} << 20;

const char* const kWaitWarning =
    ": warning: 'Wait' would be the command WAIT but is not all upper case: a command line must "
    "be exactly the keyword, so this line is passed over as a comment\n";

// Ten comment lines, three PRINT commands and a 4 x 4 picture: 23 lines.
std::string QuestBlock() {
  std::vector<std::string> lines;
  for (int i = 0; i < 10; ++i)
    lines.push_back("a comment line of the big quest, " + std::to_string(i));
  for (int i = 0; i < 3; ++i) {
    lines.push_back("PRINT");
    lines.push_back("a text the quest prints on the screen");
  }
  for (const char* line : {"CG", "4", "10", "0123", "4567", "0000", "1111"}) lines.push_back(line);
  return CrLf(lines);
}

TEST(BigFilesTest, AQuestOf500MbInA64MbAddressSpace) {
  ScratchDirectory dir;
  const std::string path = dir / "BIG.VLK";
  const std::string block = QuestBlock();
  const size_t blocks = 500 * kMegabyte / block.size();
  {
    std::ofstream out(path, std::ios::binary);
    out << CrLf({"LVL", "3"});
    std::string many;
    for (int i = 0; i < 1000; ++i) many += block;
    for (size_t written = 0; written < blocks; written += 1000) out << many;
    out << CrLf({"Wait", "END", "after the end"});
  }
  const int64_t wait = 2 + static_cast<int64_t>((blocks + 999) / 1000 * 1000) * 23 + 1;
  const ProgramRun checked = RunProgram(
      {.arguments = {"--check", path}, .environment = {"NO_COLOR=1"}, .limits = kLimits});
  EXPECT_EQ(checked.status, 0) << checked.output;
  EXPECT_EQ(checked.output,
            path +
                ":1: note: level gate: the quest goes on only for a character of level 3 or more; "
                "below it the run ends here\n" +
                path + ":" + std::to_string(wait) + kWaitWarning + path + ":" +
                std::to_string(wait + 2) + ": warning: line " + std::to_string(wait + 2) +
                " comes after the END that ends the run, and are never read\n"
                "0 errors, 2 warnings\n");
}

// One file for both tools: its first line, 1 GB of x, is a comment for --check and the
// header line, which is never examined, for --show; lines 2 to 28 are a character's, and
// the quest goes on after them.
TEST(BigFilesTest, ALineOf1GbInA64MbAddressSpace) {
  ScratchDirectory dir;
  const std::string path = dir / "LONG.KMB";
  {
    std::ofstream out(path, std::ios::binary);
    const std::string megabyte(kMegabyte, 'x');
    for (int i = 0; i < 1024; ++i) out << megabyte;
    std::vector<std::string> lines = {"",       "HERO", " 120 ", " 3 ", " 4 ",  "SWORD",
                                      "SHIELD", " 25 ", " 12 ",  " 7 ", " 30 ", " 2 "};
    lines.resize(28, "7777777777777777");
    lines.push_back("Wait");
    lines.push_back("END");
    out << CrLf(lines);
  }
  const ProgramRun checked = RunProgram(
      {.arguments = {"--check", path}, .environment = {"NO_COLOR=1"}, .limits = kLimits});
  EXPECT_EQ(checked.status, 0) << checked.output;
  EXPECT_EQ(checked.output, path + ":29" + kWaitWarning + "0 errors, 1 warning\n");

  const ProgramRun shown =
      RunProgram({.arguments = {"--show", path}, .environment = {"NO_COLOR=1"}, .limits = kLimits});
  EXPECT_EQ(shown.status, 0) << shown.output;
  std::string portrait;
  for (int row = 1; row <= 16; ++row) portrait += "  7777777777777777\n";
  EXPECT_EQ(shown.output, path +
                              "\n"
                              "  name          HERO\n"
                              "  hit points    120   (体力)\n"
                              "  attack        25   (攻撃力)\n"
                              "  defence       12   (防御力)\n"
                              "  techniques    (Z) SWORD   (X) SHIELD\n"
                              "  experience    30\n"
                              "  level         2\n"
                              "  extra values  3, 4, 7\n"
                              "  portrait\n" +
                              portrait);
}

}  // namespace
}  // namespace velk::testing
