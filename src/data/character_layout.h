// The lines of a character file, in file order: the header line, the character's values
// (lines 1 to 12), then the portrait rows (lines 13 to 28). The runner's load, reload and
// save and the --show walk all go by this one description.
#pragma once

#include <array>
#include <string>

#include "data/game.h"

namespace velk {

// The header the runner writes; on reading, the header line is never examined.
inline constexpr char kCharacterHeader[] = "[KAMBO Ver1.5 DATE]";

constexpr int kCharacterValueLines = 12;  // the header line and the values
constexpr int kCharacterFileLines = kCharacterValueLines + kPortraitRows;
static_assert(kCharacterFileLines == 28);

// The line of portrait row `row` (from 0).
constexpr int PortraitRowLine(int row) { return kCharacterValueLines + 1 + row; }

enum class CharacterLineKind {
  kHeader,  // read and passed over; written as kCharacterHeader
  kText,    // a whole line
  kNumber,  // a number field
};

// One of lines 1 to 12: what messages call it, and the member of Character it fills (the
// text member of a text line, the number member of a number line).
struct CharacterLine {
  CharacterLineKind kind;
  const char* role;  // "the hit points"
  std::string Character::*text;
  float Character::*number;
};

// Lines 1 to 12, in file order.
extern const std::array<CharacterLine, kCharacterValueLines> kCharacterLines;

}  // namespace velk
