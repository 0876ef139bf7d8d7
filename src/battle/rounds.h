// One battle round after the tactic menu: the tactic key, the opponent's tactic, the
// outcome, the damage, the marks and the key wait.
#pragma once

#include <string>

namespace velk {

constexpr int kNoTactic = 0;  // the opponent's draws 0, 4 and 7 stand for no tactic

enum class Outcome {
  kOpponentCritical,
  kCharacterCritical,
  kStandoff,
  kCharacterHitA,
  kCharacterHitB,
  kCharacterHitC,
  kOpponentHitA,
  kOpponentHitB,
  kOpponentHitC,
  kExchange,
};

enum class Side { kCharacter, kOpponent };

// Waits for "Z", "X" or "C" (1, 2, 3); any other key prints the tactic menu again.
int ReadTactic();

// The opponent's tactic for a draw of 0 to 9: 1 to 3 for 1-3, 2 for 5-6, 3 for 8-9,
// and the draw itself (no tactic) for 0, 4 and 7.
int MapOpponentDraw(int draw);

// Draws the opponent's tactic (1, 2, 3, or one of 0, 4, 7 for none).
int DrawOpponentTactic();

// The first rule of the outcome table that holds.
Outcome ChooseOutcome(int tactic, int opponentTactic, int criticalDraw);

// The damage of an ordinary hit: attack minus defence plus floor(r x the character's
// attack / 2); zero or less becomes 1.
float OrdinaryDamage(float strikingAttack, float struckDefence, float characterAttack, float r);

// The damage of a critical hit: the character's attack; below zero becomes 1.
float CriticalDamage(float characterAttack);

// The critical draw, the outcome and its lines, the damage and the key wait.
void ResolveRound(int tactic, int opponentTactic);

void ShowHitMark(Side side);
void ShowHitFlash(Side side);

}  // namespace velk
