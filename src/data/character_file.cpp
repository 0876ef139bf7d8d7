#include "data/character_file.h"

#include "data/game.h"
#include "console/machine/files.h"
#include "data/cell_picture.h"
#include "data/character_layout.h"

namespace velk {
namespace {

// Lines 1 to 12, one read a line, in file order.
void ReadValues() {
  Character& character = game.character;
  for (const CharacterLine& line : kCharacterLines) {
    switch (line.kind) {
      case CharacterLineKind::kHeader:
        ReadLine(kCharacterFile);  // never examined
        break;
      case CharacterLineKind::kText:
        character.*line.text = ReadLine(kCharacterFile);
        break;
      case CharacterLineKind::kNumber:
        character.*line.number = ReadNumberField(kCharacterFile);
        break;
    }
  }
}

void WriteValues() {
  const Character& character = game.character;
  for (const CharacterLine& line : kCharacterLines) {
    switch (line.kind) {
      case CharacterLineKind::kHeader:
        WriteTextLine(kCharacterFile, kCharacterHeader);
        break;
      case CharacterLineKind::kText:
        WriteTextLine(kCharacterFile, character.*line.text);
        break;
      case CharacterLineKind::kNumber:
        WriteNumberLine(kCharacterFile, character.*line.number);
        break;
    }
  }
}

// Opens the character file for reading. The file is written back after every won battle,
// so a symbolic link that the save would refuse stops the run here, before anything is
// read through it (a practice run, which saves nothing, reads through any link).
std::string OpenCharacter(const std::string& fileName) {
  return OpenForReading(fileName, kCharacterFile, Links::kInTheirFolder);
}

}  // namespace

std::string LoadCharacter(const std::string& fileName) {
  std::string found = OpenCharacter(fileName);
  ReadValues();
  DrawCellPicture(kCharacterFile, kPortraitRows, kPortraitCellSide);
  return found;
}

void ReloadCharacter(const std::string& fileName) {
  OpenCharacter(fileName);
  ReadValues();
  for (std::string& row : game.character.portraitRows) row = ReadLine(kCharacterFile);
  CloseFile(kCharacterFile);
}

void SaveCharacter(const std::string& fileName) {
  OpenForWriting(fileName, kCharacterFile);
  WriteValues();
  for (const std::string& row : game.character.portraitRows) WriteTextLine(kCharacterFile, row);
  CloseFile(kCharacterFile);
}

}  // namespace velk
