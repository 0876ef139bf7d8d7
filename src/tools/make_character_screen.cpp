// The maker's screens on the console: the entries of the texts, the starting values, the
// portrait editor and the summary, then the save.
#include <string>

#include "console/machine/console.h"
#include "console/services/encoding.h"
#include "console/machine/graphics.h"
#include "console/services/host_files.h"
#include "console/machine/key_codes.h"
#include "console/machine/keyboard.h"
#include "console/services/run_end.h"
#include "console/machine/text_screen.h"
#include "data/cell_picture.h"
#include "data/character_file.h"
#include "tools/make_character.h"

namespace velk::tools {
namespace {

// The editor's two pictures: large, and at the size the game draws a portrait.
constexpr int kLargeCell = 12;
// The large picture spans 16 * 12 = 192 dots, 400 to 591 across and 16 to 207 down, so it ends
// before the small one at 600 and above the chart at 240. The text has the 400 / 8 = 50 columns to
// its left.
constexpr int kLargeLeft = 400, kLargeTop = 16;
constexpr int kRealLeft = 600, kRealTop = 16;
// The colour chart under the large picture: a box per colour over its digit.
constexpr int kChartTop = 240, kChartStep = 24, kChartBox = 16;
// 240 / 16 + 2 = 17: fifteen text rows of 16 dots lie above the chart and its boxes fill one more,
// so the digits come after those.
constexpr int kChartDigitRow = kChartTop / 16 + 2;

void Line(const std::string& text) { PrintText(text, true); }

void Heading(const std::string& fileName, const std::string& step) {
  ClearScreen(0);
  Line(SJIS("[キャラクター作り] ") + fileName + " - " + step);
  Line("");
}

// Asks until the entry is one the battle screen shows on one line.
std::string AskText(const std::string& prompt, size_t limit) {
  for (;;) {
    std::string entry = PromptedEntry(prompt, false);
    std::optional<std::string> refused = RefusedText(entry, limit, Said::kOnScreen);
    if (!refused) return entry;
    Beep();
    Line("[" + *refused + SJIS("。もう一度どうぞ]"));
  }
}

// std::to_string on the float itself would write 100.000000; the cast drops the fraction, which a
// whole drawn value does not have.
std::string Number(float value) { return std::to_string(static_cast<long>(value)); }

// The status row of the battle screen, and the rest of the values under it.
void PrintValues(const Character& character) {
  Line(SJIS("[名前      体力      攻撃力      防御力]"));
  PrintText("[" + character.name + " ", false);
  PrintNumber(character.hitPoints, false);
  PrintText(" ", false);
  PrintNumber(character.attack, false);
  PrintText(" ", false);
  PrintNumber(character.defence, false);
  Line("]");
  // Two techniques of 20 bytes and the 30 bytes around them make 70 columns, so the longest
  // allowed pair still shows on one row of 80.
  Line("[(Z) " + character.firstTechnique + " (X) " + character.secondTechnique +
       SJIS("で叩く (C) タックル]"));
  Line(SJIS("[その他の値1] ") + Number(character.extra1) + SJIS("  [その他の値2] ") +
       Number(character.extra2) + SJIS("  [その他の値3] ") + Number(character.extra3));
  Line(SJIS("[レベル] ") + Number(character.level) + SJIS("  [経験値] ") +
       Number(character.experience));
}

// Each turn of the outer loop draws a fresh set into the character and shows it. The inner loop
// waits without drawing, so a stray key cannot change the values, and Return keeps exactly the set
// on the screen.
void ChooseValues(const std::string& fileName, Character& character,
                  const std::function<float()>& random) {
  for (;;) {
    DrawStartingValues(character, random);
    Heading(fileName, SJIS("はじめの値"));
    PrintValues(character);
    Line("");
    Line(SJIS("体力 ") + Number(kHitPointsRange.low) + "-" + Number(kHitPointsRange.high) +
         SJIS("  攻撃力 ") + Number(kAttackRange.low) + "-" + Number(kAttackRange.high) +
         SJIS("  防御力 ") + Number(kDefenceRange.low) + "-" + Number(kDefenceRange.high) +
         SJIS("  その他の値1と2 ") + Number(kExtraRange.low) + "-" + Number(kExtraRange.high));
    Line(SJIS("(R) 振り直す  (Return) これに決める"));
    for (;;) {
      const std::string key = WaitKey();
      if (key == "\r") return;
      if (key == "r" || key == "R") break;
    }
  }
}

// FillBox takes both corners as part of the box, hence side - 1: with left 400 and side 12, cell 3
// covers dots 436 to 447 and cell 4 starts at 448.
void DrawCell(int left, int top, int side, int x, int y, int colour) {
  const float x1 = static_cast<float>(left + x * side), y1 = static_cast<float>(top + y * side);
  FillBox(x1, y1, x1 + static_cast<float>(side - 1), y1 + static_cast<float>(side - 1), colour);
}

void DrawPortrait(const PortraitRows& rows, int left, int top, int side) {
  for (int y = 0; y < kPortraitRows; ++y) {
    for (int x = 0; x < kPortraitRows; ++x) {
      DrawCell(left, top, side, x, y, CellColour(rows[static_cast<size_t>(y)], x + 1));
    }
  }
}

// A frame of one pixel inside the cursor's cell, white (red on a white cell).
void DrawCursor(int x, int y, int colour) {
  const float x1 = static_cast<float>(kLargeLeft + x * kLargeCell);
  const float y1 = static_cast<float>(kLargeTop + y * kLargeCell);
  const float x2 = x1 + kLargeCell - 1, y2 = y1 + kLargeCell - 1;
  const int frame = colour == 7 ? 2 : 7;
  FillBox(x1, y1, x2, y1, frame);
  FillBox(x1, y2, x2, y2, frame);
  FillBox(x1, y1, x1, y2, frame);
  FillBox(x2, y1, x2, y2, frame);
}

// Redraws the whole editor for each key, from the rows, cursor and pen alone. Heading comes first
// because it clears the screen, and the cursor's frame after the large picture, which would paint
// over it.
void DrawEditor(const std::string& fileName, const PortraitRows& rows, int x, int y, int pen) {
  Heading(fileName, SJIS("顔"));
  Line(SJIS("矢印      カーソルを動かす"));
  Line(SJIS("0～9      カーソルのマスをその色に"));
  Line(SJIS("F         全部のマスを最後の色で塗る"));
  Line(SJIS("C         全部のマスを消す（0 に）"));
  Line(SJIS("Return    できあがり"));
  Line("");
  const int colour = CellColour(rows[static_cast<size_t>(y)], x + 1);
  Line(SJIS("カーソル (") + std::to_string(x + 1) + ", " + std::to_string(y + 1) + SJIS(")  色 ") +
       std::to_string(colour) + SJIS("  最後の色 ") + std::to_string(pen));
  DrawPortrait(rows, kLargeLeft, kLargeTop, kLargeCell);
  DrawPortrait(rows, kRealLeft, kRealTop, static_cast<int>(kPortraitCellSide));
  DrawCursor(x, y, colour);
  for (int c = 0; c < kPictureColours; ++c) {
    const float left = static_cast<float>(kLargeLeft + c * kChartStep);
    FillBox(left, kChartTop, left + kChartBox - 1, kChartTop + kChartBox - 1, c);
  }
  // The digits under the chart's boxes.
  while (console.text.row < kChartDigitRow) Line("");
  // 400 / 8 = 50 blanks put the first digit under the first box. A step of 24 dots is three
  // columns, so two blanks follow each digit but the last.
  std::string digits(static_cast<size_t>(kLargeLeft / 8), ' ');
  for (int c = 0; c < kPictureColours; ++c) {
    digits += std::to_string(c);
    if (c + 1 < kPictureColours) digits.append(static_cast<size_t>(kChartStep / 8 - 1), ' ');
  }
  PrintText(digits, false);
}

// Changes the caller's rows in place, so the edits stand as soon as they are made and Return only
// leaves. Each row must hold 16 characters, since a digit key writes at row[x].
void EditPortrait(const std::string& fileName, PortraitRows& rows) {
  int x = 0, y = 0, pen = 7;
  for (;;) {
    DrawEditor(fileName, rows, x, y, pen);
    const unsigned char key = static_cast<unsigned char>(WaitKey()[0]);
    std::string& row = rows[static_cast<size_t>(y)];
    if (key == kKeyRight) x = (x + 1) % kPortraitRows;
    else if (key == kKeyLeft) x = (x + kPortraitRows - 1) % kPortraitRows;
    else if (key == kKeyUp) y = (y + kPortraitRows - 1) % kPortraitRows;
    else if (key == kKeyDown) y = (y + 1) % kPortraitRows;
    else if (key >= '0' && key <= '9') {
      // The digit becomes the pen as well, which a later F fills with; before any digit that is
      // the 7 set above.
      pen = key - '0';
      row[static_cast<size_t>(x)] = static_cast<char>(key);
    } else if (key == 'f' || key == 'F') {
      for (std::string& each : rows) each.assign(kPortraitRows, static_cast<char>('0' + pen));
    } else if (key == 'c' || key == 'C') {
      for (std::string& each : rows) each.assign(kPortraitRows, '0');
    } else if (key == '\r') {
      return;
    }
  }
}

// The summary; false when the player leaves without saving.
bool ConfirmSummary(const std::string& fileName, const Character& character, bool overwrite) {
  ClearScreen(0);
  DrawPortrait(character.portraitRows, 50, 1, static_cast<int>(kPortraitCellSide));
  for (int i = 0; i < 4; ++i) Line("");
  Line(SJIS("[キャラクター作り] ") + fileName + SJIS(" - できあがり"));
  PrintValues(character);
  Line("");
  if (overwrite) {
    Line("[" + fileName + SJIS(" はもうあります。書き換えますか？ (Y) はい  (N) いいえ]"));
  } else {
    Line(SJIS("(Return) 保存する  (Esc) 保存しないでやめる"));
  }
  for (;;) {
    const std::string key = WaitKey();
    // For an existing file Return does nothing, so a key pressed once too often in the editor
    // cannot overwrite it; only Y saves. Esc leaves in both cases.
    if (overwrite ? (key == "y" || key == "Y") : key == "\r") return true;
    if (overwrite ? (key == "n" || key == "N" || key == "\x1b") : key == "\x1b") return false;
  }
}

}  // namespace

void MakeCharacter(const MakerRequest& request, const std::function<float()>& random) {
  NameTheRun(request.fileName, "");
  Character& character = game.character;
  // Starts from an empty record, so nothing of a character held before gets into the file.
  // SaveCharacter is handed only the file name, so everything has to be in game.character by then.
  character = Character{};
  // A missing portrait alone asks nothing: Complete looks at the three texts, and StartingPortrait
  // fills in below.
  const bool interactive = !request.Complete();
  if (interactive) Heading(request.fileName, SJIS("名前と技"));
  auto text = [&](const std::optional<std::string>& given, const std::string& prompt,
                  size_t limit) {
    return given ? *given : AskText(prompt, limit);
  };
  const std::string limits = SJIS("（") + std::to_string(kNameLimit) + SJIS("バイトまで）：");
  character.name = text(request.name, SJIS("名前") + limits, kNameLimit);
  const std::string techniqueLimits =
      SJIS("（") + std::to_string(kTechniqueLimit) + SJIS("バイトまで）：");
  character.firstTechnique =
      text(request.firstTechnique, SJIS("一つ目の技") + techniqueLimits, kTechniqueLimit);
  character.secondTechnique =
      text(request.secondTechnique, SJIS("二つ目の技") + techniqueLimits, kTechniqueLimit);
  character.portraitRows = request.portrait.value_or(StartingPortrait());
  if (interactive) {
    ChooseValues(request.fileName, character, random);
    EditPortrait(request.fileName, character.portraitRows);
    // With force, a file that exists gets the plain Return or Esc choice.
    const bool overwrite = !request.force && FileExists(HostPath(request.fileName));
    if (!ConfirmSummary(request.fileName, character, overwrite)) {
      Line(SJIS("[保存しませんでした]"));
      // The throw keeps SaveCharacter below from being reached.
      throw RunEnded{1};
    }
  } else {
    DrawStartingValues(character, random);
  }
  SaveCharacter(request.fileName);
  if (interactive) Line("[" + request.fileName + SJIS(" に保存しました]"));
}

}  // namespace velk::tools
