// The end of a battle: a victory grows the character and rewrites its file, a defeat ends
// the run.
#pragma once

namespace velk {

// The growth after a won battle, from the values just read back from the file.
void GrowCharacter();

// The victory text, 51 bells, reload, growth, save, a key; back to the scenario.
void VictoryPath();

// The defeat text, 50 bells, a key, the finish sequence.
[[noreturn]] void DefeatPath();

}  // namespace velk
