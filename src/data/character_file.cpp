#include "data/character_file.h"

#include "data/game.h"
#include "console/encoding.h"
#include "console/files.h"
#include "data/cell_picture.h"

namespace velk {
namespace {

// Lines 1 to 12, one read a field, in file order.
void ReadValues() {
  Character& character = game.character;
  ReadLine(kCharacterFile);  // the header line: never examined
  character.name = ReadLine(kCharacterFile);
  character.hitPoints = ReadNumberField(kCharacterFile);
  character.extra1 = ReadNumberField(kCharacterFile);
  character.extra2 = ReadNumberField(kCharacterFile);
  character.firstTechnique = ReadLine(kCharacterFile);
  character.secondTechnique = ReadLine(kCharacterFile);
  character.attack = ReadNumberField(kCharacterFile);
  character.defence = ReadNumberField(kCharacterFile);
  character.extra3 = ReadNumberField(kCharacterFile);
  character.experience = ReadNumberField(kCharacterFile);
  character.level = ReadNumberField(kCharacterFile);
}

}  // namespace

std::string LoadCharacter(const std::string& fileName) {
  std::string found = OpenForReading(fileName, kCharacterFile);
  ReadValues();
  DrawCellPicture(kCharacterFile, 16, 3);
  return found;
}

void ReloadCharacter(const std::string& fileName) {
  OpenForReading(fileName, kCharacterFile);
  ReadValues();
  for (std::string& row : game.character.portraitRows) row = ReadLine(kCharacterFile);
  CloseFile(kCharacterFile);
}

void SaveCharacter(const std::string& fileName) {
  const Character& character = game.character;
  OpenForWriting(fileName, kCharacterFile);
  WriteTextLine(kCharacterFile, "[KAMBO Ver1.5 DATE]");
  WriteTextLine(kCharacterFile, character.name);
  WriteNumberLine(kCharacterFile, character.hitPoints);
  WriteNumberLine(kCharacterFile, character.extra1);
  WriteNumberLine(kCharacterFile, character.extra2);
  WriteTextLine(kCharacterFile, character.firstTechnique);
  WriteTextLine(kCharacterFile, character.secondTechnique);
  WriteNumberLine(kCharacterFile, character.attack);
  WriteNumberLine(kCharacterFile, character.defence);
  WriteNumberLine(kCharacterFile, character.extra3);
  WriteNumberLine(kCharacterFile, character.experience);
  WriteNumberLine(kCharacterFile, character.level);
  for (const std::string& row : character.portraitRows) WriteTextLine(kCharacterFile, row);
  CloseFile(kCharacterFile);
}

}  // namespace velk
