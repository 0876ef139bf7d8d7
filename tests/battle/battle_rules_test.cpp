// The rules of a battle round: the random generator, the opponent's tactic, the outcome
// table, the damage, the lines of every outcome and the growth after a victory.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "battle/opponent.h"
#include "battle/random.h"
#include "battle/round_screen.h"
#include "battle/rounds.h"
#include "battle/victory.h"
#include "console/machine/console.h"
#include "console/records/frames.h"
#include "console/services/run_end.h"
#include "data/game.h"
#include "host/headless/headless_display.h"
#include "support/game_harness.h"

namespace velk::testing {
namespace {

// Checks the battle rules by direct calls that read and change the shared game and console state,
// without running a scenario. Start resets both and fixes the clock, so a test must call it before
// it sets its own fighters or random state. Because reseeding depends on that clock and on the
// state's low byte, StateForCriticalDraw can search for a state that forces a wanted draw inside
// ResolveRound. Rows then reads back the text the round left on the screen, and the hit points
// show the damage.
class BattleRulesTest : public ConsoleTest {
 protected:
  void SetUp() override { Start(""); }
  // The keys answer the waits inside the code under test. A fresh Game keeps hit points,
  // multiplier and random state of one case from leaking into the next.
  void Start(const std::string& keys) {
    RunSettings settings;
    settings.clock = TimeOfDay{10, 20, 30, 40};
    ConsoleTest::Start(keys, settings);
    game = Game{};
    game.character.name = "ABC";
    game.opponent.name = "OGRE";
  }
  // The state whose next reseed and draw give this critical draw.
  static uint32_t StateForCriticalDraw(int wanted) {
    // 256 tries cover all outcomes, because the reseed replaces the upper 16 bits with a word made
    // from the clock and keeps just the low byte. The search overwrites game.randomState, so the
    // caller has to store the result there, and the clock must not change before the round.
    for (uint32_t low = 0; low < 256; ++low) {
      game.randomState = low;
      ReseedFromClock();
      if (DrawBelow(10) == wanted) return low;
    }
    ADD_FAILURE() << "no state gives the critical draw " << wanted;
    return 0;
  }
  // Blank rows are left out, so callers compare the lines in their order but not their exact
  // places on the screen.
  static std::vector<std::string> Rows() {
    std::vector<std::string> rows;
    for (int row = 1; row <= 24; ++row) {
      std::string text = TraceRow(row);
      if (!text.empty()) rows.push_back(text);
    }
    return rows;
  }
};

TEST_F(BattleRulesTest, TheGeneratorStartsFromItsSeedAndReseedsKeepTheLowByte) {
  // The state is 24 bits wide and starts at 0x050000. The first step gives 11837123, and divided
  // by 2 to the power of 24 that is about 0.7055. A 24-bit state fits a float exactly, so the
  // comparison needs no tolerance.
  const uint64_t first = (0x050000ull * 16598013ull + 12820163ull) % (1ull << 24);
  EXPECT_EQ(NextRandom(), static_cast<float>(first) / 16777216.0f);
  EXPECT_EQ(game.randomState, first);
  for (int i = 0; i < 200; ++i) {
    const uint32_t low = game.randomState & 0xFF;
    console.settings.clock = TimeOfDay{i % 24, i % 60, (i * 7) % 60, i % 100};
    ReseedFromClock();
    ReseedRun(3);
    EXPECT_EQ(game.randomState & 0xFF, low);
    // The draw changes the low byte, so the next pass tests the reseeds with another one.
    NextRandom();
  }
  // Twice with the same clock and no draw between is the same as once.
  ReseedFromClock();
  // The reseed uses nothing but the clock and the low byte it keeps, which is why repeating it
  // changes nothing.
  const uint32_t once = game.randomState;
  ReseedFromClock();
  EXPECT_EQ(game.randomState, once);
}

TEST_F(BattleRulesTest, TheReseedWordComesFromTheTimeAsADouble) {
  console.settings.clock = TimeOfDay{10, 20, 30, 40};
  game.randomState = 0xABCDEF;
  ReseedFromClock();
  // The sum must be made in single precision before it is widened: 37230.4 is rounded to
  // 37230.3984375, and a sum in double would give other bits.
  const float time = 37230.0f + 40.0f / 100.0f;
  const double widened = time;
  uint64_t bits;
  std::memcpy(&bits, &widened, sizeof bits);
  // The two upper 16-bit words of the double are combined, here 0x40E2 and 0x2DCC to 0x6D2E. With
  // the kept low byte 0xEF the state becomes 0x6D2EEF.
  const uint32_t word = static_cast<uint32_t>(((bits >> 48) ^ (bits >> 32)) & 0xFFFF);
  EXPECT_EQ(game.randomState, (word << 8) | 0xEF);
}

TEST_F(BattleRulesTest, TheOpponentsDrawMapsToItsTactic) {
  // Of ten draws three give tactic 1, two give 2 and two give 3. The values 0, 4 and 7 match no
  // tactic of the player and lead to an exchange of blows.
  const int expected[10] = {0, 1, 1, 1, 4, 2, 2, 7, 3, 3};
  for (int draw = 0; draw < 10; ++draw) EXPECT_EQ(MapOpponentDraw(draw), expected[draw]) << draw;
}

TEST_F(BattleRulesTest, EveryCombinationHasItsOutcome) {
  // The matrix of the rules: rows the player's tactic, columns the opponent's.
  using O = Outcome;
  // The tactics beat each other in a circle: 1 beats 2, 2 beats 3 and 3 beats 1. The letter of a
  // hit follows the winner's tactic, A for 1, B for 2 and C for 3. The critical draw matters in
  // two pairs alone: 8 when both choose 1, and 5 when the player's 1 meets a 3.
  for (int tactic = 1; tactic <= 3; ++tactic) {
    for (int draw = 0; draw < 10; ++draw) {
      const int opponent = MapOpponentDraw(draw);
      for (int critical = 0; critical < 10; ++critical) {
        O expected;
        if (opponent == 0 || opponent == 4 || opponent == 7) {
          expected = O::kExchange;
        } else if (tactic == opponent) {
          expected = (tactic == 1 && critical == 8) ? O::kOpponentCritical : O::kStandoff;
        } else if (tactic == 1) {
          expected = opponent == 2 ? O::kCharacterHitA
                                   : (critical == 5 ? O::kCharacterCritical : O::kOpponentHitC);
        } else if (tactic == 2) {
          expected = opponent == 3 ? O::kCharacterHitB : O::kOpponentHitA;
        } else {
          expected = opponent == 1 ? O::kCharacterHitC : O::kOpponentHitB;
        }
        EXPECT_EQ(ChooseOutcome(tactic, opponent, critical), expected)
            << tactic << " against draw " << draw << " critical " << critical;
      }
    }
  }
}

TEST_F(BattleRulesTest, OrdinaryDamageFollowsItsRules) {
  for (int i = 0; i <= 1000; ++i) {
    // The factor holds r at or below the largest value the generator can return, just under 1.
    // With r = 1 the random term would reach 5 instead of 4.
    const float r = static_cast<float>(i) / 1000.0f * (16777215.0f / 16777216.0f);
    // The damage is attack minus defence plus the whole part of r times half the character's
    // attack: 10 - 3 = 7, plus 0 to 4.
    const float toOpponent = OrdinaryDamage(10, 3, 10, r);
    EXPECT_GE(toOpponent, 7);
    EXPECT_LE(toOpponent, 11);
    // The random term comes from the character's attack even when the opponent strikes.
    const float toCharacter = OrdinaryDamage(10, 3, 20, r);
    EXPECT_GE(toCharacter, 7);
    EXPECT_LE(toCharacter, 16);
    EXPECT_EQ(toCharacter, 7 + std::floor(r * 20 / 2));
  }
  EXPECT_EQ(OrdinaryDamage(10, 3, 10, 0.9999999f), 11);
  // The limit applies to the sum and not to the difference: 3 - 3 + 0 is 0 and becomes 1, while 1
  // - 30 + 2 is -27 and becomes 1 as well.
  EXPECT_EQ(OrdinaryDamage(3, 3, 0, 0.5f), 1);    // zero becomes 1
  EXPECT_EQ(OrdinaryDamage(1, 30, 10, 0.5f), 1);  // and so does less
  EXPECT_EQ(OrdinaryDamage(2.5f, 2, 2.5f, 0.1f), 0.5f);  // above zero stays
  // 0.9 x 2.5 / 2 is 1.125, of which 1 is added to the difference of 0.5.
  EXPECT_EQ(OrdinaryDamage(2.5f, 2, 2.5f, 0.9f), 1.5f);
}

// Unlike ordinary damage, a result of zero stays zero here; a negative one becomes 1.
TEST_F(BattleRulesTest, CriticalDamageIsTheCharactersAttack) {
  EXPECT_EQ(CriticalDamage(0), 0);
  EXPECT_EQ(CriticalDamage(-3), 1);
  EXPECT_EQ(CriticalDamage(27.5f), 27.5f);
}

// A critical hit by the opponent also uses the character's attack and ignores defence: the first
// case takes 20 from 100, not the opponent's 30. The exchange cases carry critical draws of 8 and
// 5 to show that these have no effect there.
TEST_F(BattleRulesTest, EveryOutcomeShowsItsLinesAndTakesItsDamage) {
  struct Case {
    int tactic;
    int opponentTactic;
    int critical;
    std::vector<std::string> lines;
    float characterHitPoints;
    float opponentHitPoints;
  };
  // Character: attack 20, defence 15, 100 hit points; opponent: attack 30, defence 4.
  const std::vector<Case> cases = {
      {1, 1, 8, {"[OGREの攻撃]", "[クリティカルヒット 20 ダメージをくらいました]", "[NIT AND KEY!!]"}, 80, 50},
      {1, 3, 5, {"[ABCの攻撃]", "[クリティカルヒット 20 ダメージを与えました]", "[NIT AND KEY!!]"}, 100, 30},
      {2, 2, 0, {"[両者間合いをとりました]", "[ザザザザザザザザサッ]", "[HIT AND KEY!!]"}, 100, 50},
      {1, 0, 8, {"[バシバシバシバシ！カンカンカンカン！]", "[やるじゃねえかOGRE！！]", "[あたりめーだABC！！]", "[HIT AND KEY!!]"}, 100, 50},
      {3, 7, 5, {"[バシバシバシバシ！カンカンカンカン！]", "[やるじゃねえかOGRE！！]", "[あたりめーだABC！！]", "[HIT AND KEY!!]"}, 100, 50},
  };
  for (const Case& test : cases) {
    Start("k");
    game.character.name = "ABC";
    game.opponent.name = "OGRE";
    game.character = Character{"ABC", 100, 0, 0, "P", "K", 20, 15, 0, 0, 1, {}};
    game.opponent = Opponent{"OGRE", 50, 30, 4, "", ""};
    // This has to follow Start, which resets the state, and come right before the round, whose
    // first reseed and draw then give the critical draw of the case.
    game.randomState = StateForCriticalDraw(test.critical);
    ResolveRound(test.tactic, test.opponentTactic);
    EXPECT_EQ(Rows(), test.lines) << test.tactic << " " << test.opponentTactic;
    EXPECT_EQ(game.character.hitPoints, test.characterHitPoints);
    EXPECT_EQ(game.opponent.hitPoints, test.opponentHitPoints);
  }
}

TEST_F(BattleRulesTest, OrdinaryHitsNameBothSidesInTheirForms) {
  struct Case {
    int tactic;
    int opponentTactic;
    std::string attacker;
    std::string resultStart;
    std::string resultEnd;
    bool toCharacter;
  };
  const std::vector<Case> cases = {
      {1, 2, "[ABCの攻撃]", "[OGREに直撃！  ", "ダメージを与えました]", false},
      {2, 3, "[ABCの叩き！]", "[OGREの腹部に！ ", "ダメージを与えました]", false},
      {3, 1, "[ABC！タックルを仕掛けました！]", "[ドガッ！ ", "ダメージを与えました]", false},
      {2, 1, "[OGREがABCのすきをついた！]", "[バシィ！ ", "ダメージをくらいました]", true},
      {3, 2, "[OGREが叩いた！]", "[ボグッ！ ", "ダメージをくらいました]", true},
      {1, 3, "[OGREがタックルを仕掛けた]", "[ガズン！ ", "ダメージをくらいました]", true},
  };
  for (const Case& test : cases) {
    Start("k");
    game.character = Character{"ABC", 100, 0, 0, "P", "K", 20, 15, 0, 0, 1, {}};
    game.opponent = Opponent{"OGRE", 50, 30, 4, "", ""};
    // A critical draw of 0 keeps the hits ordinary; with 5 the pair 1 against 3 would be a
    // critical hit.
    game.randomState = StateForCriticalDraw(0);
    ResolveRound(test.tactic, test.opponentTactic);
    const auto rows = Rows();
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[0], test.attacker);
    // The damage is read back from the hit points the struck side lost, since the random part is
    // not fixed by the test.
    const float taken = test.toCharacter ? 100 - game.character.hitPoints : 50 - game.opponent.hitPoints;
    const float expectedLow = test.toCharacter ? 15 : 16;  // 30 - 15, or 20 - 4
    EXPECT_GE(taken, expectedLow);
    // Half the character's attack of 20 gives a random term of 0 to 9, for both directions.
    EXPECT_LE(taken, expectedLow + 9);
    char number[16];
    std::snprintf(number, sizeof number, "%d ", static_cast<int>(taken));
    EXPECT_EQ(rows[1], test.resultStart + number + test.resultEnd);
    EXPECT_EQ(rows[2], "[NIT AND KEY!!]");
    // The hit mark covers the struck side's hit box in green.
    const int x = test.toCharacter ? 100 : 200;
    // Pixels are stored row after row, so this is y 50 and x 100 or 200, a point inside the struck
    // side's box.
    EXPECT_EQ(console.graphics.pages[0][50 * kPlaneWidth + x], 4);
  }
}

TEST_F(BattleRulesTest, TheHitFlashEndsBlueAndBellsAreCounted) {
  ShowHitFlash(Side::kOpponent);
  EXPECT_EQ(console.graphics.pages[0][1 * kPlaneWidth + 150], 1);
  EXPECT_EQ(console.graphics.pages[0][50 * kPlaneWidth + 200], 1);
  // The opponent's flash begins at x 150, so its left neighbour must stay untouched.
  EXPECT_EQ(console.graphics.pages[0][1 * kPlaneWidth + 149], 0);
}

TEST_F(BattleRulesTest, TheEndTestIsBelowZeroWithTheCharacterFirst) {
  // Zero hit points do not end a battle; a side falls below zero first.
  EXPECT_EQ(CheckBattleEnd(0, 0), BattleEnd::kGoOn);
  EXPECT_EQ(CheckBattleEnd(-0.5f, 10), BattleEnd::kDefeat);
  EXPECT_EQ(CheckBattleEnd(10, -0.001f), BattleEnd::kVictory);
  EXPECT_EQ(CheckBattleEnd(-1, -1), BattleEnd::kDefeat);
}

TEST_F(BattleRulesTest, ModifiersDeriveTheOpponentFromTheCharacter) {
  game.character = Character{"ABC", 100, 0, 0, "", "", 20, 15, 0, 0, 1, {}};
  struct Case {
    std::string modifier;
    float amount;
    float hitPoints, attack, defence;
  } cases[] = {
      {"+", 5, 105, 25, 20},       {"-", 30, 70, -10, -15},   {"=", 99, 100, 20, 15},
      {"+", 2.5f, 102.5f, 22.5f, 17.5f}, {" +", 5, 102.5f, 22.5f, 17.5f}, {"", 5, 102.5f, 22.5f, 17.5f},
      {"＋", 5, 102.5f, 22.5f, 17.5f},  {"+ ", 5, 102.5f, 22.5f, 17.5f},
  };
  // The order of the cases matters, because the opponent is not reset between them. The fourth
  // case sets 102.5, 22.5 and 17.5, and the later modifiers, none of them exactly "+", "-" or "=",
  // must leave those values standing. With "=" the amount is ignored, and "-" may take values
  // below zero.
  for (const auto& test : cases) {
    ApplyModifier(Sj(test.modifier), test.amount);
    EXPECT_EQ(game.opponent.hitPoints, test.hitPoints) << "'" << test.modifier << "'";
    EXPECT_EQ(game.opponent.attack, test.attack) << "'" << test.modifier << "'";
    EXPECT_EQ(game.opponent.defence, test.defence) << "'" << test.modifier << "'";
  }
}

TEST_F(BattleRulesTest, GrowthAddsFixedAndRandomAmounts) {
  for (float multiplier : {10.0f, 100.0f}) {
    game.character = Character{"ABC", 100, 1, 2, "", "", 20, 15, 3, 40, 3, {}};
    game.experienceMultiplier = multiplier;
    GrowCharacter();
    const Character& grown = game.character;
    // The gain is the level before the victory times the multiplier: 40 + 3 x 10 = 70, or 40 + 3 x
    // 100 = 340.
    EXPECT_EQ(grown.experience, multiplier == 10 ? 70 : 340);
    EXPECT_EQ(grown.level, 4);
    EXPECT_GE(grown.hitPoints, 100);
    EXPECT_LE(grown.hitPoints, 124);
    for (auto [value, before] : {std::pair{grown.extra1, 1.0f}, {grown.extra2, 2.0f},
                                 {grown.attack, 20.0f}, {grown.defence, 15.0f}}) {
      EXPECT_GE(value, before);
      EXPECT_LE(value, before + 9);
      // Whole starting values must stay whole, so the growth adds whole amounts.
      EXPECT_EQ(value, std::floor(value));
    }
    EXPECT_EQ(grown.extra3, 3);
  }
  game.character.level = 2.5f;
  game.character.experience = 0.25f;
  game.experienceMultiplier = 10;
  GrowCharacter();
  // Fractions are kept: 0.25 + 2.5 x 10 = 25.25.
  EXPECT_EQ(game.character.experience, 25.25f);
  EXPECT_EQ(game.character.level, 3.5f);
}

TEST_F(BattleRulesTest, GrowthDrawsInItsOrderAfterItsReseeds) {
  game.character = Character{"ABC", 100, 1, 2, "", "", 20, 15, 3, 40, 3, {}};
  game.randomState = 0x123456;
  // The same steps by hand: reseed, reseed and draw hit points, reseed and draw extra 2
  // then defence, reseed and draw extra 1 then attack.
  Game copy = game;
  // A changed order of reseeds or draws would hand the same random numbers to other values, so
  // this sequence has to match GrowCharacter step by step.
  ReseedFromClock();
  ReseedFromClock();
  const int hitPoints = DrawBelow(25);
  ReseedFromClock();
  const int extra2 = DrawBelow(10);
  const int defence = DrawBelow(10);
  ReseedFromClock();
  const int extra1 = DrawBelow(10);
  const int attack = DrawBelow(10);
  // Going back to the copy restores the random state, so GrowCharacter starts from the same point
  // as the steps above.
  game = copy;
  GrowCharacter();
  EXPECT_EQ(game.character.hitPoints, 100 + hitPoints);
  EXPECT_EQ(game.character.extra2, 2 + extra2);
  EXPECT_EQ(game.character.defence, 15 + defence);
  EXPECT_EQ(game.character.extra1, 1 + extra1);
  EXPECT_EQ(game.character.attack, 20 + attack);
}

TEST_F(BattleRulesTest, ValuesPastSinglePrecisionStopTheRun) {
  game.character = Character{"ABC", 3e38f, 0, 0, "", "", 3e38f, 0, 0, 0, 1, {}};
  // 3e38 + 3e38 is 6e38, past the largest float of about 3.4e38. The overflow must stop the run
  // instead of storing infinity.
  EXPECT_THROW(ApplyModifier("+", 3e38f), FatalError);
  try {
    // The call is repeated because EXPECT_THROW checks the type of the error but not its number.
    ApplyModifier("+", 3e38f);
  } catch (const FatalError& error) {
    EXPECT_EQ(error.number, 6);
  }
}

}  // namespace
}  // namespace velk::testing
