/*
 * Runs a battle as a loop over the hit points in game. Each pass clears the screen, tests for an
 * end, draws the portraits and the status, then takes both tactics and hands them to ResolveRound.
 * The damage done there is what the test at the top of the next pass sees.
 */
#include "battle/round_screen.h"

#include "data/game.h"
#include "battle/random.h"
#include "battle/rounds.h"
#include "battle/victory.h"
#include "console/machine/console.h"
#include "console/services/encoding.h"
#include "console/machine/text_screen.h"
#include "data/cell_picture.h"

namespace velk {
namespace {

void PrintStatusRow(const std::string& name, float hitPoints, float attack, float defence) {
  PrintText("[" + name + " ", false);
  PrintNumber(hitPoints, false);
  PrintText(" ", false);
  PrintNumber(attack, false);
  PrintText(" ", false);
  PrintNumber(defence, false);
  PrintText("]", true);
}

}  // namespace

BattleEnd CheckBattleEnd(float characterHitPoints, float opponentHitPoints) {
  // Exactly 0 hit points fights on. If both are below zero, the character loses.
  if (characterHitPoints < 0) return BattleEnd::kDefeat;
  if (opponentHitPoints < 0) return BattleEnd::kVictory;
  return BattleEnd::kGoOn;
}

void PrintTacticMenu() {
  PrintText("[(Z) " + game.character.firstTechnique + " (X) " + game.character.secondTechnique +
                SJIS("で叩く (C) タックル]:"),
            true);
}

void DrawRoundScreen() {
  ReseedRun(50);
  Pause(PauseKind::kRoundTopReseeds);
  PastePortrait(game.characterPortrait, 50, 1);
  PastePortrait(game.opponentPortrait, 150, 1);
  for (int i = 0; i < 4; ++i) PrintText("", true);
  PrintText(SJIS("[名前      体力      攻撃力      防御力]"), true);
  const Character& character = game.character;
  const Opponent& opponent = game.opponent;
  PrintStatusRow(character.name, character.hitPoints, character.attack, character.defence);
  PrintStatusRow(opponent.name, opponent.hitPoints, opponent.attack, opponent.defence);
  PrintText(SJIS("[どういう戦法でいきますか？]"), true);
  PrintTacticMenu();
}

void RunBattle() {
  for (;;) {
    ClearScreen(0);
    switch (CheckBattleEnd(game.character.hitPoints, game.opponent.hitPoints)) {
      case BattleEnd::kDefeat:
        // No break is needed: DefeatPath finishes the run through FinishSequence. If it came back,
        // control would fall through into the victory.
        DefeatPath();
      case BattleEnd::kVictory:
        VictoryPath();
        return;
      case BattleEnd::kGoOn:
        break;
    }
    DrawRoundScreen();
    const int tactic = ReadTactic();
    // The opponent's draw comes after the key, from the state the round's reseeds left.
    const int opponentTactic = DrawOpponentTactic();
    ResolveRound(tactic, opponentTactic);
  }
}

}  // namespace velk
