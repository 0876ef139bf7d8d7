// The character file: 28 lines of Shift_JIS text, CR LF.
#pragma once

#include <string>

namespace velk {

// Reads lines 1 to 12 into the character record and draws the 16 portrait rows, leaving
// the file open under file number 1. Gives the name found on disk. A symbolic link to
// anything but a regular file in its own folder or below is refused first: ERR=75.
std::string LoadCharacter(const std::string& fileName);

// Reads the whole file again into the character record, the portrait rows kept.
void ReloadCharacter(const std::string& fileName);

// Replaces the file's contents with the character record, whole, keeping the file itself
// (console/services/save_file.h).
void SaveCharacter(const std::string& fileName);

}  // namespace velk
