// The character file: 28 lines of Shift_JIS text, CR LF.
#pragma once

#include <string>

namespace velk {

// Reads lines 1 to 12 into the character record and draws the 16 portrait rows, leaving
// the file open under file number 1. Gives the name found on disk.
std::string LoadCharacter(const std::string& fileName);

// Reads the whole file again into the character record, the portrait rows kept.
void ReloadCharacter(const std::string& fileName);

// Replaces the file with the character record, whole: the old file stays as it was until
// the new one is complete on the disk.
void SaveCharacter(const std::string& fileName);

}  // namespace velk
