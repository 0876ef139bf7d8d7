#include "tools/show.h"

#include <cstdlib>
#include <cstring>

#include "data/cell_picture.h"
#include "console/screen_image.h"
#include "tools/field_reads.h"
#include "tools/tool_text.h"

namespace velk::tools {
namespace {

constexpr int kFileLines = 28;

class SheetWalk : public FieldReads {
 public:
  explicit SheetWalk(std::string bytes) : FieldReads(std::move(bytes)) {}

  SheetReading Run() {
    SheetReading result;
    CharacterSheet& sheet = result.sheet;
    result.loads =
        Line(1, "the header line", nullptr) && Line(2, "the name", &sheet.name) &&
        Value(3, "the hit points", sheet.hitPoints) && Value(4, "extra value 1", sheet.extra1) &&
        Value(5, "extra value 2", sheet.extra2) &&
        Line(6, "the first technique", &sheet.firstTechnique) &&
        Line(7, "the second technique", &sheet.secondTechnique) &&
        Value(8, "the attack", sheet.attack) && Value(9, "the defence", sheet.defence) &&
        Value(10, "extra value 3", sheet.extra3) && Value(11, "the experience", sheet.experience) &&
        Value(12, "the level", sheet.level) && Rows(sheet);
    result.problems = TakeFound();
    return result;
  }

 private:
  static std::string Role(int line, const std::string& what) {
    return what + " (line " + std::to_string(line) + " of " + std::to_string(kFileLines) + ")";
  }

  bool Missing(int line, const std::string& what) {
    Report(reader_.LastLine(), Severity::kError,
           "the file ends before " + Role(line, what) +
               ": the runner stops loading it with ファイルの終わりに達しました(ERR=62)");
    return false;
  }

  bool Line(int line, const std::string& what, std::string* into) {
    std::optional<std::string> text = Text(Role(line, what));
    if (!text) return Missing(line, what);
    if (into != nullptr) *into = *text;
    return true;
  }

  bool Value(int line, const std::string& what, float& into) {
    std::optional<NumberField> field = Number(Role(line, what));
    if (!field) return Missing(line, what);
    into = field->value;
    return !field->tooLarge;
  }

  bool Rows(CharacterSheet& sheet) {
    for (int row = 0; row < 16; ++row) {
      if (!Line(13 + row, "portrait row " + std::to_string(row + 1), &sheet.portraitRows[row]))
        return false;
    }
    return true;
  }
};

// The ANSI colour (SGR 30 + n) of each graphics colour 0 to 7.
constexpr int kAnsiColours[8] = {0, 4, 1, 5, 2, 6, 3, 7};

std::string CellColours(int top, int bottom, PortraitColours colours) {
  if (colours == PortraitColours::kTrueColour) {
    // The colours as the window shows them.
    const auto t = GraphicsColourRgb(top);
    const auto b = GraphicsColourRgb(bottom);
    return "\x1b[38;2;" + std::to_string(t[0]) + ";" + std::to_string(t[1]) + ";" +
           std::to_string(t[2]) + ";48;2;" + std::to_string(b[0]) + ";" + std::to_string(b[1]) +
           ";" + std::to_string(b[2]) + "m";
  }
  return "\x1b[" + std::to_string(30 + kAnsiColours[top % 8]) + ";" +
         std::to_string(40 + kAnsiColours[bottom % 8]) + "m";
}

void WritePortrait(const CharacterSheet& sheet, std::ostream& out, PortraitColours colours) {
  const std::string indent = "  ";
  if (colours == PortraitColours::kDigits) {
    for (const std::string& row : sheet.portraitRows) {
      out << indent;
      for (int c = 1; c <= 16; ++c) out << CellColour(row, c);
      out << "\n";
    }
    return;
  }
  // One half block for two cells, one above the other: the upper in the foreground.
  for (int pair = 0; pair < 8; ++pair) {
    out << indent;
    for (int c = 1; c <= 16; ++c) {
      out << CellColours(CellColour(sheet.portraitRows[2 * pair], c),
                         CellColour(sheet.portraitRows[2 * pair + 1], c), colours)
          << "\u2580";
    }
    out << "\x1b[0m\n";
  }
}

void WriteSheet(const CharacterSheet& sheet, std::ostream& out, PortraitColours colours) {
  auto field = [&](const char* label, const std::string& value) {
    out << "  " << label << std::string(14 - std::strlen(label), ' ') << value << "\n";
  };
  field("name", Printable(sheet.name));
  field("hit points", NumberText(sheet.hitPoints) + "   (体力)");
  field("attack", NumberText(sheet.attack) + "   (攻撃力)");
  field("defence", NumberText(sheet.defence) + "   (防御力)");
  field("techniques",
        "(Z) " + Printable(sheet.firstTechnique) + "   (X) " + Printable(sheet.secondTechnique));
  field("experience", NumberText(sheet.experience));
  field("level", NumberText(sheet.level));
  field("extra values", NumberText(sheet.extra1) + ", " + NumberText(sheet.extra2) + ", " +
                            NumberText(sheet.extra3));
  out << "  portrait\n";
  WritePortrait(sheet, out, colours);
}

}  // namespace

SheetReading ReadCharacterSheet(std::string bytes) { return SheetWalk(std::move(bytes)).Run(); }

PortraitColours PortraitColoursFromEnvironment() {
  const char* noColour = std::getenv("NO_COLOR");
  if (noColour != nullptr && *noColour != '\0') return PortraitColours::kDigits;
  const char* colourTerm = std::getenv("COLORTERM");
  if (colourTerm != nullptr &&
      (std::strcmp(colourTerm, "truecolor") == 0 || std::strcmp(colourTerm, "24bit") == 0)) {
    return PortraitColours::kTrueColour;
  }
  return PortraitColours::kEightColours;
}

int ShowCharacterFile(const std::string& file, std::ostream& out, PortraitColours colours) {
  std::string bytes, reason;
  if (!ReadHostFile(file, bytes, reason)) {
    out << file << ": error: the file cannot be read: " << reason << "\n";
    out.flush();
    return 1;
  }
  SheetReading reading = ReadCharacterSheet(std::move(bytes));
  if (reading.loads) {
    out << file << "\n";
    WriteSheet(reading.sheet, out, colours);
  }
  for (const Diagnostic& problem : reading.problems) {
    out << file << ":" << problem.line << ": "
        << (problem.severity == Severity::kError ? "error" : "warning") << ": " << problem.message
        << "\n";
  }
  out.flush();
  return reading.loads ? 0 : 1;
}

}  // namespace velk::tools
