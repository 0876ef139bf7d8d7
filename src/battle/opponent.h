// The opponent of a battle, read from the definition after the VS line.
#pragma once

#include <string>

namespace velk {

// Derives the opponent's values from the character's by the modifier line: "+" adds the
// amount, "-" subtracts it, "=" copies; any other line leaves the values as they were.
void ApplyModifier(const std::string& modifier, float amount);

// Reads the definition, draws and captures the portrait, clears the screen and runs the
// battle; comes back only after a victory.
void ReadOpponent();

}  // namespace velk
