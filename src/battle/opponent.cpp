/*
 * Turns the definition after the VS line into a fight. ReadOpponent takes the fields from the
 * scenario file in a fixed order, and ApplyModifier sets the opponent's strength relative to the
 * character's. Both write to the shared game state, which RunBattle then plays from.
 */
#include "battle/opponent.h"

#include "data/game.h"
#include "battle/round_screen.h"
#include "console/machine/files.h"
#include "console/machine/text_screen.h"
#include "data/cell_picture.h"

namespace velk {

void ApplyModifier(const std::string& modifier, float amount) {
  const Character& character = game.character;
  Opponent& opponent = game.opponent;
  if (modifier == "+") {
    // With 30 hit points and an amount of 5, "+" gives 35 and "-" gives 25.
    opponent.hitPoints = CheckedValue(character.hitPoints + amount);
    opponent.attack = CheckedValue(character.attack + amount);
    opponent.defence = CheckedValue(character.defence + amount);
  } else if (modifier == "-") {
    opponent.hitPoints = CheckedValue(character.hitPoints - amount);
    opponent.attack = CheckedValue(character.attack - amount);
    opponent.defence = CheckedValue(character.defence - amount);
  } else if (modifier == "=") {
    opponent.hitPoints = character.hitPoints;
    opponent.attack = character.attack;
    opponent.defence = character.defence;
  }
}

void ReadOpponent() {
  Opponent& opponent = game.opponent;
  opponent.name = ReadLine(kScenarioFile);
  const std::string modifier = ReadLine(kScenarioFile);
  const float amount = ReadNumberField(kScenarioFile);
  ApplyModifier(modifier, amount);
  opponent.victoryText = ReadLine(kScenarioFile);
  opponent.defeatText = ReadLine(kScenarioFile);
  DrawCellPicture(kScenarioFile, kPortraitRows, kPortraitCellSide);
  // The capture must come before the clear, which would wipe the picture just drawn.
  CapturePortrait(game.opponentPortrait);
  ClearScreen(0);
  RunBattle();
}

}  // namespace velk
