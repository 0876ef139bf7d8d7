#include "tools/check.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <optional>
#include <string_view>

#include "console/services/encoding.h"
#include "console/machine/number_form.h"
#include "console/services/run_end.h"
#include "console/machine/shell.h"
#include "data/cell_picture.h"
#include "data/scenario_commands.h"
#include "tools/field_reads.h"
#include "tools/file_facts.h"
#include "tools/report_order.h"
#include "tools/tool_file.h"
#include "tools/tool_text.h"

namespace velk::tools {
namespace {

constexpr int kScreenRight = 639;
constexpr int kScreenBottom = 399;

// What a line would be but for its case, the blanks around it, full-width letters or a
// byte order mark: the keyword and the reasons it is none.
struct NearMiss {
  std::string keyword;  // UTF-8
  std::vector<std::string> reasons;
};

// Whether the text, or a line it is the first part of, could be a near miss: besides a
// byte order mark and blanks it holds at most a keyword's bytes (12, for six full-width
// letters). Most comment lines are told apart by their first bytes.
bool CouldBeNearMiss(std::string_view text) {
  if (text.starts_with("\xEF\xBB\xBF")) text.remove_prefix(3);
  size_t others = 0;
  for (size_t i = 0; i < text.size() && others <= 2 * kLongestCommand; ++i) {
    if (text[i] == '\x81' && i + 1 < text.size() && text[i + 1] == '\x40') {
      ++i;  // a full-width blank
    } else if (text[i] != ' ' && text[i] != '\t') {
      ++others;
    }
  }
  return others <= 2 * kLongestCommand;
}

std::optional<NearMiss> FindNearMiss(const std::string& line) {
  if (!CouldBeNearMiss(line)) return std::nullopt;
  std::string text = line;
  std::vector<std::string> reasons;
  if (text.rfind("\xEF\xBB\xBF", 0) == 0) {
    text.erase(0, 3);
    reasons.push_back("starts with a UTF-8 byte order mark");
  }
  // Blanks: 0x20, tabs and the full-width blank, before and after.
  auto blankAt = [&](size_t i) -> size_t {
    if (text[i] == ' ' || text[i] == '\t') return 1;
    if (i + 1 < text.size() && text.compare(i, 2, "\x81\x40") == 0) return 2;
    return 0;
  };
  size_t start = 0;
  while (start < text.size() && blankAt(start) != 0) start += blankAt(start);
  // Trailing blanks, going by characters so that a trail byte is never taken for one.
  size_t stop = start;
  for (size_t i = start; i < text.size();) {
    size_t width = IsLeadByte(static_cast<unsigned char>(text[i])) && i + 1 < text.size() ? 2 : 1;
    if (blankAt(i) == 0) stop = i + width;
    i += width;
  }
  if (start != 0 || stop != text.size()) {
    text = text.substr(start, stop - start);
    reasons.push_back("has blanks around it");
  }
  const CommandRow& hidden = RowOf(Command::kHidden);
  if (text == hidden.keyword) return NearMiss{std::string(hidden.name), reasons};

  std::string folded;
  bool fullWidth = false, lowerCase = false;
  for (size_t i = 0; i < text.size(); ++i) {
    unsigned char byte = static_cast<unsigned char>(text[i]);
    if (IsLeadByte(byte) && i + 1 < text.size()) {
      unsigned char trail = static_cast<unsigned char>(text[i + 1]);
      if (byte == 0x82 && trail >= 0x60 && trail <= 0x79) {  // Ａ to Ｚ
        folded.push_back(static_cast<char>('A' + (trail - 0x60)));
        fullWidth = true;
      } else if (byte == 0x82 && trail >= 0x81 && trail <= 0x9A) {  // ａ to ｚ
        folded.push_back(static_cast<char>('A' + (trail - 0x81)));
        fullWidth = lowerCase = true;
      } else {
        return std::nullopt;
      }
      ++i;
    } else if (byte >= 'a' && byte <= 'z') {
      folded.push_back(static_cast<char>(byte - 'a' + 'A'));
      lowerCase = true;
    } else {
      folded.push_back(static_cast<char>(byte));
    }
  }
  for (std::string_view keyword : kAsciiKeywords) {
    if (folded != keyword) continue;
    if (fullWidth) reasons.push_back("is written in full-width letters");
    if (lowerCase) reasons.push_back("is not all upper case");
    return NearMiss{std::string(keyword), reasons};
  }
  return std::nullopt;
}

std::string JoinReasons(const std::vector<std::string>& reasons) {
  std::string out;
  for (size_t i = 0; i < reasons.size(); ++i) {
    if (i > 0) out += i + 1 == reasons.size() ? " and " : ", ";
    out += reasons[i];
  }
  return out;
}

enum class Outcome { kGoOn, kEnded, kCutShort };

// The walk hands its reports on to the order as it goes, and notes the command lines in
// the outline when it is given one.
class Walk : public FieldReads {
 public:
  Walk(TextReader& reader, ReportOrder& order, ScenarioOutline* outline)
      : FieldReads(reader, order, "--check"), outline_(outline) {}

  void Run() {
    facts_ = ScanFile(reader_.source());
    if (facts_.utf8Start) {
      Report(reader_.LineOf(*facts_.utf8Start), Severity::kWarning,
             "the file looks like UTF-8 text, but the runner reads Shift_JIS (CP932): its "
             "Japanese texts would show garbled and " +
                 std::string(RowOf(Command::kHidden).name) +
                 " would not be recognised; save it as Shift_JIS"
             " (velk --convert IN OUT converts it and names what Shift_JIS cannot hold)");
    }
    Outcome outcome = Outcome::kGoOn;
    while (outcome == Outcome::kGoOn) {
      std::optional<std::string> line = Text("the next command line");
      if (!line) {
        Report(reader_.LastLine(), Severity::kError,
               "the scenario ends without END: the run stops with " + FatalErrorText(62));
        break;
      }
      // Whatever this command reports is for its line or a later one.
      const int64_t at = LastReadLine();
      order_.HandOnBefore(at);
      outcome = CommandLine(*line, at);
    }
    if (outcome == Outcome::kEnded) {
      if (outline_ != nullptr) {
        outline_->end = ScenarioOutline::End::kEnd;
        outline_->endLine = lastCommandLine_;
      }
      CheckAfterEnd();
    } else {
      if (outline_ != nullptr) {
        outline_->end = ScenarioOutline::End::kEndOfFile;
        outline_->endLine = reader_.LastLine();
      }
      CheckAfterEndOfFileMark();
    }
    order_.HandOnAll();
  }

 private:
  Outcome CutShort(int64_t at, std::string_view command, const std::string& missing) {
    Report(at, Severity::kError,
           "the file ends inside the operand lines of " + std::string(command) + ": " + missing +
               " is missing, and the run stops with " + FatalErrorText(62));
    return Outcome::kCutShort;
  }

  // A line that is a keyword is a command: the walk notes it in the outline and goes on
  // with its operands, as the table gives them. Any other line is a comment, perhaps one
  // meant as a command.
  Outcome CommandLine(const std::string& line, int64_t at) {
    const std::optional<Command> command = reader_.LastLineCut() ? std::nullopt : FindCommand(line);
    if (!command) {
      PassOver(line, at);
      return Outcome::kGoOn;
    }
    lastCommandLine_ = at;
    if (outline_ != nullptr) outline_->commands.push_back(CommandAt{at, line});
    OperandReads read{RowOf(*command), at};
    for (const Operand& operand : read.row.operands) {
      if (!ReadOperand(read, operand)) return Outcome::kCutShort;
    }
    return Said(*command, at);
  }

  // What the walk says of a command itself, once its operands are read.
  Outcome Said(Command command, int64_t at) {
    switch (command) {
      case Command::kHidden:
        Report(at, Severity::kNote,
               std::string(RowOf(command).name) +
                   " sets the experience multiplier to 100: every battle won after this line "
                   "gives ten times the experience");
        return Outcome::kGoOn;
      case Command::kEnd:
        return Outcome::kEnded;
      case Command::kPcopy:
      case Command::kRecopy:
      case Command::kPass:
      case Command::kCg:
      case Command::kLvl:
      case Command::kPrint:
      case Command::kWait:
      case Command::kCls:
      case Command::kVs:
      case Command::kDos:
      case Command::kColor:
      case Command::kBeep:
        return Outcome::kGoOn;
    }
    std::abort();  // not reached: every command has its case
  }

  // The operands of one command as the walk reads them.
  struct OperandReads {
    const CommandRow& row;
    int64_t at;                  // the command's line
    int lines = 0;               // the operand lines read so far
    NumberField size{}, side{};  // of a picture, for its rows
  };

  // Reads one operand by its form and says what is to be said of it by its kind: false
  // when the file ends before it, with the report.
  bool ReadOperand(OperandReads& read, const Operand& operand) {
    const std::string role(operand.role);
    switch (FormOf(operand.kind)) {
      case OperandForm::kNumberField: {
        std::optional<NumberField> field = Number(role);
        if (!field) return Missing(read, std::string(operand.missing));
        ++read.lines;
        NumberRead(read, operand.kind, *field);
        return true;
      }
      case OperandForm::kLine: {
        std::optional<std::string> line = Text(role);
        if (!line) return Missing(read, std::string(operand.missing));
        ++read.lines;
        LineRead(read, operand.kind, *line);
        return true;
      }
      case OperandForm::kRows: {
        // A picture's rows are as many as its size says, a portrait's always as many.
        const bool picture = operand.kind == OperandKind::kPictureRows;
        const long long rows =
            picture ? Picture(read.row.name, read.size, read.side) : kPortraitRows;
        const std::string of =
            picture ? NumberText(std::floor(read.size.value)) : std::string(operand.missing);
        for (long long r = 1; r <= rows; ++r) {
          const std::string row = "picture row " + std::to_string(r) + " of ";
          if (!Text(row + role)) return Missing(read, row + of);
          ++read.lines;
        }
        return true;
      }
    }
    std::abort();  // not reached: every form has its case
  }

  bool Missing(const OperandReads& read, const std::string& what) {
    std::string missing = what;
    switch (read.row.cut) {
      case CutNaming::kByRole:
        break;
      case CutNaming::kDefinitionLine:
        missing = "definition line " + std::to_string(read.lines + 1) + " of " +
                  std::to_string(FixedLines(read.row.command)) + ", " + what + ",";
        break;
    }
    CutShort(read.at, read.row.name, missing);
    return false;
  }

  void NumberRead(OperandReads& read, OperandKind kind, const NumberField& field) {
    switch (kind) {
      case OperandKind::kPictureSize:
        read.size = field;
        return;
      case OperandKind::kCellSide:
        read.side = field;
        return;
      case OperandKind::kRequiredLevel:
        if (!field.tooLarge) {
          Report(read.at, Severity::kNote,
                 "level gate: the quest goes on only for a character of level " +
                     NumberText(field.value) + " or more; below it the run ends here");
        }
        return;
      case OperandKind::kClearMode:
        ClearMode(read.row.name, field);
        return;
      case OperandKind::kModifierAmount: {
        const int64_t next = RestLine() + 1;
        DescribeShift(", line " + std::to_string(next) +
                      " as the defeat text and so on: every later line of the definition comes "
                      "one line later, and line " +
                      std::to_string(next + 17) +
                      ", meant as the last picture row, is read as the next command line");
        return;
      }
      case OperandKind::kTextColour:
        Colour(read.row.name, field);
        return;
      case OperandKind::kPassword:
      case OperandKind::kPictureRows:
      case OperandKind::kShownText:
      case OperandKind::kOpponentName:
      case OperandKind::kModifier:
      case OperandKind::kPortrait:
      case OperandKind::kShellLine:
        return;  // no number field
    }
  }

  void LineRead(const OperandReads& read, OperandKind kind, const std::string& line) {
    switch (kind) {
      case OperandKind::kPassword:
        Password(read.at, line);
        return;
      case OperandKind::kModifier:
        Modifier(line);
        return;
      case OperandKind::kShellLine:
        Shell(read.row.name, line);
        return;
      case OperandKind::kShownText:
      case OperandKind::kOpponentName:
        return;  // any text will do
      case OperandKind::kPictureSize:
      case OperandKind::kCellSide:
      case OperandKind::kPictureRows:
      case OperandKind::kRequiredLevel:
      case OperandKind::kClearMode:
      case OperandKind::kModifierAmount:
      case OperandKind::kPortrait:
      case OperandKind::kTextColour:
        return;  // no line taken whole
    }
  }

  void PassOver(const std::string& line, int64_t at) {
    if (reader_.LastLineCut()) {
      // Too long for a keyword: a comment; whether it is a misspelt one needs all of it.
      if (CouldBeNearMiss(line)) {
        Report(at, Severity::kNote,
               "this line " + OverLong(reader_.LastLineLength()) +
                   " bytes, blanks but for a few: the runner passes it over as a comment, but "
                   "whether it would be a command but for the blanks around it is not checked");
      }
      return;
    }
    if (std::optional<NearMiss> miss = FindNearMiss(line)) {
      Report(at, Severity::kWarning,
             Quote(line) + " would be the command " + miss->keyword + " but " +
                 JoinReasons(miss->reasons) +
                 ": a command line must be exactly the keyword, so this line is passed over as a "
                 "comment");
    }
  }

  // The password line, just read, of the gate at the line `at`.
  void Password(int64_t at, const std::string& text) {
    const int64_t line = LastReadLine();
    Report(at, Severity::kNote,
           text.empty() ? "password gate: the quest goes on only for an empty answer (Return "
                          "alone); any other ends the run"
                        : "password gate: the quest goes on only for the right password; a "
                          "wrong answer ends the run");
    if (reader_.LastLineCut()) {
      Report(line, Severity::kNote,
             "the password " + OverLong(reader_.LastLineLength()) +
                 " bytes: whether an answer can match it is not checked");
      return;
    }
    const bool control = std::any_of(text.begin(), text.end(),
                                     [](char c) { return static_cast<unsigned char>(c) < 0x20; });
    std::vector<std::string> quotedOnly;
    if (!text.empty() && text.front() == ' ') quotedOnly.push_back("starts with a blank");
    if (!text.empty() && text.back() == ' ') quotedOnly.push_back("ends with a blank");
    if (text.find(',') != std::string::npos) quotedOnly.push_back("holds a comma");
    const bool startsWithQuote = !text.empty() && text.front() == '"';
    const bool holdsQuote = text.find('"') != std::string::npos;
    if (control) {
      Report(
          line, Severity::kWarning,
          "the password holds a control character, which cannot be typed: no answer can match it, "
          "so every run ends at this gate");
    } else if (startsWithQuote || (!quotedOnly.empty() && holdsQuote)) {
      std::vector<std::string> reasons = quotedOnly;
      reasons.push_back(startsWithQuote ? "starts with a double quote" : "holds a double quote");
      Report(line, Severity::kWarning,
             "the password " + JoinReasons(reasons) +
                 ": no answer can match it, so every run ends at this gate");
    } else if (!quotedOnly.empty()) {
      Report(line, Severity::kWarning,
             "the password " + JoinReasons(quotedOnly) +
                 ": only an answer typed between double quotes can match it");
    }
  }

  // The rows a picture of this size reads, once what its size and side say is said.
  long long Picture(std::string_view name, const NumberField& size, const NumberField& side) {
    const long long rows = CellsPerSide(size.value);
    if (rows == 0 && !size.tooLarge) {
      Report(size.line, Severity::kWarning,
             "the picture size " + NumberText(size.value) + " is below 1: " + std::string(name) +
                 " reads no picture rows and draws nothing");
    } else if (!side.tooLarge && !size.tooLarge) {
      CheckPictureFits(side.line, rows, side.value);
    }
    return rows;
  }

  // The cells lie between the corners (s, s) and ((rows + 1) s, (rows + 1) s).
  void CheckPictureFits(int64_t line, long long rows, float s) {
    const float far = static_cast<float>(rows) * s + s;
    const double low = std::nearbyint(std::fmin(s, far));
    const double high = std::nearbyint(std::fmax(s, far));
    const std::string count = NumberText(static_cast<float>(rows));
    const std::string picture =
        "the picture of " + count + " × " + count + " cells of side " + NumberText(s);
    if (!std::isfinite(far) || low < 0) {
      Report(line, Severity::kWarning,
             picture +
                 " lies partly or wholly off the screen: a negative or very large cell side "
                 "draws beyond its edges, and that part is not drawn");
    } else if (high > kScreenBottom) {
      const std::string corner = NumberText(static_cast<float>(high));
      Report(line, Severity::kWarning,
             picture + " reaches to (" + corner + ", " + corner + "), past the " +
                 (high > kScreenRight ? "right and bottom edges" : "bottom edge") +
                 " of the 640 × 400 screen: that part is not drawn");
    }
  }

  void ClearMode(std::string_view name, const NumberField& mode) {
    const float m = mode.value;
    if (!mode.tooLarge && m != 0.0f && m != 1.0f && m != 2.0f) {
      const std::string command(name);
      Report(mode.line, Severity::kWarning,
             "the " + command + " mode " + NumberText(m) + " is not 0, 1 or 2: " + command +
                 " clears nothing");
    }
  }

  void Colour(std::string_view name, const NumberField& colour) {
    if (colour.tooLarge) return;
    const int64_t line = colour.line;
    const std::string command(name);
    const std::optional<int16_t> whole = MakeWhole(colour.value);
    if (!whole) {
      Report(line, Severity::kError,
             "the " + command + " value " + NumberText(colour.value) +
                 " is too large for a whole number: the run stops with " + FatalErrorText(6));
      return;
    }
    const int code = *whole;
    if (code < 0 || code > 31) {
      std::string value = NumberText(colour.value);
      if (static_cast<float>(code) != colour.value)
        value += " (made whole: " + std::to_string(code) + ")";
      Report(line, Severity::kError,
             "the " + command + " value " + value +
                 " is outside the text colour codes 0 to 31: the run stops with " +
                 FatalErrorText(5));
    }
  }

  // The shell line, just read.
  void Shell(std::string_view name, const std::string& command) {
    const int64_t line = LastReadLine();
    if (reader_.LastLineLength() > kLongestShellLine) {
      Report(line, Severity::kError,
             "the shell command is " + std::to_string(reader_.LastLineLength()) +
                 " bytes long; the runner takes at most " + std::to_string(kLongestShellLine) +
                 " and stops with " + FatalErrorText(5));
    } else if (command.empty()) {
      Report(line, Severity::kNote,
             std::string(name) +
                 " starts the command shell for the player; the quest goes on when the player "
                 "types exit");
    } else {
      Report(line, Severity::kNote,
             std::string(name) + " runs the shell command " + Quote(command, 0));
    }
  }

  // The modifier line, just read.
  void Modifier(const std::string& modifier) {
    if (modifier != "+" && modifier != "-" && modifier != "=") {
      Report(LastReadLine(), Severity::kWarning,
             "the modifier line " + Quote(modifier) +
                 " is not \"+\", \"-\" or \"=\": the opponent's hit points, attack and defence "
                 "are not set and keep the values of the previous battle (0 in the first)");
    }
  }

  // The run ends at the first END the walk meets: nothing after it is ever read.
  void CheckAfterEnd() {
    if (facts_.blankFrom <= reader_.position()) return;
    const int64_t first = reader_.PositionLine();
    const int64_t last = reader_.LastLine();
    const int64_t count = last - first + 1;
    Report(
        first, Severity::kWarning,
        (count == 1 ? std::string("line ") + std::to_string(first) + " comes"
                    : "lines " + std::to_string(first) + " to " + std::to_string(last) + " come") +
            " after the END that ends the run, and are never read");
  }

  void CheckAfterEndOfFileMark() {
    if (!facts_.markEnds || !facts_.textAfterMark) return;
    Report(reader_.LineOf(facts_.readEnd), Severity::kWarning,
           "a byte 0x1A ends the file for the runner: what follows it is never read");
  }

  ScenarioOutline* outline_;
  FileFacts facts_;
  int64_t lastCommandLine_ = 0;
};

}  // namespace

const char* SeverityName(Severity severity) {
  switch (severity) {
    case Severity::kError:
      return "error";
    case Severity::kWarning:
      return "warning";
    case Severity::kNote:
      break;
  }
  return "note";
}

namespace {

std::string Counted(int64_t count, const char* singular) {
  return std::to_string(count) + " " + singular + (count == 1 ? "" : "s");
}

// Walks one file and writes its report as it goes; false when the file cannot be read,
// with the reason.
bool CheckScenarioFile(const std::string& file, std::ostream& out, int64_t& errors,
                       int64_t& warnings, std::string& reason) {
  const std::string shown = EscapeControls(file);  // a name may hold anything but a NUL
  ReportOrder order([&](const Diagnostic& found) {
    out << shown << ":" << found.line << ": " << SeverityName(found.severity) << ": "
        << found.message << "\n";
    if (found.severity == Severity::kError) ++errors;
    if (found.severity == Severity::kWarning) ++warnings;
  });
  return ReadToolFile(file, reason,
                      [&](TextReader& reader) { Walk(reader, order, nullptr).Run(); });
}

}  // namespace

std::vector<Diagnostic> CheckScenarioText(std::string bytes) {
  std::vector<Diagnostic> found;
  TextReader reader(std::move(bytes));
  ReportOrder order([&](const Diagnostic& diagnostic) { found.push_back(diagnostic); });
  Walk(reader, order, nullptr).Run();
  return found;
}

ScenarioOutline OutlineScenario(std::string bytes) {
  ScenarioOutline outline;
  TextReader reader(std::move(bytes));
  ReportOrder order([](const Diagnostic&) {});
  Walk(reader, order, &outline).Run();
  return outline;
}

int CheckScenarioFiles(const std::vector<std::string>& files, std::ostream& out) {
  int64_t errors = 0, warnings = 0;
  bool unreadable = false;
  for (const std::string& file : files) {
    std::string reason;
    if (!CheckScenarioFile(file, out, errors, warnings, reason)) {
      out << EscapeControls(file) << ": error: the file cannot be read: " << reason << "\n";
      ++errors;
      unreadable = true;
    }
  }
  out << Counted(errors, "error") << ", " << Counted(warnings, "warning") << "\n";
  out.flush();
  if (unreadable) return 2;
  return errors > 0 ? 1 : 0;
}

}  // namespace velk::tools
