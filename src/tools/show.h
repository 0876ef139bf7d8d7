// Showing a character file: the character sheet and the portrait in the terminal.
#pragma once

#include <ostream>
#include <string>
#include <vector>

#include "data/game.h"
#include "tools/check.h"

namespace velk::tools {

struct SheetReading {
  bool loads = false;                // false: the runner would stop while loading the file
  Character character;               // what the file holds, read as the runner reads it
  std::vector<Diagnostic> problems;  // why it would not load, warnings and notes
};

// Walks a character file's lines as the runner's load reads them.
SheetReading ReadCharacterSheet(std::string bytes);

// How the portrait is drawn: half blocks in 24-bit colour or in the eight ANSI colours
// (colour numbers 8 and 9 then show as 0 and 1), or as its rows of colour digits.
enum class PortraitColours { kTrueColour, kEightColours, kDigits };

// The colours the output and the environment ask for: no colour codes but to a terminal,
// nor with NO_COLOR set (the digits then); COLORTERM=truecolor or 24bit the 24-bit colours,
// anything else the eight colours.
PortraitColours PortraitColoursFor(bool toTerminal);

// Writes the sheet of the file; 1 when the file cannot be read or would not load.
int ShowCharacterFile(const std::string& file, std::ostream& out, PortraitColours colours);

}  // namespace velk::tools
