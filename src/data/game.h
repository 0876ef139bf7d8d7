// The run-wide values of the game: the character and opponent records, the two portrait
// blocks, the experience multiplier, the words of the command tail, the file names and the
// random generator's state. One game per run.
#pragma once

#include <array>
#include <cstdint>
#include <string>

namespace velk {

constexpr int kWordSlots = 10;
constexpr int kCharacterFile = 1;
constexpr int kScenarioFile = 2;
constexpr size_t kPortraitBlockBytes = 2004;  // 501 four-byte elements
constexpr int kPortraitRows = 16;        // a portrait: 16 rows of 16 cells, a picture of its own
constexpr float kPortraitCellSide = 3;   // drawn with cells of 3 pixels

// The character as its file holds it.
struct Character {
  std::string name;
  float hitPoints = 0;
  float extra1 = 0;
  float extra2 = 0;
  std::string firstTechnique;
  std::string secondTechnique;
  float attack = 0;
  float defence = 0;
  float extra3 = 0;
  float experience = 0;
  float level = 0;
  std::array<std::string, kPortraitRows> portraitRows;  // kept between reloading and rewriting
};

struct Opponent {
  std::string name;
  float hitPoints = 0;
  float attack = 0;
  float defence = 0;
  std::string victoryText;
  std::string defeatText;
};

using PortraitBlock = std::array<uint8_t, kPortraitBlockBytes>;

struct Game {
  std::array<std::string, kWordSlots> words;
  std::string characterFileName;  // as found on disk once loaded
  std::string scenarioFileName;
  float experienceMultiplier = 10;
  Character character;
  Opponent opponent;
  PortraitBlock characterPortrait{};
  PortraitBlock opponentPortrait{};
  uint32_t randomState = 0x050000;
};

extern Game game;

// A result on a character's or an opponent's value beyond single precision: ERR=6.
float CheckedValue(float value);

}  // namespace velk
