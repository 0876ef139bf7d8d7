// Showing a character file: the character sheet and the portrait in the terminal.
#pragma once

#include <array>
#include <ostream>
#include <string>
#include <vector>

#include "tools/check.h"

namespace velk::tools {

// What a character file holds, read as the runner reads it.
struct CharacterSheet {
  std::string name;
  float hitPoints = 0, extra1 = 0, extra2 = 0;
  std::string firstTechnique, secondTechnique;
  float attack = 0, defence = 0, extra3 = 0, experience = 0, level = 0;
  std::array<std::string, 16> portraitRows;
};

struct SheetReading {
  bool loads = false;  // false: the runner would stop while loading the file
  CharacterSheet sheet;
  std::vector<Diagnostic> problems;  // why it would not load, and warnings
};

SheetReading ReadCharacterSheet(std::string bytes);

// How the portrait is drawn: half blocks in 24-bit colour or in the eight ANSI colours
// (colour numbers 8 and 9 then show as 0 and 1), or as its rows of colour digits.
enum class PortraitColours { kTrueColour, kEightColours, kDigits };

// The colours the environment asks for: NO_COLOR gives the digits, COLORTERM=truecolor or
// 24bit the 24-bit colours, anything else the eight colours.
PortraitColours PortraitColoursFromEnvironment();

// Writes the sheet of the file; 1 when the file cannot be read or would not load.
int ShowCharacterFile(const std::string& file, std::ostream& out, PortraitColours colours);

}  // namespace velk::tools
