/*
 * Defines the shared game record and rejects infinite or NaN values.
 */
#include "data/game.h"

#include <cmath>

#include "console/services/run_end.h"

namespace velk {

Game game;

float CheckedValue(float value) {
  if (!std::isfinite(value)) RaiseFatal(6);
  return value;
}

}  // namespace velk
