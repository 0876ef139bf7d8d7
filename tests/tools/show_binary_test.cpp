// What velk --show writes, from the real program: the sheet and the portrait in the colours
// the environment asks for on a terminal, and as digits anywhere else.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/console_fixture.h"
#include "support/program_run.h"

namespace velk {
namespace {

std::string CrLf(const std::vector<std::string>& lines) {
  std::string out;
  for (const std::string& line : lines) out += line + "\r\n";
  return out;
}

// ASCII texts and a portrait whose first two rows hold every digit over colour 1.
std::string CharacterFile() {
  std::vector<std::string> lines = {"[KAMBO Ver1.5 DATE]",
                                    "HERO",
                                    " 120 ",
                                    " 3 ",
                                    " 4 ",
                                    "SWORD",
                                    "SHIELD",
                                    " 25 ",
                                    " 12.5 ",
                                    " 7 ",
                                    " 30 ",
                                    " 2 ",
                                    "0123456789012345",
                                    "1111111111111111"};
  lines.resize(28, "7777777777777777");
  return CrLf(lines);
}

// Runs velk --show with the environment's colour settings given, its standard output a
// terminal (a pseudo-terminal in raw mode, so that the bytes come as written) or a file;
// what it wrote.
std::string Show(const std::string& setting, const std::string& file, bool toTerminal = true) {
  const ScratchDirectory outputs;
  testing::ProgramCall call{.arguments = {"--show", file},
                            .environment = {"NO_COLOR", "COLORTERM", setting},
                            .onTerminal = toTerminal};
  if (!toTerminal) call.outputFile = outputs / "output";  // standard output and error
  const testing::ProgramRun run = testing::RunProgram(call);
  const std::string output = toTerminal ? run.output : outputs.Read("output");
  EXPECT_EQ(run.status, 0) << setting << "\n" << output;
  return output;
}

// A portrait line of half blocks, one for each pen ("30;44": SGR parameters).
std::string HalfBlocks(const std::vector<std::string>& pens) {
  std::string line = "  ";
  for (const std::string& pen : pens) line += "\x1b[" + pen + "m\u2580";
  return line + "\x1b[0m\n";
}

TEST(ShowBinaryTest, WritesTheSheetAndThePortraitInEachColourMode) {
  ScratchDirectory dir;
  const std::string file = dir.Write("HERO.KMB", CharacterFile());
  const std::string sheet = file +
                            "\n"
                            "  name          HERO\n"
                            "  hit points    120   (体力)\n"
                            "  attack        25   (攻撃力)\n"
                            "  defence       12.5   (防御力)\n"
                            "  techniques    (Z) SWORD   (X) SHIELD\n"
                            "  experience    30\n"
                            "  level         2\n"
                            "  extra values  3, 4, 7\n"
                            "  portrait\n";
  std::string digits = "  0123456789012345\n  1111111111111111\n";
  for (int row = 3; row <= 16; ++row) digits += "  7777777777777777\n";
  EXPECT_EQ(Show("NO_COLOR=1", file), sheet + digits);
  // No colour codes but to a terminal.
  EXPECT_EQ(Show("COLORTERM=truecolor", file, false), sheet + digits);

  // 8 and 9 show as 0 and 1 in the eight colours.
  const std::string eight =
      HalfBlocks({"30;44", "34;44", "31;44", "35;44", "32;44", "36;44", "33;44", "37;44", "30;44",
                  "34;44", "30;44", "34;44", "31;44", "35;44", "32;44", "36;44"});
  const std::string white = HalfBlocks(std::vector<std::string>(16, "37;47"));
  EXPECT_EQ(Show("COLORTERM=", file),
            sheet + eight + white + white + white + white + white + white + white);

  const std::vector<std::string> rgb = {"0;0;0",    "0;0;255",   "255;0;0",   "255;0;255",
                                        "0;255;0",  "0;255;255", "255;255;0", "255;255;255",
                                        "85;85;85", "0;0;128"};
  std::vector<std::string> pens;
  for (int cell = 0; cell < 16; ++cell) {
    pens.push_back("38;2;" + rgb[cell % 10] + ";48;2;0;0;255");
  }
  const std::string whiteRgb =
      HalfBlocks(std::vector<std::string>(16, "38;2;255;255;255;48;2;255;255;255"));
  for (const char* setting : {"COLORTERM=truecolor", "COLORTERM=24bit"}) {
    EXPECT_EQ(Show(setting, file), sheet + HalfBlocks(pens) + whiteRgb + whiteRgb + whiteRgb +
                                       whiteRgb + whiteRgb + whiteRgb + whiteRgb)
        << setting;
  }
}

}  // namespace
}  // namespace velk
