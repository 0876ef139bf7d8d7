// Making a new character file: the checks of its texts, the starting values, the starting
// portrait, a portrait taken from a PNG, the screens of the maker and the save.
#pragma once

#include <array>
#include <cstddef>
#include <functional>
#include <optional>
#include <string>

#include "console/machine/colours.h"
#include "data/game.h"

namespace velk::tools {

// The longest texts, in bytes, that still keep the battle's lines on one row of 80 columns:
// the status row "[" name " " hit points " " attack " " defence "]" (and the opponent an
// "=" copies, whose lines hold both names), and the tactic menu "[(Z) " first " (X) "
// second "で叩く (C) タックル]:", whose own bytes take 31 columns.
constexpr size_t kNameLimit = 16;
constexpr size_t kTechniqueLimit = 20;

// A starting value: a whole number drawn evenly from low to high, both included.
struct ValueRange {
  const char* role;
  float low;
  float high;
};
inline constexpr ValueRange kHitPointsRange = {"hit points", 100, 140};
inline constexpr ValueRange kAttackRange = {"attack", 20, 30};
inline constexpr ValueRange kDefenceRange = {"defence", 10, 15};
inline constexpr ValueRange kExtraRange = {"extra value", 1, 9};

// The ten colours a portrait cell may take: the digits 0 to 9.
constexpr int kPictureColours = 10;

using PortraitRows = std::array<std::string, kPortraitRows>;

// What a new character's text is refused for, or nothing: empty, longer than `limit` bytes,
// holding a control byte or ending in half a character. The reason in the player's language (UTF-8)
// for standard error, or in Japanese (CP932) for the maker's screen.
enum class Said { kInMessages, kOnScreen };
std::optional<std::string> RefusedText(const std::string& cp932, size_t limit,
                                       Said said = Said::kInMessages);

// UTF-8 to CP932, every character kept; nothing when one has no CP932 form (or the text is
// no UTF-8), with the error naming it.
std::optional<std::string> StrictCp932(const std::string& utf8, std::string& error);

// Level 1, experience 0, extra value 3 zero; the hit points, attack, defence and extra
// values 1 and 2 drawn from their ranges with the generator given.
void DrawStartingValues(Character& character, const std::function<float()>& random);

// The portrait a new character starts from: a simple face.
PortraitRows StartingPortrait();

// The picture colour 0 to 9 nearest to the colour.
int NearestPictureColour(const Rgb& colour);

// A PNG of any size scaled to 16 x 16 (each cell the mean of the pixels it covers) and each
// cell mapped to its nearest picture colour. Nothing, with the error, when the file cannot
// be read as a PNG.
std::optional<PortraitRows> PortraitFromPng(const std::string& path, std::string& error);

// What --make was given. Texts are CP932; a missing one is asked for on the screen.
struct MakerRequest {
  std::string fileName;  // CP932: the runner's form of the name, "HERO.KMB"
  std::optional<std::string> name;
  std::optional<std::string> firstTechnique;
  std::optional<std::string> secondTechnique;
  std::optional<PortraitRows> portrait;
  bool force = false;  // write over an existing file without asking
  // Everything given on the command line: nothing is asked and nothing waits for a key.
  bool Complete() const { return name && firstTechnique && secondTechnique; }
};

// Whether a file (or a link, or anything) stands under the host path.
bool FileExists(const std::string& hostPath);

// Makes the character on the console and saves it: the entries, values and portrait
// editor on the screen for whatever the request leaves open; a request that is complete
// is saved at once. Uses the game's character record and file 1.
void MakeCharacter(const MakerRequest& request, const std::function<float()>& random);

}  // namespace velk::tools
