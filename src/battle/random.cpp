/*
 * One 24-bit state in game serves every draw, so each draw or reseed changes what later callers
 * get.
 */
#include "battle/random.h"

#include <cmath>
#include <cstdint>
#include <cstring>

#include "data/game.h"
#include "console/records/run_clock.h"

namespace velk {

float NextRandom() {
  // The mask keeps the state below 2^24, so the division gives less than 1.
  game.randomState = (game.randomState * 16598013u + 12820163u) & 0xFFFFFFu;
  return static_cast<float>(game.randomState) / 16777216.0f;
}

void ReseedFromClock() {
  const double time = static_cast<double>(TimeValue(ReadTimeOfDay()));
  uint64_t bits;
  std::memcpy(&bits, &time, sizeof bits);
  const uint32_t word = static_cast<uint32_t>(((bits >> 48) ^ (bits >> 32)) & 0xFFFFu);
  game.randomState = (game.randomState & 0xFFu) | (word << 8);
}

void ReseedRun(int times) {
  // Bits 8 to 23 are replaced each time, so just the last clock reading shapes the state.
  for (int i = 0; i < times; ++i) ReseedFromClock();
}

int DrawBelow(float n) {
  const float product = NextRandom() * n;
  return static_cast<int>(std::floor(product));
}

}  // namespace velk
