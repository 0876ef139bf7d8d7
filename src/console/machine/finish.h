// The finish sequence that ends a run in order: the quest's END, a failed level gate, an
// empty answer at a file prompt, and a lost battle all end through it.
#pragma once

namespace velk {

// Clears the whole screen, closes all files and ends the program.
[[noreturn]] void FinishSequence();

}  // namespace velk
