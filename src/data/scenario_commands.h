// The commands of a scenario, each written once: its keyword, the operand lines it reads
// and what each of them is, and the name messages give it. The interpreter dispatches on
// Command and --check walks the operands by the shape given here; both switch over these
// enums without a default, so a command or an operand kind added here without its case
// there does not build.
//
// A new command is an enum value and its row (in the same place of both), its case in the
// interpreter's RunCommand and in the checker's Said. A new kind of operand is an
// OperandKind with its form in FormOf and what the checker says of it.
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <span>
#include <string_view>

#include "console/services/messages.h"
#include "data/game.h"

namespace velk {

// One value for each row of kCommands, in the same order. A command line is compared with
// the keywords in this order.
enum class Command : uint8_t {
  kPcopy,   // copies graphics page 0 to page 1
  kRecopy,  // copies page 1 back to page 0 and shows it
  kPass,    // a password gate
  kHidden,  // sets the experience multiplier to 100
  kCg,      // draws a cell picture
  kLvl,     // a level gate
  kPrint,   // prints a line of text
  kWait,    // waits for a key
  kCls,     // clears the text screen, the graphics or both
  kVs,      // a battle
  kEnd,     // waits for a key and ends the quest
  kDos,     // runs a shell command
  kColor,   // sets the text colour
  kBeep,    // sounds the bell
};
inline constexpr size_t kCommandCount = static_cast<size_t>(Command::kBeep) + 1;

// What an operand line is to the runner. Its form (a number field, a line taken whole, or
// a run of picture rows) is FormOf.
enum class OperandKind : uint8_t {
  kPassword,        // the line an answer must match
  kPictureSize,     // a number field: the picture has N x N cells, N made whole downwards
  kCellSide,        // a number field: the side of a cell in dots
  kPictureRows,     // the N rows of cell colours of the picture, N from the picture size
  kRequiredLevel,   // a number field: the lowest level that goes on
  kShownText,       // a line shown on the text screen as it is
  kClearMode,       // a number field: 0 the text, 1 the graphics, 2 both
  kOpponentName,    // a line: the opponent's name
  kModifier,        // a line: "+", "-" or "=", how the amount sets the opponent's values
  kModifierAmount,  // a number field: the amount added or taken
  kPortrait,        // the kPortraitRows rows of the opponent's portrait
  kShellLine,       // a line of at most kLongestShellLine bytes for the shell
  kTextColour,      // a number field: a text colour code, 0 to 31
};

enum class OperandForm : uint8_t {
  kNumberField,  // a number, and whatever follows it up to the next comma or line end
  kLine,         // one whole line
  kRows,         // one whole line for each row of a picture
};

constexpr OperandForm FormOf(OperandKind kind) {
  switch (kind) {
    case OperandKind::kPictureSize:
    case OperandKind::kCellSide:
    case OperandKind::kRequiredLevel:
    case OperandKind::kClearMode:
    case OperandKind::kModifierAmount:
    case OperandKind::kTextColour:
      return OperandForm::kNumberField;
    case OperandKind::kPassword:
    case OperandKind::kShownText:
    case OperandKind::kOpponentName:
    case OperandKind::kModifier:
    case OperandKind::kShellLine:
      return OperandForm::kLine;
    case OperandKind::kPictureRows:
    case OperandKind::kPortrait:
      return OperandForm::kRows;
  }
  std::abort();  // not reached: every kind has its case
}

struct Operand {
  OperandKind kind;
  // What --check calls the line in its messages ("the cell side of CG"); for rows, what
  // they are rows of ("the opponent's portrait").
  std::string_view role;
  // What a file that ends before the line lacks ("the cell side"); for rows, what they
  // are rows of, or nothing when the count says it ("picture row 3 of 5").
  std::string_view missing;
  // Both are literals in English, listed for the catalogs: a message says them through
  // Translated(role.data()).
};

// The lines an operand takes when their count is fixed; a picture's rows, whose count the
// picture size gives, take none here.
constexpr int FixedLines(const Operand& operand) {
  if (operand.kind == OperandKind::kPortrait) return kPortraitRows;
  return FormOf(operand.kind) == OperandForm::kRows ? 0 : 1;
}

// How a file that ends inside the operands names the line it lacks.
enum class CutNaming : uint8_t {
  kByRole,          // by the operand's name alone
  kDefinitionLine,  // "definition line 4 of 21, the victory text,"
};

struct CommandRow {
  // The operands are to be given: a row without them does not build.
  constexpr CommandRow(Command command_, std::string_view keyword_, std::string_view name_,
                       std::span<const Operand> operands_, CutNaming cut_ = CutNaming::kByRole)
      : command(command_), keyword(keyword_), name(name_), operands(operands_), cut(cut_) {}

  Command command;
  std::string_view keyword;  // the whole command line, byte for byte (Shift_JIS)
  std::string_view name;     // the command in messages (UTF-8)
  std::span<const Operand> operands;
  CutNaming cut;
};

namespace operands {

inline constexpr std::span<const Operand> kNone;
inline constexpr Operand kPass[] = {
    {OperandKind::kPassword, N_("the password"), N_("the password line")}};
inline constexpr Operand kCg[] = {
    {OperandKind::kPictureSize, N_("the picture size of CG"), N_("the picture size")},
    {OperandKind::kCellSide, N_("the cell side of CG"), N_("the cell side")},
    {OperandKind::kPictureRows, "CG", ""}};
inline constexpr Operand kLvl[] = {
    {OperandKind::kRequiredLevel, N_("the required level of LVL"), N_("the required level")}};
inline constexpr Operand kPrint[] = {
    {OperandKind::kShownText, N_("the text of PRINT"), N_("its text")}};
inline constexpr Operand kCls[] = {
    {OperandKind::kClearMode, N_("the mode of CLS"), N_("the mode")}};
// The definition of the opponent; the portrait is a 16 x 16 cell picture of its own.
inline constexpr Operand kVs[] = {
    {OperandKind::kOpponentName, N_("the opponent's name"), N_("the opponent's name")},
    {OperandKind::kModifier, N_("the modifier line"), N_("the modifier line")},
    {OperandKind::kModifierAmount, N_("the modifier amount"), N_("the modifier amount")},
    {OperandKind::kShownText, N_("the victory text"), N_("the victory text")},
    {OperandKind::kShownText, N_("the defeat text"), N_("the defeat text")},
    {OperandKind::kPortrait, N_("the opponent's portrait"), N_("the portrait")}};
inline constexpr Operand kDos[] = {
    {OperandKind::kShellLine, N_("the shell command of DOS"), N_("the shell command")}};
inline constexpr Operand kColor[] = {
    {OperandKind::kTextColour, N_("the colour of COLOR"), N_("the colour")}};

}  // namespace operands

// A command line is one of these keywords, byte for byte; any other line is passed over.
inline constexpr std::array<CommandRow, kCommandCount> kCommands = {{
    {Command::kPcopy, "PCOPY", "PCOPY", operands::kNone},
    {Command::kRecopy, "RECOPY", "RECOPY", operands::kNone},
    {Command::kPass, "PASS", "PASS", operands::kPass},
    // 松風石 in Shift_JIS (8F BC, 95 97, 90 CE), which no list of commands shows.
    {Command::kHidden, "\x8F\xBC\x95\x97\x90\xCE", "松風石", operands::kNone},
    {Command::kCg, "CG", "CG", operands::kCg},
    {Command::kLvl, "LVL", "LVL", operands::kLvl},
    {Command::kPrint, "PRINT", "PRINT", operands::kPrint},
    {Command::kWait, "WAIT", "WAIT", operands::kNone},
    {Command::kCls, "CLS", "CLS", operands::kCls},
    {Command::kVs, "VS", "VS", operands::kVs, CutNaming::kDefinitionLine},
    {Command::kEnd, "END", "END", operands::kNone},
    {Command::kDos, "DOS", "DOS", operands::kDos},
    {Command::kColor, "COLOR", "COLOR", operands::kColor},
    {Command::kBeep, "BEEP", "BEEP", operands::kNone},
}};

constexpr bool RowsInOrder() {
  for (size_t i = 0; i < kCommands.size(); ++i) {
    if (kCommands[i].command != static_cast<Command>(i)) return false;
  }
  return true;
}
static_assert(RowsInOrder(), "kCommands has one row for each Command, in the enum's order");

constexpr const CommandRow& RowOf(Command command) {
  return kCommands[static_cast<size_t>(command)];
}

// A picture's rows come after its size and cell side, which say how many there are.
constexpr bool PictureRowsAfterTheirSize() {
  for (const CommandRow& row : kCommands) {
    bool size = false, side = false;
    for (const Operand& operand : row.operands) {
      if (operand.kind == OperandKind::kPictureSize) size = true;
      if (operand.kind == OperandKind::kCellSide) side = true;
      if (operand.kind == OperandKind::kPictureRows && !(size && side)) return false;
    }
  }
  return true;
}
static_assert(PictureRowsAfterTheirSize());

// The longest keyword: a longer line is no command, whatever it holds.
inline constexpr size_t kLongestCommand =
    std::max_element(kCommands.begin(), kCommands.end(), [](const auto& a, const auto& b) {
      return a.keyword.size() < b.keyword.size();
    }) -> keyword.size();

// The command a line is, comparing it with the keywords in the table's order.
constexpr std::optional<Command> FindCommand(std::string_view line) {
  if (line.size() > kLongestCommand) return std::nullopt;  // most comment lines
  for (const CommandRow& row : kCommands) {
    if (line == row.keyword) return row.command;
  }
  return std::nullopt;
}

constexpr bool IsAscii(std::string_view text) {
  return std::all_of(text.begin(), text.end(),
                     [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

// The keywords written in ASCII letters, in the table's order: all but the hidden command.
inline constexpr auto kAsciiKeywords = [] {
  constexpr auto kCount = static_cast<size_t>(
      std::count_if(kCommands.begin(), kCommands.end(),
                    [](const CommandRow& row) { return IsAscii(row.keyword); }));
  std::array<std::string_view, kCount> keywords{};
  size_t next = 0;
  for (const CommandRow& row : kCommands) {
    if (IsAscii(row.keyword)) keywords[next++] = row.keyword;
  }
  return keywords;
}();

// The lines a command reads after its own when their count is fixed.
constexpr int FixedLines(Command command) {
  int lines = 0;
  for (const Operand& operand : RowOf(command).operands) lines += FixedLines(operand);
  return lines;
}

}  // namespace velk
