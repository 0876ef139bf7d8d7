// The run's one random generator: 24 bits of state, reseeded from the time of day.
#pragma once

namespace velk {

// The next value, uniform in [0, 1).
float NextRandom();

// Puts a word made from the time of day into bits 8 to 23 of the state; bits 0 to 7 stay.
void ReseedFromClock();

// Reseeds the given number of times in a row (each reading the clock).
void ReseedRun(int times);

// floor(NextRandom() x n), the product rounded to single precision first.
int DrawBelow(float n);

}  // namespace velk
