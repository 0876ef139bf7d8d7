#include "app/interpreter.h"

#include <string_view>

#include "app/finish.h"
#include "battle/opponent.h"
#include "console/console.h"
#include "console/encoding.h"
#include "console/fatal_error_stop.h"
#include "console/files.h"
#include "console/graphics.h"
#include "console/keyboard.h"
#include "console/number_form.h"
#include "console/shell.h"
#include "console/text_screen.h"
#include "data/cell_picture.h"
#include "data/game.h"

namespace velk {
namespace {

constexpr size_t kLongestCommand = 6;  // PCOPY, RECOPY, the hidden command: at most 6 bytes

void PasswordGate() {
  const std::string password = ReadLine(kScenarioFile);
  PrintText(SJIS("[パスワードを入力してください]"), true);
  const std::string answer = PromptedEntry("[PASSWORD]", true);
  if (answer == password) return;
  SetTextColour(4);
  PrintText(SJIS("[パスワードが違います]"), true);
  SetTextColour(7);
  PrintText(SJIS("[強制終了します(HIT AND KEY!!)]"), true);
  WaitKey();
  EndProgram();
}

void LevelGate() {
  const float required = ReadNumberField(kScenarioFile);
  if (required > game.character.level) {
    PrintText("[" + game.character.name + SJIS("はこのクエストに必要なだけのレベルがありません]"),
              true);
    PrintText("[HIT AND KEY!!]", true);
    WaitKey();
    FinishSequence();
  }
}

void ClearCommand() {
  const float mode = ReadNumberField(kScenarioFile);
  if (mode == 0.0f || mode == 1.0f || mode == 2.0f) ClearScreen(static_cast<int>(mode));
}

void PictureCommand() {
  const float size = ReadNumberField(kScenarioFile);
  const float side = ReadNumberField(kScenarioFile);
  DrawCellPicture(kScenarioFile, size, side);
}

}  // namespace

void RunCommand(const std::string& line) {
  // No keyword is longer than 6 bytes: most comment lines are passed over at once.
  if (line.size() > kLongestCommand || line.empty()) return;
  // Compared with the whole line, byte for byte, in this order (as views: the lengths
  // first).
  const std::string_view command = line;
  if (command == "PCOPY") {
    CopyPage(0, 1);
  } else if (command == "RECOPY") {
    CopyPage(1, 0);
    ShowScreen();
  } else if (command == "PASS") {
    PasswordGate();
  } else if (command == SJIS("松風石")) {
    game.experienceMultiplier = 100;
  } else if (command == "CG") {
    PictureCommand();
  } else if (command == "LVL") {
    LevelGate();
  } else if (command == "PRINT") {
    static std::string text;  // its room is used again by every PRINT
    ReadLineInto(kScenarioFile, text);
    PrintText(text, true);
  } else if (command == "WAIT") {
    WaitKey();
  } else if (command == "CLS") {
    ClearCommand();
  } else if (command == "VS") {
    ReadOpponent();
  } else if (command == "END") {
    WaitKey();
    FinishSequence();
  } else if (command == "DOS") {
    RunShell(ReadLine(kScenarioFile));
  } else if (command == "COLOR") {
    SetTextColour(WholeNumber(ReadNumberField(kScenarioFile)));
  } else if (command == "BEEP") {
    Beep();
  }
}

void RunScenario() {
  std::string line;
  for (;;) {
    ReadLineInto(kScenarioFile, line, kLongestCommand);  // a longer line is no command
    RunCommand(line);
  }
}

}  // namespace velk
