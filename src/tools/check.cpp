#include "tools/check.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string_view>
#include <vector>

#include "console/services/encoding.h"
#include "console/machine/number_form.h"
#include "console/services/run_end.h"
#include "console/machine/shell.h"
#include "data/cell_picture.h"
#include "data/scenario_commands.h"
#include "tools/field_reads.h"
#include "tools/file_facts.h"
#include "tools/json_text.h"
#include "tools/line_ends.h"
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

// How many of eight ASCII bytes are neither a blank nor a tab.
size_t OthersAmongAscii(uint64_t eight) {
  constexpr uint64_t kOnes = 0x0101010101010101u, kLow = 0x7F7F7F7F7F7F7F7Fu;
  // With every byte below 0x80, adding 0x7F to a byte sets its high bit unless it is zero,
  // and carries into no other.
  const auto nonzero = [&](uint64_t t) { return (t + kLow) | t; };
  const uint64_t others = nonzero(eight ^ (' ' * kOnes)) & nonzero(eight ^ ('\t' * kOnes)) & ~kLow;
  return static_cast<size_t>(((others >> 7) * kOnes) >> 56);  // the sum of the bytes' bits
}

// Whether the text, or a line it is the first part of, could be a near miss: besides a
// byte order mark and blanks it holds at most a keyword's bytes (12, for six full-width
// letters). Most comment lines are told apart by their first bytes.
bool CouldBeNearMiss(std::string_view text) {
  constexpr size_t kMost = 2 * kLongestCommand;
  constexpr uint64_t kHighBits = 0x8080808080808080u;
  if (text.starts_with("\xEF\xBB\xBF")) text.remove_prefix(3);
  if (text.size() <= kMost) return true;  // too few bytes for too many others
  size_t others = 0;
  for (size_t i = 0; i < text.size();) {
    // Eight bytes at a time where they are ASCII, so that no full-width blank is among them.
    uint64_t eight;
    if (i + sizeof eight <= text.size() &&
        (std::memcpy(&eight, text.data() + i, sizeof eight), (eight & kHighBits) == 0)) {
      others += OthersAmongAscii(eight);
      i += sizeof eight;
    } else if (text[i] == '\x81' && i + 1 < text.size() && text[i + 1] == '\x40') {
      i += 2;  // a full-width blank
    } else {
      others += static_cast<size_t>(text[i] != ' ' && text[i] != '\t');
      ++i;
    }
    if (others > kMost) return false;
  }
  return true;
}

constexpr bool AllUpperCaseLetters() {
  for (std::string_view keyword : kAsciiKeywords) {
    for (char c : keyword) {
      if (c < 'A' || c > 'Z') return false;
    }
  }
  return true;
}
static_assert(AllUpperCaseLetters(), "a near miss starts with a letter, full-width or not");

// Whether the first byte after a byte order mark and blanks could start a keyword: an
// ASCII letter, a full-width one (lead byte 0x82) or the hidden command's first byte. Most
// comment lines are told apart here, by their first byte.
bool IsKeywordStart(char first) {
  return (first >= 'A' && first <= 'Z') || (first >= 'a' && first <= 'z') || first == '\x82' ||
         first == RowOf(Command::kHidden).keyword[0];
}

// A blank, the lead byte of a full-width blank or the first of a byte order mark.
bool MayStartBlanks(char first) {
  return first == ' ' || first == '\t' || first == '\x81' || first == '\xEF';
}

bool CouldStartKeyword(std::string_view text) {
  if (text.empty()) return false;
  // The first byte alone tells, but for a byte order mark or a blank.
  if (IsKeywordStart(text[0])) return true;
  if (!MayStartBlanks(text[0])) return false;
  if (text.starts_with("\xEF\xBB\xBF")) text.remove_prefix(3);
  size_t i = 0;
  while (i < text.size()) {
    if (text[i] == ' ' || text[i] == '\t') {
      ++i;
    } else if (text.substr(i, 2) == "\x81\x40") {
      i += 2;
    } else {
      break;
    }
  }
  return i < text.size() && IsKeywordStart(text[i]);
}

// The first bytes of a comment line longer than any keyword of which nothing is said: no
// near miss starts so.
const std::array<bool, 256> kPlainFirstBytes = [] {
  std::array<bool, 256> plain{};
  for (size_t byte = 0; byte < plain.size(); ++byte) {
    const char first = static_cast<char>(byte);
    plain[byte] = !IsKeywordStart(first) && !MayStartBlanks(first);
  }
  return plain;
}();

std::optional<NearMiss> FindNearMiss(const std::string& line) {
  if (!CouldStartKeyword(line) || !CouldBeNearMiss(line)) return std::nullopt;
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

std::string Counted(int64_t count, const char* singular) {
  return std::to_string(count) + " " + singular + (count == 1 ? "" : "s");
}

enum class Outcome { kGoOn, kEnded, kCutShort };

// The walk hands its reports on to the order as it goes, and notes the command lines in
// the outline when it is given one.
class Walk : public FieldReads {
 public:
  Walk(TextReader& reader, ReportOrder& order, ScenarioOutline* outline)
      : FieldReads(reader, order, "--check"), outline_(outline) {}

  void Run() {
    LineEndCount ends;
    facts_ = ScanFile(reader_.source(), &ends);
    if (facts_.utf8Start) {
      Report(reader_.LineOf(*facts_.utf8Start), Severity::kWarning,
             "the file looks like UTF-8 text, but the runner reads Shift_JIS (CP932): its "
             "Japanese texts would show garbled and " +
                 std::string(RowOf(Command::kHidden).name) +
                 " would not be recognised; save it as Shift_JIS"
             " (velk --convert IN OUT converts it and names what Shift_JIS cannot hold)");
    }
    const LineEnds lineEnds = ends.Finish();
    if (lineEnds.of(LineEnd::kLineFeed).count == 0) reader_.NoLoneLineFeeds();
    ReportLineEnds(lineEnds);
    Outcome outcome = Outcome::kGoOn;
    while (outcome == Outcome::kGoOn) {
      // Comment lines of which nothing is said are passed over in the reader.
      if (!afterPicture_) PassPlainLines(kLongestCommand + 1, kPlainFirstBytes.data());
      const std::string* line = Text("the next command line");
      if (!line) {
        std::string message =
            "the scenario ends without END: the run stops with " + FatalErrorText(62);
        if (eatenEnd_) {
          readingCommand_ = eatenEnd_->commandLine;
          message += "; the last " + std::string(RowOf(Command::kEnd).name) + ", at line " +
                     std::to_string(eatenEnd_->line) + ", is read as " + eatenEnd_->slot +
                     ", not as a command";
        }
        Report(reader_.LastLine(), Severity::kError, message);
        readingCommand_ = 0;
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
      // Most comment lines start with no letter, and there is nothing to say of them.
      if (afterPicture_ || reader_.LastLineCut() || CouldStartKeyword(line)) PassOver(line, at);
      afterPicture_.reset();
      return Outcome::kGoOn;
    }
    afterPicture_.reset();
    lastCommandLine_ = at;
    if (outline_ != nullptr) outline_->commands.push_back(CommandAt{at, line});
    OperandReads read{RowOf(*command), at};
    readingCommand_ = at;
    for (const Operand& operand : read.row.operands) {
      if (!ReadOperand(read, operand)) {
        readingCommand_ = 0;
        return Outcome::kCutShort;
      }
    }
    readingCommand_ = 0;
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
    // A number field left the rest of its line for the next read: every later operand is
    // one read off, which the report of that rest tells, so the rows' shapes are not.
    bool shifted = false;
  };

  // Reads one operand by its form and says what is to be said of it by its kind: false
  // when the file ends before it, with the report.
  bool ReadOperand(OperandReads& read, const Operand& operand) {
    const std::string_view role = operand.role;
    switch (FormOf(operand.kind)) {
      case OperandForm::kNumberField: {
        // The slot's name, made only for what is said of it.
        const auto slot = [&] { return SlotOf(operand, read); };
        std::optional<NumberField> field = Number(
            role, [&](const NumberField& f) { return KeywordInField(f, slot(), read.row.name); });
        if (!field) return Missing(read, std::string(operand.missing));
        ++read.lines;
        if (field->restOnLine) read.shifted = true;
        if (field->numberLength == 0 && field->length == field->text.size()) {
          NoteEatenEnd(field->text, field->line, slot);
        }
        NumberRead(read, operand.kind, *field);
        return true;
      }
      case OperandForm::kLine: {
        const std::string* line = Text(role);
        if (!line) return Missing(read, std::string(operand.missing));
        ++read.lines;
        if (!reader_.LastLineCut()) {
          NoteEatenEnd(*line, LastReadLine(), [&] { return SlotOf(operand, read); });
        }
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
        const std::string command(read.row.name);
        RowShapes shapes{
            .of = picture ? "the " + command : std::string(operand.missing) + " of the " + command,
            .where = "at line " + std::to_string(read.at),
            .command = command,
            .count = picture ? "N = " + std::to_string(rows) + " rows"
                             : std::to_string(kPortraitRows) + " portrait rows",
            .width = picture ? rows : kPortraitRows};
        std::string rowRole;  // one room for the role of every row
        for (long long r = 1; r <= rows; ++r) {
          rowRole.assign("picture row ").append(std::to_string(r)).append(" of ").append(role);
          const std::string* text = Text(rowRole);
          if (!text) {
            FinishRows(shapes);
            return Missing(read, "picture row " + std::to_string(r) + " of " + of);
          }
          ++read.lines;
          if (!reader_.LastLineCut()) {
            NoteEatenEnd(*text, LastReadLine(), [&] { return RowName(shapes, r); });
          }
          if (!read.shifted) LookAtRow(shapes, r, *text);
        }
        FinishRows(shapes);
        if (!read.shifted) afterPicture_ = AfterPicture{read.at, shapes, rows + 1};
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
        Modifier(read, line);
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
    if (afterPicture_ && !reader_.LastLineCut() &&
        (IsRowOfWidth(line, afterPicture_->shapes.width) ||
         IsRowOfWidth(line, afterPicture_->shapes.lastRowLength))) {
      const RowShapes& shapes = afterPicture_->shapes;
      readingCommand_ = afterPicture_->commandLine;
      Report(at, Severity::kWarning,
             "this line looks like picture row " + std::to_string(afterPicture_->nextRow) + " of " +
                 shapes.of + " " + shapes.where + ", but the " + shapes.command + " reads " +
                 shapes.count +
                 ": the run passes this line over as a comment and does not draw it");
      readingCommand_ = 0;
      return;
    }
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
  void Modifier(const OperandReads& read, const std::string& modifier) {
    if (!reader_.LastLineCut() && FindCommand(modifier)) {
      Report(LastReadLine(), Severity::kWarning,
             KeywordEaten("the modifier line of " + Where(read), modifier, read.row.name,
                          "it is not \"+\", \"-\" or \"=\", so the opponent's hit points, "
                          "attack and defence are not set"));
      return;
    }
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

  // --- Operand shapes: lines that do not fit the slot the command reads them into.

  // "the CG at line 3": the command whose operands are read.
  static std::string Where(const OperandReads& read) {
    return "the " + std::string(read.row.name) + " at line " + std::to_string(read.at);
  }

  // "the picture size of the CG at line 3": an operand of the command being read. Its
  // name is what a file that ends before it lacks ("its text" said of the command).
  static std::string SlotOf(const Operand& operand, const OperandReads& read) {
    std::string name(operand.missing);
    if (name.starts_with("its ")) name.replace(0, 4, "the ");
    return name + " of " + Where(read);
  }

  // What is said of a keyword read into an operand: what the run does with the line, and
  // that the author most likely meant the command there.
  static std::string KeywordEaten(const std::string& slot, const std::string& keyword,
                                  std::string_view reader, const std::string& whatTheRunDoes) {
    const std::string_view name = RowOf(*FindCommand(keyword)).name;
    return slot + " is " + Quote(keyword) + ", a keyword: " + whatTheRunDoes + ", and " +
           std::string(name) + " is not run there; most likely " + std::string(name) +
           " is meant as a command, and the " + std::string(reader) +
           " is given one line too few before it";
  }

  // A number field that is a keyword, and nothing else: empty for any other field.
  std::string KeywordInField(const NumberField& field, const std::string& slot,
                             std::string_view reader) {
    if (field.restOnLine || field.length != field.text.size() || !FindCommand(field.text))
      return "";
    return KeywordEaten(slot, field.text, reader, "it holds no number, so the run reads 0");
  }

  // The last END read as an operand, which the "ends without END" error names.
  // `slot` gives the name of what read the text, made only for an END.
  template <typename Slot>
  void NoteEatenEnd(const std::string& text, int64_t line, const Slot& slot) {
    if (FindCommand(text) != Command::kEnd) return;
    eatenEnd_ = EatenEnd{line, readingCommand_, slot()};
  }

  // The rows of one picture as the walk reads them. A row is looked at for its cells: as
  // many as the picture is wide, each a colour digit (any other byte draws colour 0, a
  // missing one too, and bytes past the width are not drawn). What is found waits while
  // the picture gives no reason to think its rows meant otherwise: a row that is a keyword
  // is told of once a row that is none has come (a picture written all of keywords is
  // written so on purpose), a row of another width or with other bytes once a row of
  // exactly the width in digits has come (rows all shorter than the width are a way of
  // writing colour 0 at the right).
  struct RowShapes {
    std::string of;       // "the CG", "the portrait of the VS"
    std::string where;    // "at line 3"
    std::string command;  // "CG"
    std::string count;    // "N = 3 rows"
    long long width = 0;  // the cells of a row
    bool onlyKeywords = true;
    bool fitting = false;
    long long lastRowLength = 0;  // of the last row, when it is all colour digits
    std::vector<Diagnostic> heldKeywords{}, heldShapes{};
  };
  static constexpr size_t kHeldRows = 16;  // what waits at most: the first such rows

  static bool IsColourDigit(char c) { return c >= '0' && c <= '9'; }
  static bool IsRowOfWidth(const std::string& line, long long width) {
    return !line.empty() && static_cast<long long>(line.size()) == width &&
           std::all_of(line.begin(), line.end(), IsColourDigit);
  }

  void Hold(std::vector<Diagnostic>& held, bool now, int64_t line, std::string message) {
    if (now) {
      Report(line, Severity::kWarning, std::move(message));
    } else if (held.size() < kHeldRows) {
      held.push_back(Diagnostic{line, Severity::kWarning, std::move(message), readingCommand_});
    }
  }
  void Release(std::vector<Diagnostic>& held) {
    for (Diagnostic& d : held) order_.Add(std::move(d));
    held.clear();
  }

  // "picture row 3 of the CG at line 1"
  static std::string RowName(const RowShapes& shapes, long long r) {
    return "picture row " + std::to_string(r) + " of " + shapes.of + " " + shapes.where;
  }

  void LookAtRow(RowShapes& shapes, long long r, const std::string& row) {
    const int64_t line = LastReadLine();
    // The row's name, made only for what is said of it.
    const auto name = [&] { return RowName(shapes, r); };
    if (!reader_.LastLineCut() && FindCommand(row)) {
      Hold(shapes.heldKeywords, !shapes.onlyKeywords, line,
           KeywordEaten(name(), row, shapes.command,
                        "the " + shapes.command + " reads " + shapes.count +
                            ", so the run draws this line as cells of colour 0"));
      return;
    }
    if (shapes.onlyKeywords) {
      shapes.onlyKeywords = false;
      Release(shapes.heldKeywords);
    }
    if (reader_.LastLineCut()) return;
    const auto length = static_cast<long long>(row.size());
    shapes.lastRowLength = IsRowOfWidth(row, length) ? length : 0;
    if (length == shapes.width && IsRowOfWidth(row, shapes.width) && !shapes.fitting) {
      shapes.fitting = true;
      Release(shapes.heldShapes);
    }
    if (length != shapes.width) {
      const std::string cells = NumberText(static_cast<float>(shapes.width));
      Hold(shapes.heldShapes, shapes.fitting, line,
           name() + " is " + std::to_string(length) + (length == 1 ? " byte" : " bytes") +
               " long: the " + shapes.command + " reads " + cells + " cells of each row, " +
               (length > shapes.width
                    ? "so the run draws the first " + cells + " and passes over the rest"
                    : "so the run draws the cells past its end in colour 0"));
    }
    const size_t drawn = static_cast<size_t>(std::min(length, shapes.width));
    size_t others = 0, first = 0;
    for (size_t i = drawn; i > 0; --i) {
      if (!IsColourDigit(row[i - 1])) {
        ++others;
        first = i;
      }
    }
    if (others > 0) {
      const unsigned char byte = static_cast<unsigned char>(row[first - 1]);
      const std::string shown = byte >= 0x20 && byte < 0x7F
                                    ? "'" + std::string(1, static_cast<char>(byte)) + "'"
                                    : "the byte " + HexByte(byte);
      Hold(shapes.heldShapes, shapes.fitting, line,
           name() + " holds " + std::to_string(others) + (others == 1 ? " byte" : " bytes") +
               " that " + (others == 1 ? "is" : "are") + " no colour digit (the first, " + shown +
               ", at cell " + std::to_string(first) + "): the run draws colour 0 for " +
               (others == 1 ? "it" : "each"));
    }
  }

  static std::string HexByte(unsigned char byte) {
    static constexpr char kDigits[] = "0123456789ABCDEF";
    return std::string("0x") + kDigits[byte >> 4] + kDigits[byte & 0x0F];
  }

  // What waits is dropped when the picture never gave its reason.
  void FinishRows(RowShapes& shapes) {
    shapes.heldKeywords.clear();
    shapes.heldShapes.clear();
  }

  // --- Line ends.

  void ReportLineEnds(const LineEnds& ends) {
    const uint64_t crLf = ends.of(LineEnd::kCrLf).count;
    const std::string others = crLf == 0 ? ""
                                         : "; the other " +
                                               Counted(static_cast<int64_t>(crLf), "line end") +
                                               (crLf == 1 ? " is" : " are") + " CR LF";
    const LineEnds::Kind& crCrLf = ends.of(LineEnd::kCrCrLf);
    if (crCrLf.count > 0) {
      Report(crCrLf.firstLines.front(), Severity::kWarning,
             LinesEndingSo(crCrLf, "CR CR LF") +
                 ": the runner ends a line at the first CR and reads the CR LF as an empty line "
                 "after it, so the operand lines of a command come one line late, and lines "
                 "meant as operands are read as comments or commands" +
                 others + "; end every line with CR LF");
    }
    const LineEnds::Kind& lineFeed = ends.of(LineEnd::kLineFeed);
    // One run of them the walk tells of where it reads it; more are counted here.
    if (ends.lineFeedRuns > 1) {
      Report(lineFeed.firstLines.front(), Severity::kWarning,
             LinesEndingSo(lineFeed, "a line feed alone") + ", in " +
                 std::to_string(ends.lineFeedRuns) +
                 " places: the runner ends a line only at a carriage return, so it reads "
                 "each run of them as one line" +
                 others + "; end every line with CR LF");
    }
    const LineEnds::Kind& cr = ends.of(LineEnd::kCr);
    if (cr.count > 0) {
      Report(cr.firstLines.front(), Severity::kNote,
             LinesEndingSo(cr, "a carriage return alone") +
                 ": the runner ends a line there as at CR LF, but most editors and tools of "
                 "today see no line end" +
                 others + "; end every line with CR LF");
    }
  }

  // "3 lines end with CR CR LF (lines 1, 2 and 5)", the first few lines named.
  static std::string LinesEndingSo(const LineEnds::Kind& kind, const std::string& end) {
    std::string lines;
    for (size_t i = 0; i < kind.firstLines.size(); ++i) {
      if (i > 0)
        lines += i + 1 == kind.firstLines.size() && kind.count == kind.firstLines.size() ? " and "
                                                                                         : ", ";
      lines += std::to_string(kind.firstLines[i]);
    }
    if (kind.count > kind.firstLines.size()) lines += ", ...";
    return kind.count == 1
               ? "line " + lines + " ends with " + end
               : std::to_string(kind.count) + " lines end with " + end + " (lines " + lines + ")";
  }

  struct EatenEnd {
    int64_t line;
    int64_t commandLine;
    std::string slot;
  };
  // The picture just read, for a row written after its last.
  struct AfterPicture {
    int64_t commandLine;
    RowShapes shapes;
    long long nextRow;
  };

  ScenarioOutline* outline_;
  FileFacts facts_;
  int64_t lastCommandLine_ = 0;
  std::optional<EatenEnd> eatenEnd_;
  std::optional<AfterPicture> afterPicture_;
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

// One diagnostic as a JSON object on a line of its own; the line is left out for a file
// that cannot be read, the command's line where the line reported is none of its operands.
void WriteJson(std::ostream& out, const std::string& file, const Diagnostic& found,
               bool withLine = true) {
  out << "{\"file\":" << JsonString(file);
  if (withLine) out << ",\"line\":" << found.line;
  out << ",\"severity\":\"" << SeverityName(found.severity)
      << "\",\"message\":" << JsonString(found.message);
  if (found.commandLine != 0) out << ",\"command_line\":" << found.commandLine;
  out << "}\n";
}

// Walks one file and writes its report as it goes; false when the file cannot be read,
// with the reason.
bool CheckScenarioFile(const std::string& file, std::ostream& out, ReportFormat format,
                       int64_t& errors, int64_t& warnings, std::string& reason) {
  const std::string shown = EscapeControls(file);  // a name may hold anything but a NUL
  ReportOrder order([&](const Diagnostic& found) {
    switch (format) {
      case ReportFormat::kText:
        out << shown << ":" << found.line << ": " << SeverityName(found.severity) << ": "
            << found.message << "\n";
        break;
      case ReportFormat::kJson:
        WriteJson(out, file, found);
        break;
    }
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

int CheckScenarioFiles(const std::vector<std::string>& files, std::ostream& out,
                       ReportFormat format) {
  int64_t errors = 0, warnings = 0;
  bool unreadable = false;
  for (const std::string& file : files) {
    std::string reason;
    if (!CheckScenarioFile(file, out, format, errors, warnings, reason)) {
      const std::string message = "the file cannot be read: " + reason;
      if (format == ReportFormat::kJson) {
        WriteJson(out, file, Diagnostic{0, Severity::kError, message}, false);
      } else {
        out << EscapeControls(file) << ": error: " << message << "\n";
      }
      ++errors;
      unreadable = true;
    }
  }
  if (format == ReportFormat::kText) {
    out << Counted(errors, "error") << ", " << Counted(warnings, "warning") << "\n";
  }
  out.flush();
  if (unreadable) return 2;
  return errors > 0 ? 1 : 0;
}

}  // namespace velk::tools
