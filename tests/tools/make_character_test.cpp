// velk --make, from the real program: a character made on the screen with scripted keys
// loads and plays a battle; the form for scripts writes what the runner's save writes;
// every bad input is refused with a message, a status and no file; a PNG portrait maps
// each cell to its nearest picture colour.
#include "tools/make_character.h"

#include <gtest/gtest.h>
#include <png.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "console/machine/colours.h"
#include "support/program_run.h"
#include "support/test_files.h"

namespace velk {
namespace {

using testing::CrLf;
using testing::ProgramRun;
using testing::RunProgram;
using testing::Sj;

std::string Joined(const std::vector<std::string>& words) {
  std::string text;
  for (const std::string& word : words) text += (text.empty() ? "" : " ") + word;
  return text;
}

std::vector<std::string> Entries(const ScratchDirectory& dir) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(dir.path())) {
    names.push_back(entry.path().filename().string());
  }
  std::sort(names.begin(), names.end());
  return names;
}

// Writes an RGB PNG of width x height pixels, pixel (x, y) given by the function.
template <typename Pixel>
std::string WritePng(const ScratchDirectory& dir, const std::string& name, int width, int height,
                     Pixel pixel) {
  std::vector<png_byte> rgb;
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      const Rgb colour = pixel(x, y);
      rgb.insert(rgb.end(), colour.begin(), colour.end());
    }
  }
  png_image image;
  std::memset(&image, 0, sizeof image);
  image.version = PNG_IMAGE_VERSION;
  image.width = static_cast<png_uint_32>(width);
  image.height = static_cast<png_uint_32>(height);
  image.format = PNG_FORMAT_RGB;
  const std::string path = dir / name;
  EXPECT_NE(png_image_write_to_file(&image, path.c_str(), 0, rgb.data(), width * 3, nullptr), 0);
  png_image_free(&image);
  return path;
}

// The ten picture colours, cell for cell: the digit of cell (x, y) is (x + 3y) mod 10.
char TenColoursDigit(int x, int y) { return static_cast<char>('0' + (x + 3 * y) % 10); }

// Made on the screen with scripted keys: a refused empty name and an over-long one, the
// values drawn twice, the face edited, saved; then the file plays a quest with a battle and
// is written back grown.
TEST(MakeCharacterBinary, MadeOnTheScreenLoadsAndPlaysABattle) {
  ScratchDirectory dir;
  const std::string keys =
      "\\r"                     // an empty name: refused
      "ABCDEFGHIJKLMNOPQ\\r"    // 17 bytes: refused
      "ユウキ\\r剣\\r蹴り\\r"  // the name and the two techniques
      "r\\r"                    // the values drawn again, then kept
      "\\x1c\\x1f3\\r"          // right, down, colour 3 there, finished
      "\\r";                    // saved from the summary
  ProgramRun made = RunProgram({"--display=headless", "--make", "hero", "--clock=12:00:00",
                                "--keys=" + keys, "--trace=make.txt"},
                               dir.path());
  ASSERT_EQ(made.status, 0) << made.errors;
  const std::string trace = dir.Read("make.txt");
  EXPECT_NE(trace.find("[空です。もう一度どうぞ]"), std::string::npos) << trace;
  EXPECT_NE(trace.find("[長すぎます（17バイト）。16バイト（全角8文字）まで。もう一度どうぞ]"),
            std::string::npos);
  EXPECT_NE(trace.find("|[(Z) 剣 (X) 蹴りで叩く (C) タックル]"), std::string::npos);
  EXPECT_NE(trace.find("|[HERO.KMB に保存しました]"), std::string::npos);

  const std::string file = dir.Read("HERO.KMB");
  std::vector<std::string> lines;
  for (size_t start = 0, end; (end = file.find("\r\n", start)) != std::string::npos;
       start = end + 2) {
    lines.push_back(file.substr(start, end - start));
  }
  ASSERT_EQ(lines.size(), 28u) << file;
  EXPECT_EQ(lines[0], "[KAMBO Ver1.5 DATE]");
  EXPECT_EQ(lines[1], Sj("ユウキ"));
  EXPECT_EQ(lines[5], Sj("剣"));
  EXPECT_EQ(lines[6], Sj("蹴り"));
  EXPECT_EQ(lines[9], " 0 ");   // extra value 3
  EXPECT_EQ(lines[10], " 0 ");  // experience
  EXPECT_EQ(lines[11], " 1 ");  // level
  const float hitPoints = std::stof(lines[2]), attack = std::stof(lines[7]);
  const float defence = std::stof(lines[8]);
  EXPECT_GE(hitPoints, 100);
  EXPECT_LE(hitPoints, 140);
  EXPECT_GE(attack, 20);
  EXPECT_LE(attack, 30);
  EXPECT_GE(defence, 10);
  EXPECT_LE(defence, 15);
  tools::PortraitRows face = tools::StartingPortrait();
  face[1][1] = '3';
  for (int row = 0; row < 16; ++row) EXPECT_EQ(lines[static_cast<size_t>(12 + row)], face[static_cast<size_t>(row)]);

  const ProgramRun shown = RunProgram({"--show", "hero"}, dir.path());
  EXPECT_EQ(shown.status, 0) << shown.errors;

  // A quest of one battle against an opponent 10 below the hero.
  std::vector<std::string> quest = {"PRINT", "戦いだ", "VS", "スライム", "-", "10",
                                    "スライムはとけて消えた。", "スライムに負けてしまった……"};
  for (int row = 0; row < 16; ++row) quest.push_back("0000005555000000");
  quest.insert(quest.end(), {"PRINT", "おわり", "END"});
  dir.Write("ONE.VLK", CrLf(quest));
  const ProgramRun played =
      RunProgram({"--display=headless", "--clock=12:00:00", "--keys=" + std::string(400, 'Z'),
                  "--trace=play.txt", "hero", "one"},
                 dir.path());
  ASSERT_EQ(played.status, 0) << played.errors;
  const std::string playTrace = dir.Read("play.txt");
  EXPECT_NE(playTrace.find("|[ユウキ "), std::string::npos) << playTrace;
  EXPECT_NE(playTrace.find("|[(Z) 剣 (X) 蹴りで叩く (C) タックル]:"), std::string::npos);
  EXPECT_NE(playTrace.find("スライムはとけて消えた。"), std::string::npos);
  EXPECT_NE(playTrace.find("|おわり"), std::string::npos);
  const std::string grown = dir.Read("HERO.KMB");
  EXPECT_NE(grown, file);
  EXPECT_EQ(grown.find("\r\n 0 \r\n 1 \r\n"), std::string::npos) << "no experience was gained";
}

// The form for scripts: the same seed gives the same file, which is the runner's save of
// the starting values and the starting face, and --show shows it.
TEST(MakeCharacterBinary, ScriptedFormWritesTheRunnersFile) {
  ScratchDirectory dir;
  const std::vector<std::string> line = {"--make", "hero", "--name=ユウキ",
                                         "--techniques=ほのおの剣,かぜの蹴り", "--seed=42"};
  ProgramRun first = RunProgram(line, dir.path());
  ASSERT_EQ(first.status, 0) << first.errors;
  EXPECT_EQ(first.output, "");
  EXPECT_EQ(first.errors, "");
  const std::string file = dir.Read("HERO.KMB");
  // The seed decides the values; the rest is fixed.
  std::vector<std::string> expected = {"[KAMBO Ver1.5 DATE]", "ユウキ"};
  EXPECT_EQ(file.rfind(CrLf(expected), 0), 0u) << file;
  std::vector<std::string> tail = {"ほのおの剣", "かぜの蹴り"};
  EXPECT_NE(file.find(CrLf(tail)), std::string::npos);
  const tools::PortraitRows face = tools::StartingPortrait();
  std::vector<std::string> rows(face.begin(), face.end());
  EXPECT_EQ(file.substr(file.size() - 16 * 18), CrLf(rows));
  EXPECT_NE(file.find("\r\n 0 \r\n 0 \r\n 1 \r\n"), std::string::npos);  // extra 3, exp, level

  ProgramRun again = RunProgram(
      {"--make", "other", "--name=ユウキ", "--techniques=ほのおの剣,かぜの蹴り", "--seed=42"},
      dir.path());
  ASSERT_EQ(again.status, 0) << again.errors;
  EXPECT_EQ(dir.Read("OTHER.KMB"), file);
  ProgramRun forced =
      RunProgram({"--make", "hero", "--name=B", "--techniques=c,d", "--force"}, dir.path());
  ASSERT_EQ(forced.status, 0) << forced.errors;
  EXPECT_EQ(dir.Read("HERO.KMB").substr(0, 24), "[KAMBO Ver1.5 DATE]\r\nB\r\n");

  const ProgramRun shown = RunProgram({"--show", "OTHER.KMB"}, dir.path());
  EXPECT_EQ(shown.status, 0) << shown.errors;
  EXPECT_NE(shown.output.find("ユウキ"), std::string::npos) << shown.output;
}

// Each bad input: a message that names it, the status, and no file left behind.
TEST(MakeCharacterBinary, BadInputIsRefusedWithoutAFile) {
  struct Case {
    std::vector<std::string> arguments;
    int status;
    std::string error;
  };
  const std::vector<std::string> good = {"--name=A", "--techniques=b,c"};
  auto with = [&](std::vector<std::string> arguments) {
    for (const std::string& a : good) {
      const std::string option = a.substr(0, a.find('='));
      bool given = false;
      for (const std::string& b : arguments) given = given || b.rfind(option, 0) == 0;
      if (!given) arguments.push_back(a);
    }
    return arguments;
  };
  const std::vector<Case> cases = {
      {with({"--make", "x", "--name="}), 2, "velk: bad --name '': it is empty\n"},
      {with({"--make", "x", "--name=ABCDEFGHIJKLMNOPQ"}), 2,
       "velk: bad --name 'ABCDEFGHIJKLMNOPQ': it is 17 bytes long, and at most 16 fit on one "
       "line of the battle screen\n"},
      {with({"--make", "x", "--name=あいうえおかきくけ"}), 2,
       "velk: bad --name 'あいうえおかきくけ': it is 18 bytes long, and at most 16 fit on one "
       "line of the battle screen\n"},
      {with({"--make", "x", "--techniques=,c"}), 2, "velk: bad first technique '': it is empty\n"},
      {with({"--make", "x", "--techniques=b,123456789012345678901"}), 2,
       "velk: bad second technique '123456789012345678901': it is 21 bytes long, and at most 20 "
       "fit on one line of the battle screen\n"},
      {with({"--make", "x", "--techniques=b,火の€"}), 2,
       "velk: bad second technique: '€' has no Shift_JIS (CP932) form\n"},
      {with({"--make", "x", "--portrait=not.png"}), 2, "velk: cannot read not.png as a PNG picture"},
      {with({"--make", "x", "--portrait=missing.png"}), 2,
       "velk: cannot read missing.png as a PNG picture"},
      {with({"--make", "there"}), 2, "velk: THERE.KMB is there already (--force writes over it)\n"},
      // A file name the save would refuse, refused before the screens (no keys are given).
      {{"--make", "", "--display=headless"}, 2, "velk: no character name before .KMB\n"},
      {{"--make", "a*b", "--display=headless"},
       2,
       "velk: A*B.KMB: ファイル名が不適切です(ERR=64)\n"},
      {with({"--make", "x|y"}), 2, "velk: X|Y.KMB: ファイル名が不適切です(ERR=64)\n"},
      {with({"--make", "nofolder/x"}), 76, "velk: nofolder/X.KMB: パス名が見つかりません(ERR=76)\n"},
      {with({"--make", "plain/x"}), 76, "velk: plain/X.KMB: パス名が見つかりません(ERR=76)\n"},
  };
  for (const Case& c : cases) {
    ScratchDirectory dir;
    dir.Write("not.png", "GIF89a, not a PNG at all");
    dir.Write("THERE.KMB", "old");
    dir.Write("plain", "a file, not a folder");
    const std::vector<std::string> before = Entries(dir);
    const ProgramRun run = RunProgram(c.arguments, dir.path(), {"LC_ALL=C.UTF-8"});
    const std::string what = Joined(c.arguments);
    EXPECT_EQ(run.status, c.status) << what << "\n" << run.errors;
    EXPECT_EQ(run.errors.substr(0, c.error.size()), c.error) << what;
    EXPECT_EQ(Entries(dir), before) << what;
    EXPECT_EQ(dir.Read("THERE.KMB"), "old") << what;
  }
}

// What the character file cannot hold is refused at once with status 2 and no file, not
// half kept or failed at the save: a third technique (the file has two lines for them),
// a file name longer than the folder takes; the longest name that fits is made.
TEST(MakeCharacterBinary, WhatTheFileCannotHoldIsRefused) {
  ScratchDirectory probe;
  const long longest = pathconf(probe.path().c_str(), _PC_NAME_MAX);
  ASSERT_GT(longest, 8);
  const std::string fits(static_cast<size_t>(longest) - 4, 'A');  // with ".KMB", the longest
  const std::string most = std::to_string(longest);
  const std::string over = std::to_string(longest + 1);
  struct Case {
    std::vector<std::string> arguments;
    int status;
    std::string error;  // the whole of standard error
  };
  const std::vector<Case> cases = {
      {{"--make", "x", "--name=A", "--techniques=b,c,d"},
       2,
       "velk: bad --techniques 'b,c,d': a character has two techniques (FIRST,SECOND)\n"},
      {{"--make", "x", "--name=A", "--techniques=b,c,d,e"},
       2,
       "velk: bad --techniques 'b,c,d,e': a character has two techniques (FIRST,SECOND)\n"},
      {{"--make", "x", "--name=A", "--techniques=b,c,"},
       2,
       "velk: bad --techniques 'b,c,': a character has two techniques (FIRST,SECOND)\n"},
      {{"--make", fits + "B", "--name=A", "--techniques=b,c"},
       2,
       "velk: " + fits + "B.KMB: the character's file name is " + over +
           " bytes long, and a file name there holds at most " + most + " (" +
           std::to_string(longest - 4) + " before .KMB)\n"},
      // Refused before the screens too: no key is given, and none is waited for.
      {{"--make", fits + "B", "--display=headless"},
       2,
       "velk: " + fits + "B.KMB: the character's file name is " + over +
           " bytes long, and a file name there holds at most " + most + " (" +
           std::to_string(longest - 4) + " before .KMB)\n"},
      {{"--make", fits, "--name=A", "--techniques=b,c", "--seed=1"}, 0, ""},
  };
  for (const Case& c : cases) {
    ScratchDirectory dir;
    const ProgramRun run = RunProgram(c.arguments, dir.path(), {"LC_ALL=C.UTF-8"});
    const std::string what = Joined(c.arguments).substr(0, 60);
    EXPECT_EQ(run.status, c.status) << what << "\n" << run.errors;
    EXPECT_EQ(run.errors, c.error) << what;
    if (c.status == 0) {
      EXPECT_EQ(Entries(dir), std::vector<std::string>{fits + ".KMB"}) << what;
      EXPECT_TRUE(dir.Read(fits + ".KMB").starts_with(CrLf({"[KAMBO Ver1.5 DATE]", "A"})));
    } else {
      EXPECT_TRUE(Entries(dir).empty()) << what;
    }
  }
}

// A folder the player may not write: the game's ERR=70, and nothing in it.
TEST(MakeCharacterBinary, AFolderThatCannotBeWrittenGivesTheWriteError) {
  if (geteuid() == 0) GTEST_SKIP() << "root may write any folder";
  ScratchDirectory dir;
  ASSERT_EQ(mkdir((dir / "shut").c_str(), 0555), 0);
  const ProgramRun run = RunProgram({"--make", "shut/x", "--name=A", "--techniques=b,c"},
                                    dir.path(), {"LC_ALL=C.UTF-8"});
  EXPECT_EQ(run.status, 70) << run.errors;
  EXPECT_EQ(run.errors, "velk: shut/X.KMB: ファイル･ディスクが書き込み禁止です(ERR=70)\n");
  EXPECT_TRUE(std::filesystem::is_empty(dir / "shut"));
}

// A 16 x 16 picture of the ten colours comes through cell for cell, from the file and
// through --portrait into the character file.
TEST(MakeCharacterPortrait, TenColoursComeThroughUnchanged) {
  ScratchDirectory dir;
  const std::string path = WritePng(dir, "ten.png", 16, 16, [](int x, int y) {
    return GraphicsColourRgb(TenColoursDigit(x, y) - '0');
  });
  std::string error;
  const std::optional<tools::PortraitRows> rows = tools::PortraitFromPng(path, error);
  ASSERT_TRUE(rows.has_value()) << error;
  std::vector<std::string> expected;
  for (int y = 0; y < 16; ++y) {
    std::string row;
    for (int x = 0; x < 16; ++x) row.push_back(TenColoursDigit(x, y));
    expected.push_back(row);
    EXPECT_EQ((*rows)[static_cast<size_t>(y)], row);
  }
  const ProgramRun run =
      RunProgram({"--make", "p", "--name=A", "--techniques=b,c", "--portrait=ten.png"}, dir.path());
  ASSERT_EQ(run.status, 0) << run.errors;
  const std::string file = dir.Read("P.KMB");
  EXPECT_EQ(file.substr(file.size() - 16 * 18), CrLf(expected));
}

// A photo-like picture of another size: each cell the nearest picture colour of the mean
// of the pixels it covers; and the nearest colour of colours near each of the ten.
TEST(MakeCharacterPortrait, EachCellTakesItsNearestColour) {
  struct Near {
    Rgb colour;
    int nearest;
  };
  const std::vector<Near> nears = {
      {{10, 10, 10}, 0},   {{20, 20, 230}, 1},  {{240, 30, 20}, 2},   {{230, 20, 240}, 3},
      {{30, 220, 40}, 4},  {{20, 230, 220}, 5}, {{250, 240, 30}, 6},  {{240, 240, 240}, 7},
      {{90, 80, 85}, 8},   {{10, 0, 120}, 9},   {{100, 0, 0}, 0},  // dark red: nearer black than red
  };
  for (const Near& n : nears) {
    EXPECT_EQ(tools::NearestPictureColour(n.colour), n.nearest)
        << int(n.colour[0]) << "," << int(n.colour[1]) << "," << int(n.colour[2]);
  }
  // 64 x 48: each cell covers 4 x 3 pixels of a smooth picture with a little noise.
  ScratchDirectory dir;
  auto pixel = [](int x, int y) {
    const int noise = (x * 7 + y * 13) % 5;
    return Rgb{static_cast<uint8_t>(x * 4 + noise), static_cast<uint8_t>(y * 5),
               static_cast<uint8_t>(255 - x * 2 - noise)};
  };
  const std::string path = WritePng(dir, "photo.png", 64, 48, pixel);
  std::string error;
  const std::optional<tools::PortraitRows> rows = tools::PortraitFromPng(path, error);
  ASSERT_TRUE(rows.has_value()) << error;
  for (int cy = 0; cy < 16; ++cy) {
    for (int cx = 0; cx < 16; ++cx) {
      std::array<double, 3> sum{};
      for (int y = cy * 3; y < cy * 3 + 3; ++y) {
        for (int x = cx * 4; x < cx * 4 + 4; ++x) {
          for (size_t k = 0; k < 3; ++k) sum[k] += pixel(x, y)[k];
        }
      }
      int best = -1;
      double bestDistance = 0;
      for (int c = 0; c < 10; ++c) {
        double distance = 0;
        for (size_t k = 0; k < 3; ++k) {
          const double d = sum[k] / 12 - GraphicsColourRgb(c)[k];
          distance += d * d;
        }
        if (best < 0 || distance < bestDistance) {
          best = c;
          bestDistance = distance;
        }
      }
      EXPECT_EQ((*rows)[static_cast<size_t>(cy)][static_cast<size_t>(cx)], '0' + best)
          << "cell " << cx << "," << cy;
    }
  }
  // A picture smaller than the portrait: each cell takes the pixel it falls on.
  const std::string small = WritePng(dir, "small.png", 2, 2, [](int x, int y) {
    return GraphicsColourRgb(x + 2 * y + 4);
  });
  const std::optional<tools::PortraitRows> grown = tools::PortraitFromPng(small, error);
  ASSERT_TRUE(grown.has_value()) << error;
  EXPECT_EQ((*grown)[0], "4444444455555555");
  EXPECT_EQ((*grown)[15], "6666666677777777");
}

}  // namespace
}  // namespace velk
