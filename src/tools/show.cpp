#include "tools/show.h"

#include <cstdlib>
#include <cstring>

#include "console/machine/colours.h"
#include "console/services/messages.h"
#include "console/services/run_end.h"
#include "data/cell_picture.h"
#include "data/character_layout.h"
#include "tools/field_reads.h"
#include "tools/file_facts.h"
#include "tools/report_order.h"
#include "tools/tool_file.h"
#include "tools/tool_text.h"

namespace velk::tools {
namespace {

class SheetWalk : public FieldReads {
 public:
  SheetWalk(TextReader& reader, ReportOrder& order) : FieldReads(reader, order, "--show") {}

  // The character as the runner loads it; the problems go to the order.
  bool Run(Character& character) {
    if (const std::optional<uint64_t> utf8 = ScanFile(reader_.source()).utf8Start) {
      Report(reader_.LineOf(*utf8), Severity::kWarning,
             _("the file looks like UTF-8 text, but the runner reads Shift_JIS (CP932): the "
               "character's name and techniques would show garbled; save it as Shift_JIS (velk "
               "--convert IN OUT converts it and names what Shift_JIS cannot hold)"));
    }
    return Values(character) && Rows(character);
  }

 private:
  // "the hit points (line 3 of 28)"; `what` is in the player's language.
  static std::string Role(int line, const std::string& what) {
    return FormatText(_("%1$s (line %2$d of %3$d)"), what.c_str(), line, kCharacterFileLines);
  }

  bool Missing(int line, const std::string& what) {
    Report(reader_.LastLine(), Severity::kError,
           FormatText(_("the file ends before %1$s: the runner stops loading it with %2$s"),
                      Role(line, what).c_str(), FatalErrorText(62).c_str()));
    return false;
  }

  // A text the sheet shows is told of when only its first part is kept; the portrait
  // takes only the first bytes of a row, and the header line is never examined.
  bool Line(int line, const std::string& what, std::string* into, bool shown = false) {
    const std::string* text = Text(Role(line, what));
    if (!text) return Missing(line, what);
    if (shown && reader_.LastLineCut()) {
      Report(LastReadLine(), Severity::kNote,
             FormatText(_("%1$s is %2$llu bytes long, and %3$s looks at only its first %4$zu "
                          "bytes, which the sheet shows"),
                        Role(line, what).c_str(),
                        static_cast<unsigned long long>(reader_.LastLineLength()), tool().c_str(),
                        reader_.kept()));
    }
    if (into != nullptr) *into = *text;
    return true;
  }

  bool Value(int line, const std::string& what, float& into) {
    const NumberField* field = Number(Role(line, what));
    if (!field) return Missing(line, what);
    into = field->value;
    return !field->tooLarge;
  }

  // Lines 1 to 12; a number too large stops the load as it stops the runner's.
  bool Values(Character& character) {
    int number = 1;
    for (const CharacterLine& line : kCharacterLines) {
      bool read = false;
      switch (line.kind) {
        case CharacterLineKind::kHeader:
          read = Line(number, Translated(line.role), nullptr);
          break;
        case CharacterLineKind::kText:
          read = Line(number, Translated(line.role), &(character.*line.text), true);
          break;
        case CharacterLineKind::kNumber:
          read = Value(number, Translated(line.role), character.*line.number);
          break;
      }
      if (!read) return false;
      ++number;
    }
    return true;
  }

  bool Rows(Character& character) {
    for (int row = 0; row < kPortraitRows; ++row) {
      if (!Line(PortraitRowLine(row), FormatText(_("portrait row %d"), row + 1),
                &character.portraitRows[row]))
        return false;
    }
    return true;
  }
};

std::string CellColours(int top, int bottom, PortraitColours colours) {
  if (colours == PortraitColours::kTrueColour) {
    // The colours as the window shows them.
    const auto t = GraphicsColourRgb(top);
    const auto b = GraphicsColourRgb(bottom);
    return "\x1b[38;2;" + std::to_string(t[0]) + ";" + std::to_string(t[1]) + ";" +
           std::to_string(t[2]) + ";48;2;" + std::to_string(b[0]) + ";" + std::to_string(b[1]) +
           ";" + std::to_string(b[2]) + "m";
  }
  // The eight colours: 8 and 9 show as 0 and 1.
  return "\x1b[" + std::to_string(30 + AnsiColourOfGraphicsColour(top)) + ";" +
         std::to_string(40 + AnsiColourOfGraphicsColour(bottom)) + "m";
}

void WritePortrait(const Character& character, std::ostream& out, PortraitColours colours) {
  const std::string indent = "  ";
  if (colours == PortraitColours::kDigits) {
    for (const std::string& row : character.portraitRows) {
      out << indent;
      for (int c = 1; c <= 16; ++c) out << CellColour(row, c);
      out << "\n";
    }
    return;
  }
  // One half block for two cells, one above the other: the upper in the foreground.
  for (int pair = 0; 2 * pair < kPortraitRows; ++pair) {
    out << indent;
    for (int c = 1; c <= 16; ++c) {
      out << CellColours(CellColour(character.portraitRows[2 * pair], c),
                         CellColour(character.portraitRows[2 * pair + 1], c), colours)
          << "\u2580";
    }
    out << "\x1b[0m\n";
  }
}

void WriteSheet(const Character& character, std::ostream& out, PortraitColours colours,
                const ReportCharset& charset) {
  // The labels are padded to one column; the values are the character's own.
  auto field = [&](const char* label, const std::string& value) {
    const std::string said = Translated(label);
    const size_t columns = MessageColumns(said);
    out << charset("  " + said + std::string(columns < 14 ? 14 - columns : 1, ' ') + value + "\n");
  };
  field(N_("name"), Printable(character.name));
  // The game's own names of the values follow them, where the labels are not already those.
  field(N_("hit points"), FormatText(_("%s   (体力)"), NumberText(character.hitPoints).c_str()));
  field(N_("attack"), FormatText(_("%s   (攻撃力)"), NumberText(character.attack).c_str()));
  field(N_("defence"), FormatText(_("%s   (防御力)"), NumberText(character.defence).c_str()));
  field(N_("techniques"), "(Z) " + Printable(character.firstTechnique) + "   (X) " +
                              Printable(character.secondTechnique));
  field(N_("experience"), NumberText(character.experience));
  field(N_("level"), NumberText(character.level));
  field(N_("extra values"), NumberText(character.extra1) + ", " + NumberText(character.extra2) +
                                ", " + NumberText(character.extra3));
  out << charset(std::string("  ") + _("portrait") + "\n");
  WritePortrait(character, out, colours);
}

}  // namespace

namespace {

SheetReading ReadSheet(TextReader& reader) {
  SheetReading result;
  ReportOrder order([&](const Diagnostic& problem) { result.problems.push_back(problem); });
  result.loads = SheetWalk(reader, order).Run(result.character);
  order.HandOnAll();
  return result;
}

// Reads the named file's sheet; false when the file cannot be read, with the reason.
bool ReadSheetFile(const std::string& file, SheetReading& reading, std::string& reason) {
  return ReadToolFile(file, reason, [&](TextReader& reader) { reading = ReadSheet(reader); });
}

}  // namespace

SheetReading ReadCharacterSheet(std::string bytes) {
  TextReader reader(std::move(bytes));
  return ReadSheet(reader);
}

PortraitColours PortraitColoursFor(bool toTerminal) {
  const char* noColour = std::getenv("NO_COLOR");
  if (!toTerminal || (noColour != nullptr && *noColour != '\0')) return PortraitColours::kDigits;
  const char* colourTerm = std::getenv("COLORTERM");
  if (colourTerm != nullptr &&
      (std::strcmp(colourTerm, "truecolor") == 0 || std::strcmp(colourTerm, "24bit") == 0)) {
    return PortraitColours::kTrueColour;
  }
  return PortraitColours::kEightColours;
}

int ShowCharacterFile(const std::string& file, std::ostream& out, PortraitColours colours) {
  const std::string shown = EscapeControls(file);  // a name may hold anything but a NUL
  const ReportCharset charset;
  SheetReading reading;
  std::string reason;
  if (!ReadSheetFile(file, reading, reason)) {
    out << charset(shown + ": " + _("error") + ": " +
                   FormatText(_("the file cannot be read: %s"), reason.c_str()) + "\n");
    out.flush();
    return 1;
  }
  if (reading.loads) {
    out << charset(shown + "\n");
    WriteSheet(reading.character, out, colours, charset);
  }
  for (const Diagnostic& problem : reading.problems) {
    out << charset(shown + ":" + std::to_string(problem.line) + ": " +
                   Translated(SeverityName(problem.severity)) + ": " + problem.message + "\n");
  }
  out.flush();
  return reading.loads ? 0 : 1;
}

}  // namespace velk::tools
