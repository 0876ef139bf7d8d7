#include "app/interpreter.h"

#include <optional>

#include "console/machine/finish.h"
#include "battle/opponent.h"
#include "console/machine/console.h"
#include "console/services/encoding.h"
#include "console/machine/fatal_error_stop.h"
#include "console/machine/files.h"
#include "console/machine/graphics.h"
#include "console/machine/keyboard.h"
#include "console/machine/number_form.h"
#include "console/services/run_end.h"
#include "console/machine/shell.h"
#include "console/machine/text_screen.h"
#include "data/cell_picture.h"
#include "data/game.h"
#include "data/scenario_commands.h"

namespace velk {
namespace {

std::string commandLine;  // its room is used again by every command line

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

void ShellCommand() {
  static std::string shellLine;
  // A line over the limit is refused as RunShell refuses it, without being held.
  if (!ReadLineInto(kScenarioFile, shellLine, kLongestShellLine)) RaiseFatal(5);
  RunShell(shellLine);
}

void PictureCommand() {
  const float size = ReadNumberField(kScenarioFile);
  const float side = ReadNumberField(kScenarioFile);
  DrawCellPicture(kScenarioFile, size, side);
}

}  // namespace

void RunCommand(std::string_view line) {
  // No keyword is longer than kLongestCommand: most comment lines are passed over at once.
  if (line.size() > kLongestCommand || line.empty()) return;
  const std::optional<Command> command = FindCommand(line);
  if (!command) return;
  switch (*command) {
    case Command::kPcopy:
      CopyPage(0, 1);
      return;
    case Command::kRecopy:
      CopyPage(1, 0);
      ShowScreen();
      return;
    case Command::kPass:
      PasswordGate();
      return;
    case Command::kHidden:
      game.experienceMultiplier = 100;
      return;
    case Command::kCg:
      PictureCommand();
      return;
    case Command::kLvl:
      LevelGate();
      return;
    case Command::kPrint:
      PrintFileLine(kScenarioFile);
      return;
    case Command::kWait:
      WaitKey();
      return;
    case Command::kCls:
      ClearCommand();
      return;
    case Command::kVs:
      ReadOpponent();
      return;
    case Command::kEnd:
      WaitKey();
      FinishSequence();
      return;
    case Command::kDos:
      ShellCommand();
      return;
    case Command::kColor:
      SetTextColour(WholeNumber(ReadNumberField(kScenarioFile)));
      return;
    case Command::kBeep:
      Beep();
      return;
  }
}

const std::string& ReadCommandLine() {
  ReadLineInto(kScenarioFile, commandLine, kLongestCommand);  // a longer line is no command
  return commandLine;
}

const std::string& RunNextCommand() {
  const std::string& line = ReadCommandLine();
  RunCommand(line);
  return line;
}

void RunScenario() {
  for (;;) {
    // Blank lines and lines longer than any keyword are comments, passed over in the
    // reader without being held.
    PassLinesOutside(kScenarioFile, 1, kLongestCommand);
    std::string_view line;  // the command line where it lies, when it is whole there
    if (ReadLineInPlace(kScenarioFile, line, kLongestCommand)) {
      RunCommand(line);
    } else {
      RunNextCommand();
    }
  }
}

}  // namespace velk
