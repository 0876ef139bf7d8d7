// Start-up: the words of the command tail, the choice of the two files, loading the
// character, and the hand-over to the scenario interpreter.
#pragma once

#include <array>
#include <string>

#include "data/game.h"

namespace velk {

// Splits the command tail (Shift_JIS) into the ten word slots, in upper case.
std::array<std::string, kWordSlots> ParseArgs(const std::string& tail);

// The file a word names (Shift_JIS): the base name with the extension appended; or, when no
// such file is there, the word itself when it names a file with that extension already (a
// name as a shell completes it: HERO.KMB, quests/Hero.kmb).
std::string FileOfWord(const std::string& word, const std::string& extension);

// The start-up sequence, from the words to the hand-over to the scenario interpreter.
void StartUp(const std::string& tail);

// Prints the names of the regular files here whose extension is the given one, in any
// case, sorted by their bytes: the listing shown before a file prompt.
void ListFiles(const std::string& extension);

}  // namespace velk
