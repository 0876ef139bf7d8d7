/*
 * Ends a battle either way. A victory reloads the character, grows it and saves it before
 * returning to the scenario, while a defeat finishes the run and saves nothing here.
 */
#include "battle/victory.h"

#include <cmath>

#include "battle/random.h"
#include "console/machine/finish.h"
#include "console/machine/keyboard.h"
#include "console/machine/text_screen.h"
#include "data/character_file.h"
#include "data/game.h"

namespace velk {
namespace {

// value + floor(NextRandom() x n), in single precision.
float GrowBy(float value, float n) {
  return CheckedValue(static_cast<float>(DrawBelow(n)) + value);
}

}  // namespace

void GrowCharacter() {
  Character& character = game.character;
  ReseedFromClock();
  // Uses the level before it is raised below: level 3 with multiplier 10 adds 30 experience.
  const float levelTimesMultiplier = CheckedValue(character.level * game.experienceMultiplier);
  character.experience = CheckedValue(std::floor(levelTimesMultiplier) + character.experience);
  ReseedFromClock();
  // Adds 0 to 24, and the draws of 10 below add 0 to 9.
  character.hitPoints = GrowBy(character.hitPoints, 25);
  ReseedFromClock();
  character.extra2 = GrowBy(character.extra2, 10);
  character.defence = GrowBy(character.defence, 10);
  ReseedFromClock();
  character.extra1 = GrowBy(character.extra1, 10);
  character.attack = GrowBy(character.attack, 10);
  character.level = CheckedValue(character.level + 1.0f);
}

void VictoryPath() {
  ClearScreen(0);
  PrintText(game.opponent.victoryText, true);
  for (int i = 0; i < 51; ++i) Beep();
  PrintText("[NIT AND KEY!!]", true);
  // The reload must precede the growth, or it would overwrite it. The save comes before the key
  // wait, so the growth is stored first.
  ReloadCharacter(game.characterFileName);
  GrowCharacter();
  SaveCharacter(game.characterFileName);
  WaitKey();
}

void DefeatPath() {
  ClearScreen(0);
  PrintText(game.opponent.defeatText, true);
  for (int i = 0; i < 50; ++i) Beep();
  PrintText("[NIT AND KEY!!]", true);
  WaitKey();
  FinishSequence();
}

}  // namespace velk
