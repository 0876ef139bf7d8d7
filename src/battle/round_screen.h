// The top of every battle round: the end test and the battle screen.
#pragma once

namespace velk {

enum class BattleEnd { kGoOn, kDefeat, kVictory };

// Below zero ends the battle; the character is tested first.
BattleEnd CheckBattleEnd(float characterHitPoints, float opponentHitPoints);

// The reseeds, both portraits, the status table, the question line and the tactic menu.
void DrawRoundScreen();

// "[(Z) first (X) secondで叩く (C) タックル]:" and a line end.
void PrintTacticMenu();

// Round after round until the end test ends the battle; returns after a victory.
void RunBattle();

}  // namespace velk
