/*
 * Plays one round once the menu is shown. ReadTactic and DrawOpponentTactic supply the two
 * choices, and ResolveRound adds a critical draw and lets ChooseOutcome pick the result. A
 * standoff or an exchange just prints its lines, while the other outcomes go through Hit, which
 * changes the hit points in game. Every path ends in a key wait, so the text can be read before
 * the next round clears the screen.
 */
#include "battle/rounds.h"

#include <cmath>

#include "data/game.h"
#include "battle/random.h"
#include "battle/round_screen.h"
#include "console/machine/console.h"
#include "console/services/encoding.h"
#include "console/machine/graphics.h"
#include "console/machine/keyboard.h"
#include "console/machine/text_screen.h"

namespace velk {
namespace {

// The lines of a hit, each made of pieces printed one after the other.
struct HitLines {
  std::string attacker;
  std::string resultFirst;
  std::string resultLast;
};

// Must not be called for kStandoff or kExchange: the default would give them the lines of
// kOpponentHitC.
HitLines LinesOf(Outcome outcome) {
  const std::string& me = game.character.name;
  const std::string& them = game.opponent.name;
  const std::string& given = SJIS("ダメージを与えました]");
  const std::string& taken = SJIS("ダメージをくらいました]");
  switch (outcome) {
    case Outcome::kOpponentCritical:
      return {"[" + them + SJIS("の攻撃]"), SJIS("[クリティカルヒット"), taken};
    case Outcome::kCharacterCritical:
      return {"[" + me + SJIS("の攻撃]"), SJIS("[クリティカルヒット"), given};
    case Outcome::kCharacterHitA:
      return {"[" + me + SJIS("の攻撃]"), "[" + them + SJIS("に直撃！ "), given};
    case Outcome::kCharacterHitB:
      return {"[" + me + SJIS("の叩き！]"), "[" + them + SJIS("の腹部に！"), given};
    case Outcome::kCharacterHitC:
      return {"[" + me + SJIS("！タックルを仕掛けました！]"), SJIS("[ドガッ！"), given};
    case Outcome::kOpponentHitA:
      return {"[" + them + SJIS("が") + me + SJIS("のすきをついた！]"), SJIS("[バシィ！"), taken};
    case Outcome::kOpponentHitB:
      return {"[" + them + SJIS("が叩いた！]"), SJIS("[ボグッ！"), taken};
    default:  // Outcome::kOpponentHitC
      return {"[" + them + SJIS("がタックルを仕掛けた]"), SJIS("[ガズン！"), taken};
  }
}

bool StruckIsCharacter(Outcome outcome) {
  return outcome == Outcome::kOpponentCritical || outcome == Outcome::kOpponentHitA ||
         outcome == Outcome::kOpponentHitB || outcome == Outcome::kOpponentHitC;
}

// The boxes start at the same points where DrawRoundScreen pastes the portraits, so the struck
// fighter's portrait is covered. ShowScreen comes last so that the box is visible before a pause
// that follows.
void HitBox(Side side, int colour) {
  if (side == Side::kCharacter) {
    FillBox(50, 1, 100, 50, colour);
  } else {
    FillBox(150, 1, 200, 50, colour);
  }
  ShowScreen();
}

void WaitAfter(const char* message) {
  PrintText(message, true);
  WaitKey();
}

// The order is what the player sees: the attack line, a pause, the mark on the portrait, then the
// damage. The hit points are already lowered when the mark appears.
void Hit(Outcome outcome, bool critical) {
  const HitLines lines = LinesOf(outcome);
  const bool toCharacter = StruckIsCharacter(outcome);
  PrintText(lines.attacker, true);
  ReseedRun(500);
  Pause(PauseKind::kHitPause);
  float damage;
  if (critical) {
    // A critical takes no random number and ignores defence. Whichever side is struck, the damage
    // comes from the character's attack.
    damage = CriticalDamage(game.character.attack);
  } else if (toCharacter) {
    // The third argument is the character's attack in both directions, so the random part grows
    // with the character even when the opponent strikes.
    damage = OrdinaryDamage(game.opponent.attack, game.character.defence, game.character.attack,
                            NextRandom());
  } else {
    damage = OrdinaryDamage(game.character.attack, game.opponent.defence, game.character.attack,
                            NextRandom());
  }
  // A reference, so the subtraction lands in game itself. The result may go below zero, which ends
  // the battle at the next CheckBattleEnd.
  float& struck = toCharacter ? game.character.hitPoints : game.opponent.hitPoints;
  struck = CheckedValue(struck - damage);
  const Side side = toCharacter ? Side::kCharacter : Side::kOpponent;
  if (critical) {
    ShowHitFlash(side);
  } else {
    ShowHitMark(side);
  }
  PrintText(lines.resultFirst, false);
  PrintNumber(damage, false);
  PrintText(lines.resultLast, true);
  WaitAfter("[NIT AND KEY!!]");
}

}  // namespace

int ReadTactic() {
  for (;;) {
    const std::string key = WaitKey();
    if (key == "Z") return 1;
    if (key == "X") return 2;
    if (key == "C") return 3;
    PrintTacticMenu();
  }
}

// The tests can run in sequence because a mapped value never meets a later one: 5 becomes 2, which
// is not above 7. Of ten draws, three give tactic 1, two give 2, two give 3 and three give none.
int MapOpponentDraw(int draw) {
  if (draw > 0 && draw < 4) draw = 1;
  if (draw > 4 && draw < 7) draw = 2;
  if (draw > 7 && draw < 10) draw = 3;
  return draw;
}

int DrawOpponentTactic() { return MapOpponentDraw(DrawBelow(10)); }

Outcome ChooseOutcome(int tactic, int opponentTactic, int criticalDraw) {
  // The critical rules must come first. With draw 8, tactics 1 and 1 would otherwise be a
  // standoff, and with draw 5, tactics 1 and 3 would be a hit by the opponent.
  if (criticalDraw == 8 && tactic == 1 && opponentTactic == 1) return Outcome::kOpponentCritical;
  if (criticalDraw == 5 && tactic == 1 && opponentTactic == 3) return Outcome::kCharacterCritical;
  if (tactic == opponentTactic) return Outcome::kStandoff;
  // Tactic 1 beats 2, 2 beats 3 and 3 beats 1. An opponent draw of 0, 4 or 7 matches no rule and
  // falls to the exchange.
  if (tactic == 1 && opponentTactic == 2) return Outcome::kCharacterHitA;
  if (tactic == 2 && opponentTactic == 3) return Outcome::kCharacterHitB;
  if (tactic == 3 && opponentTactic == 1) return Outcome::kCharacterHitC;
  if (tactic == 2 && opponentTactic == 1) return Outcome::kOpponentHitA;
  if (tactic == 3 && opponentTactic == 2) return Outcome::kOpponentHitB;
  if (tactic == 1 && opponentTactic == 3) return Outcome::kOpponentHitC;
  return Outcome::kExchange;
}

float OrdinaryDamage(float strikingAttack, float struckDefence, float characterAttack, float r) {
  const float difference = CheckedValue(strikingAttack - struckDefence);
  // With r 0.5, striking attack 30, defence 20 and character attack 25, half is 6.25, so the
  // damage is 10 + 6 = 16.
  const float half = CheckedValue(CheckedValue(r * characterAttack) / 2.0f);
  float damage = CheckedValue(difference + std::floor(half));
  // A strong defence can make the sum negative, which would heal the struck side.
  if (damage <= 0) damage = 1;
  return damage;
}

float CriticalDamage(float characterAttack) {
  float damage = characterAttack;
  if (damage < 0) damage = 1;
  return damage;
}

void ShowHitMark(Side side) { HitBox(side, 4); }

void ShowHitFlash(Side side) {
  if (console.settings.calm) {
    // One steady frame in the flash's first colour, as long as the twenty flash pauses.
    HitBox(side, 4);
    for (int pause = 0; pause < 20; ++pause) Pause(PauseKind::kFlash);
    HitBox(side, 1);
    return;
  }
  // Ends on colour 1, as the calm branch does, whereas ShowHitMark leaves colour 4 showing.
  for (int cycle = 0; cycle < 10; ++cycle) {
    HitBox(side, 4);
    Pause(PauseKind::kFlash);
    HitBox(side, 2);
    Pause(PauseKind::kFlash);
    HitBox(side, 1);
  }
}

void ResolveRound(int tactic, int opponentTactic) {
  ReseedFromClock();
  // Drawn every round, even when the tactics allow no critical, so the random sequence advances
  // equally.
  const int criticalDraw = DrawBelow(10);
  const Outcome outcome = ChooseOutcome(tactic, opponentTactic, criticalDraw);
  switch (outcome) {
    case Outcome::kStandoff:
      PrintText(SJIS("[両者間合いをとりました]"), true);
      PrintText(SJIS("[ザザザザザザザザサッ]"), true);
      WaitAfter("[HIT AND KEY!!]");
      break;
    case Outcome::kExchange:
      PrintText(SJIS("[バシバシバシバシ！カンカンカンカン！]"), true);
      PrintText(SJIS("[やるじゃねえか") + game.opponent.name + SJIS("！！]"), true);
      PrintText(SJIS("[あたりめーだ") + game.character.name + SJIS("！！]"), true);
      WaitAfter("[HIT AND KEY!!]");
      break;
    case Outcome::kOpponentCritical:
    case Outcome::kCharacterCritical:
      Hit(outcome, true);
      break;
    default:
      Hit(outcome, false);
      break;
  }
}

}  // namespace velk
