#include "tools/check.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <optional>
#include <string_view>
#include <vector>

#include "console/services/encoding.h"
#include "console/services/messages.h"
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
// byte order mark: the keyword and the reasons it is none (in English, said by JoinReasons).
struct NearMiss {
  std::string keyword;  // UTF-8
  std::vector<const char*> reasons;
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
  std::vector<const char*> reasons;
  if (text.rfind("\xEF\xBB\xBF", 0) == 0) {
    text.erase(0, 3);
    reasons.push_back(N_("starts with a UTF-8 byte order mark"));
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
    reasons.push_back(N_("has blanks around it"));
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
    if (fullWidth) reasons.push_back(N_("is written in full-width letters"));
    if (lowerCase) reasons.push_back(N_("is not all upper case"));
    return NearMiss{std::string(keyword), reasons};
  }
  return std::nullopt;
}

// "a, b and c", joined from the right so that a language may put its words either side.
std::string JoinWords(const std::vector<std::string>& words) {
  if (words.empty()) return "";
  std::string out = words.back();
  for (size_t i = words.size() - 1; i > 0; --i) {
    out = FormatText(i + 1 == words.size() ? _("%1$s and %2$s") : _("%1$s, %2$s"),
                     words[i - 1].c_str(), out.c_str());
  }
  return out;
}

// The reasons, listed in English where they are found, said in the player's language only
// for the message: most lines that might be near misses are none.
std::string JoinReasons(const std::vector<const char*>& reasons) {
  std::vector<std::string> said;
  for (const char* reason : reasons) said.emplace_back(Translated(reason));
  return JoinWords(said);
}

// "picture row 3 of the CG at line 1": the row's number, then what it is a row of.
const char* PictureRowOf() { return _("picture row %1$s of %2$s"); }

enum class Outcome { kGoOn, kEnded, kCutShort };

// The walk hands its reports on to the order as it goes, and notes the command lines in
// the outline when it is given one.
class Walk : public FieldReads {
 public:
  Walk(TextReader& reader, ReportOrder& order, ScenarioOutline* outline)
      : FieldReads(reader, order, "--check"),
        outline_(outline),
        nextCommandLine_(_("the next command line")) {}

  void Run() {
    // What needs the whole file is gathered as the walk reads it, and said once it is read.
    look_.order = &order_;
    reader_.LookAtReads(&look_);
    Outcome outcome = Outcome::kGoOn;
    while (outcome == Outcome::kGoOn) {
      // Comment lines of which nothing is said are passed over in the reader.
      if (!afterPicture_) PassPlainLines(kLongestCommand + 1, kPlainFirstBytes.data());
      const std::string* line = Text(nextCommandLine_);
      if (!line) {
        std::string message = FormatText(_("the scenario ends without END: the run stops with %s"),
                                         FatalErrorText(62).c_str());
        if (eatenEnd_) {
          readingCommand_ = eatenEnd_->commandLine;
          message =
              FormatText(_("the scenario ends without END: the run stops with %1$s; the "
                           "last %2$s, at line %3$lld, is read as %4$s, not as a command"),
                         FatalErrorText(62).c_str(), std::string(RowOf(Command::kEnd).name).c_str(),
                         static_cast<long long>(eatenEnd_->line), eatenEnd_->slot.c_str());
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
    SeeTheRest();
    ReportWholeFile();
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
  // --- The whole file.

  // The file's facts and line ends, made from the bytes as the reader reads them: while a
  // report of the whole file may come for a line, the reports from that line on wait.
  struct WholeFileLook : FileReadLook {
    WholeFileLook() { see = See; }
    static void See(ReadLook& look, const char* bytes, size_t count) {
      FileReadLook::See(look, bytes, count);
      static_cast<WholeFileLook&>(look).Hold();
    }
    void Hold() {
      const LineEnds& ends = file.ends().SoFar();
      int64_t held = std::numeric_limits<int64_t>::max();
      for (LineEnd odd : {LineEnd::kCrCrLf, LineEnd::kLineFeed, LineEnd::kCr}) {
        if (!ends.of(odd).firstLines.empty()) held = std::min(held, ends.of(odd).firstLines[0]);
      }
      if (const int64_t utf8 = file.Utf8LineSoFar(); utf8 != 0) held = std::min(held, utf8);
      order->HoldFrom(held);
    }
    ReportOrder* order = nullptr;
  };

  // The bytes after the last the walk read, for what they tell of the whole file.
  void SeeTheRest() {
    if (look_.file.Done()) return;
    reader_.source().Scan(look_.file.Seen(), [&](std::string_view piece) {
      look_.file.See(piece);
      return !look_.file.Done();
    });
  }

  // What is said of the whole file stands first among the reports of its lines.
  void ReportWholeFile() {
    facts_ = look_.file.Facts();
    if (facts_.utf8Start) {
      ReportFirst(facts_.utf8Line, Severity::kWarning,
                  FormatText(_("the file looks like UTF-8 text, but the runner reads Shift_JIS "
                               "(CP932): its Japanese texts would show garbled and %s would not "
                               "be recognised; save it as Shift_JIS (velk --convert IN OUT "
                               "converts it and names what Shift_JIS cannot hold)"),
                             std::string(RowOf(Command::kHidden).name).c_str()));
    }
    ReportLineEnds(look_.file.LineEndsFound());
  }
  void ReportFirst(int64_t line, Severity severity, std::string message) {
    order_.AddFirst(Diagnostic{line, severity, std::move(message), 0});
  }

  Outcome CutShort(int64_t at, std::string_view command, const std::string& missing) {
    Report(at, Severity::kError,
           FormatText(_("the file ends inside the operand lines of %1$s: %2$s is missing, and "
                        "the run stops with %3$s"),
                      std::string(command).c_str(), missing.c_str(), FatalErrorText(62).c_str()));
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
               FormatText(_("%s sets the experience multiplier to 100: every battle won after "
                            "this line gives ten times the experience"),
                          std::string(RowOf(command).name).c_str()));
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

  // The operands of one command as the walk reads them. The fields of a picture, for its
  // rows, are the walk's own (picture_): a record made for each command would be filled in
  // for each, and most commands have none.
  struct OperandReads {
    const CommandRow& row;
    int64_t at;     // the command's line
    int lines = 0;  // the operand lines read so far
    // A number field left the rest of its line for the next read: every later operand is
    // one read off, which the report of that rest tells, so the rows' shapes are not.
    bool shifted = false;
  };
  // The size and cell side of the picture whose operands are read.
  struct PictureFields {
    NumberField size, side;
  };

  // Reads one operand by its form and says what is to be said of it by its kind: false
  // when the file ends before it, with the report.
  bool ReadOperand(OperandReads& read, const Operand& operand) {
    // The operand's role, looked up only for a read that may say something of it.
    const auto role = [&] { return RoleOf(operand); };
    switch (FormOf(operand.kind)) {
      case OperandForm::kNumberField: {
        // The slot's name, made only for what is said of it.
        const auto slot = [&] { return SlotOf(operand, read); };
        const NumberField* field = Number(
            role(), [&](const NumberField& f) { return KeywordInField(f, slot(), read.row.name); });
        if (!field) return Missing(read, Translated(operand.missing.data()));
        ++read.lines;
        if (field->restOnLine) read.shifted = true;
        if (field->numberLength == 0 && field->length == field->text.size()) {
          NoteEatenEnd(field->text, field->line, slot);
        }
        NumberRead(read, operand.kind, *field);
        return true;
      }
      case OperandForm::kLine: {
        const std::string* line = TextNamed(role);
        if (!line) return Missing(read, Translated(operand.missing.data()));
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
            picture ? Picture(read.row.name, picture_.size, picture_.side) : kPortraitRows;
        RowShapes shapes{.operand = &operand,
                         .at = read.at,
                         .command = std::string(read.row.name),
                         .width = picture ? rows : kPortraitRows};
        // A row's role, "picture row 3 of ...", is made only for what is said of it.
        std::string rowRole;
        long long r = 1;
        const auto roleOfRow = [&]() -> std::string_view {
          const RowWords& words = RowWordsOf(operand, role());
          rowRole.assign(words.before).append(std::to_string(r)).append(words.after);
          return rowRole;
        };
        for (; r <= rows; ++r) {
          const std::string* text = TextNamed(roleOfRow);
          if (!text) {
            FinishRows(shapes);
            // TRANSLATORS: "picture row 3 of 5": %2$s is how many rows the picture has.
            return Missing(read, picture
                                     ? FormatText(_("picture row %1$lld of %2$s"), r,
                                                  NumberText(std::floor(picture_.size.value)).c_str())
                                     : FormatText(PictureRowOf(), std::to_string(r).c_str(),
                                                  Translated(operand.missing.data())));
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
        missing = FormatText(_("definition line %1$d of %2$d, %3$s,"), read.lines + 1,
                             FixedLines(read.row.command), what.c_str());
        break;
    }
    CutShort(read.at, read.row.name, missing);
    return false;
  }

  void NumberRead(OperandReads& read, OperandKind kind, const NumberField& field) {
    switch (kind) {
      case OperandKind::kPictureSize:
        picture_.size = field;
        return;
      case OperandKind::kCellSide:
        picture_.side = field;
        return;
      case OperandKind::kRequiredLevel:
        if (!field.tooLarge) {
          Report(read.at, Severity::kNote,
                 FormatText(_("level gate: the quest goes on only for a character of level %s "
                              "or more; below it the run ends here"),
                            NumberText(field.value).c_str()));
        }
        return;
      case OperandKind::kClearMode:
        ClearMode(read.row.name, field);
        return;
      case OperandKind::kModifierAmount: {
        const int64_t next = RestLine() + 1;
        // TRANSLATORS: follows "the rest of the line, '...', is read as the victory text".
        DescribeShift(FormatText(_(", line %1$lld as the defeat text and so on: every later "
                                   "line of the definition comes one line later, and line "
                                   "%2$lld, meant as the last picture row, is read as the next "
                                   "command line"),
                                 static_cast<long long>(next), static_cast<long long>(next + 17)));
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
             FormatText(_("this line looks like picture row %1$lld of %2$s, but the %3$s reads "
                          "%4$s: the run passes this line over as a comment and does not draw "
                          "it"),
                        afterPicture_->nextRow, shapes.Of().c_str(), shapes.command.c_str(),
                        shapes.Count().c_str()));
      readingCommand_ = 0;
      return;
    }
    if (reader_.LastLineCut()) {
      // Too long for a keyword: a comment; whether it is a misspelt one needs all of it.
      if (CouldBeNearMiss(line)) {
        Report(at, Severity::kNote,
               FormatText(_("this line is %1$llu bytes long, and %2$s looks at only its first "
                            "%3$zu bytes, blanks but for a few: the runner passes it over as a "
                            "comment, but whether it would be a command but for the blanks "
                            "around it is not checked"),
                          static_cast<unsigned long long>(reader_.LastLineLength()), tool().c_str(),
                          reader_.kept()));
      }
      return;
    }
    if (std::optional<NearMiss> miss = FindNearMiss(line)) {
      Report(at, Severity::kWarning,
             FormatText(_("%1$s would be the command %2$s but %3$s: a command line must be "
                          "exactly the keyword, so this line is passed over as a comment"),
                        Quote(line).c_str(), miss->keyword.c_str(),
                        JoinReasons(miss->reasons).c_str()));
    }
  }

  // The password line, just read, of the gate at the line `at`.
  void Password(int64_t at, const std::string& text) {
    const int64_t line = LastReadLine();
    Report(at, Severity::kNote,
           text.empty() ? _("password gate: the quest goes on only for an empty answer (Return "
                            "alone); any other ends the run")
                        : _("password gate: the quest goes on only for the right password; a "
                            "wrong answer ends the run"));
    if (reader_.LastLineCut()) {
      Report(line, Severity::kNote,
             FormatText(_("the password is %1$llu bytes long, and %2$s looks at only its first "
                          "%3$zu bytes: whether an answer can match it is not checked"),
                        static_cast<unsigned long long>(reader_.LastLineLength()), tool().c_str(),
                        reader_.kept()));
      return;
    }
    const bool control = std::any_of(text.begin(), text.end(),
                                     [](char c) { return static_cast<unsigned char>(c) < 0x20; });
    std::vector<const char*> quotedOnly;
    if (!text.empty() && text.front() == ' ') quotedOnly.push_back(N_("starts with a blank"));
    if (!text.empty() && text.back() == ' ') quotedOnly.push_back(N_("ends with a blank"));
    if (text.find(',') != std::string::npos) quotedOnly.push_back(N_("holds a comma"));
    const bool startsWithQuote = !text.empty() && text.front() == '"';
    const bool holdsQuote = text.find('"') != std::string::npos;
    if (control) {
      Report(line, Severity::kWarning,
             _("the password holds a control character, which cannot be typed: no answer can "
               "match it, so every run ends at this gate"));
    } else if (startsWithQuote || (!quotedOnly.empty() && holdsQuote)) {
      std::vector<const char*> reasons = quotedOnly;
      reasons.push_back(startsWithQuote ? N_("starts with a double quote")
                                        : N_("holds a double quote"));
      Report(line, Severity::kWarning,
             FormatText(_("the password %s: no answer can match it, so every run ends at this "
                          "gate"),
                        JoinReasons(reasons).c_str()));
    } else if (!quotedOnly.empty()) {
      Report(line, Severity::kWarning,
             FormatText(_("the password %s: only an answer typed between double quotes can "
                          "match it"),
                        JoinReasons(quotedOnly).c_str()));
    }
  }

  // The rows a picture of this size reads, once what its size and side say is said.
  long long Picture(std::string_view name, const NumberField& size, const NumberField& side) {
    const long long rows = CellsPerSide(size.value);
    if (rows == 0 && !size.tooLarge) {
      Report(size.line, Severity::kWarning,
             FormatText(_("the picture size %1$s is below 1: %2$s reads no picture rows and "
                          "draws nothing"),
                        NumberText(size.value).c_str(), std::string(name).c_str()));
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
    if (std::isfinite(far) && low >= 0 && high <= kScreenBottom) return;  // it fits
    const std::string count = NumberText(static_cast<float>(rows));
    const std::string side = NumberText(s);
    if (!std::isfinite(far) || low < 0) {
      Report(line, Severity::kWarning,
             FormatText(_("the picture of %1$s × %1$s cells of side %2$s lies partly or wholly "
                          "off the screen: a negative or very large cell side draws beyond its "
                          "edges, and that part is not drawn"),
                        count.c_str(), side.c_str()));
    } else if (high > kScreenBottom) {
      const std::string corner = NumberText(static_cast<float>(high));
      Report(line, Severity::kWarning,
             FormatText(high > kScreenRight
                            ? _("the picture of %1$s × %1$s cells of side %2$s reaches to "
                                "(%3$s, %3$s), past the right and bottom edges of the 640 × "
                                "400 screen: that part is not drawn")
                            : _("the picture of %1$s × %1$s cells of side %2$s reaches to "
                                "(%3$s, %3$s), past the bottom edge of the 640 × 400 screen: "
                                "that part is not drawn"),
                        count.c_str(), side.c_str(), corner.c_str()));
    }
  }

  void ClearMode(std::string_view name, const NumberField& mode) {
    const float m = mode.value;
    if (!mode.tooLarge && m != 0.0f && m != 1.0f && m != 2.0f) {
      const std::string command(name);
      Report(mode.line, Severity::kWarning,
             FormatText(_("the %1$s mode %2$s is not 0, 1 or 2: %1$s clears nothing"),
                        command.c_str(), NumberText(m).c_str()));
    }
  }

  void Colour(std::string_view name, const NumberField& colour) {
    if (colour.tooLarge) return;
    const int64_t line = colour.line;
    const std::string command(name);
    const std::optional<int16_t> whole = MakeWhole(colour.value);
    if (!whole) {
      Report(
          line, Severity::kError,
          FormatText(_("the %1$s value %2$s is too large for a whole number: the run stops "
                       "with %3$s"),
                     command.c_str(), NumberText(colour.value).c_str(), FatalErrorText(6).c_str()));
      return;
    }
    const int code = *whole;
    if (code < 0 || code > 31) {
      const std::string value = NumberText(colour.value);
      Report(line, Severity::kError,
             static_cast<float>(code) != colour.value
                 ? FormatText(_("the %1$s value %2$s (made whole: %3$d) is outside the text "
                                "colour codes 0 to 31: the run stops with %4$s"),
                              command.c_str(), value.c_str(), code, FatalErrorText(5).c_str())
                 : FormatText(_("the %1$s value %2$s is outside the text colour codes 0 to 31: "
                                "the run stops with %3$s"),
                              command.c_str(), value.c_str(), FatalErrorText(5).c_str()));
    }
  }

  // The shell line, just read.
  void Shell(std::string_view name, const std::string& command) {
    const int64_t line = LastReadLine();
    if (reader_.LastLineLength() > kLongestShellLine) {
      Report(line, Severity::kError,
             FormatText(_("the shell command is %1$llu bytes long; the runner takes at most "
                          "%2$zu and stops with %3$s"),
                        static_cast<unsigned long long>(reader_.LastLineLength()),
                        kLongestShellLine, FatalErrorText(5).c_str()));
    } else if (command.empty()) {
      Report(line, Severity::kNote,
             FormatText(_("%s starts the command shell for the player; the quest goes on when "
                          "the player types exit"),
                        std::string(name).c_str()));
    } else {
      Report(line, Severity::kNote,
             FormatText(_("%1$s runs the shell command %2$s"), std::string(name).c_str(),
                        Quote(command, 0).c_str()));
    }
  }

  // The modifier line, just read.
  void Modifier(const OperandReads& read, const std::string& modifier) {
    if (!reader_.LastLineCut() && FindCommand(modifier)) {
      Report(LastReadLine(), Severity::kWarning,
             KeywordEaten(FormatText(_("the modifier line of %s"), Where(read).c_str()), modifier,
                          read.row.name,
                          _("it is not \"+\", \"-\" or \"=\", so the opponent's hit points, "
                            "attack and defence are not set")));
      return;
    }
    if (modifier != "+" && modifier != "-" && modifier != "=") {
      Report(LastReadLine(), Severity::kWarning,
             FormatText(_("the modifier line %s is not \"+\", \"-\" or \"=\": the opponent's "
                          "hit points, attack and defence are not set and keep the values of "
                          "the previous battle (0 in the first)"),
                        Quote(modifier).c_str()));
    }
  }

  // The run ends at the first END the walk meets: nothing after it is ever read.
  void CheckAfterEnd() {
    if (facts_.blankFrom <= reader_.position()) return;
    const int64_t first = reader_.PositionLine();
    const int64_t last = reader_.LastLine();
    const int64_t count = last - first + 1;
    Report(first, Severity::kWarning,
           count == 1 ? FormatText(_("line %lld comes after the END that ends the run, and are "
                                     "never read"),
                                   static_cast<long long>(first))
                      : FormatText(_("lines %1$lld to %2$lld come after the END that ends the "
                                     "run, and are never read"),
                                   static_cast<long long>(first), static_cast<long long>(last)));
  }

  void CheckAfterEndOfFileMark() {
    if (!facts_.markEnds || !facts_.textAfterMark) return;
    Report(reader_.LineOf(facts_.readEnd), Severity::kWarning,
           _("a byte 0x1A ends the file for the runner: what follows it is never read"));
  }

  // --- Operand shapes: lines that do not fit the slot the command reads them into.

  // "the CG at line 3": the command whose operands are read.
  static std::string Where(std::string_view command, int64_t at) {
    return FormatText(_("the %1$s at line %2$lld"), std::string(command).c_str(),
                      static_cast<long long>(at));
  }
  static std::string Where(const OperandReads& read) { return Where(read.row.name, read.at); }

  // "the picture size of the CG at line 3": an operand of the command being read. Its
  // name is what a file that ends before it lacks ("its text" said of the command).
  static std::string SlotOf(const Operand& operand, std::string_view command, int64_t at) {
    std::string name = Translated(operand.missing.data());
    if (name.starts_with("its ")) name.replace(0, 4, "the ");
    return FormatText(_("%1$s of %2$s"), name.c_str(), Where(command, at).c_str());
  }
  static std::string SlotOf(const Operand& operand, const OperandReads& read) {
    return SlotOf(operand, read.row.name, read.at);
  }

  // The words before and after a row's number in its role, as the player's language puts
  // them: made once a walk for each kind of rows.
  struct RowWords {
    std::string before, after;
  };
  const RowWords& RowWordsOf(const Operand& operand, std::string_view role) {
    for (const auto& [known, words] : rowWords_) {
      if (known == &operand) return words;
    }
    const std::string said = FormatText(PictureRowOf(), "\x01", std::string(role).c_str());
    const size_t number = said.find('\x01');
    rowWords_.emplace_back(&operand, RowWords{said.substr(0, number), said.substr(number + 1)});
    return rowWords_.back().second;
  }

  // What messages call an operand's line, in the player's language: looked up once a walk,
  // for the walk reads a role for every operand and says it only in a message.
  std::string_view RoleOf(const Operand& operand) {
    for (const auto& [known, said] : roles_) {
      if (known == &operand) return said;
    }
    roles_.emplace_back(&operand, Translated(operand.role.data()));
    return roles_.back().second;
  }

  // What is said of a keyword read into an operand: what the run does with the line, and
  // that the author most likely meant the command there.
  static std::string KeywordEaten(const std::string& slot, const std::string& keyword,
                                  std::string_view reader, const std::string& whatTheRunDoes) {
    const std::string_view name = RowOf(*FindCommand(keyword)).name;
    return FormatText(_("%1$s is %2$s, a keyword: %3$s, and %4$s is not run there; most "
                        "likely %4$s is meant as a command, and the %5$s is given one line "
                        "too few before it"),
                      slot.c_str(), Quote(keyword).c_str(), whatTheRunDoes.c_str(),
                      std::string(name).c_str(), std::string(reader).c_str());
  }

  // A number field that is a keyword, and nothing else: empty for any other field.
  std::string KeywordInField(const NumberField& field, const std::string& slot,
                             std::string_view reader) {
    if (field.restOnLine || field.length != field.text.size() || !FindCommand(field.text))
      return "";
    return KeywordEaten(slot, field.text, reader, _("it holds no number, so the run reads 0"));
  }

  // The last END read as an operand, which the "ends without END" error names.
  // `slot` gives the name of what read the text, made only for an END.
  template <typename Slot>
  void NoteEatenEnd(const std::string& text, int64_t line, const Slot& slot) {
    if (text != RowOf(Command::kEnd).keyword) return;  // FindCommand's END, at once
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
    const Operand* operand = nullptr;  // the rows
    int64_t at = 0;                    // the command's line
    std::string command;               // "CG"
    long long width = 0;               // the cells of a row
    bool onlyKeywords = true;
    bool fitting = false;
    long long lastRowLength = 0;  // of the last row, when it is all colour digits
    std::vector<Diagnostic> heldKeywords{}, heldShapes{};

    bool Picture() const { return operand->kind == OperandKind::kPictureRows; }
    // "the CG at line 3", "the portrait of the VS at line 3": made only for a message.
    std::string Of() const {
      return Picture() ? Where(command, at) : SlotOf(*operand, command, at);
    }
    // "N = 3 rows", "16 portrait rows"
    std::string Count() const {
      return Picture() ? FormatText(_("N = %lld rows"), width)
                       : FormatText(_("%d portrait rows"), kPortraitRows);
    }
  };
  static constexpr size_t kHeldRows = 16;  // what waits at most: the first such rows

  static bool IsColourDigit(char c) { return c >= '0' && c <= '9'; }
  // Eight bytes at a time: a byte is a digit when its high half is 3 and its low half at
  // most 9, which adding 6 to it keeps within the half.
  static bool AllColourDigits(std::string_view text) {
    constexpr uint64_t kHighHalves = 0xF0F0F0F0F0F0F0F0u, kThrees = 0x3030303030303030u;
    constexpr uint64_t kLowHalves = 0x0F0F0F0F0F0F0F0Fu, kSixes = 0x0606060606060606u;
    size_t i = 0;
    for (; i + sizeof(uint64_t) <= text.size(); i += sizeof(uint64_t)) {
      uint64_t eight;
      std::memcpy(&eight, text.data() + i, sizeof eight);
      if ((eight & kHighHalves) != kThrees || (((eight & kLowHalves) + kSixes) & kHighHalves) != 0)
        return false;
    }
    return std::all_of(text.begin() + static_cast<std::ptrdiff_t>(i), text.end(), IsColourDigit);
  }
  static bool IsRowOfWidth(const std::string& line, long long width) {
    return !line.empty() && static_cast<long long>(line.size()) == width && AllColourDigits(line);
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
    return FormatText(PictureRowOf(), std::to_string(r).c_str(), shapes.Of().c_str());
  }

  void LookAtRow(RowShapes& shapes, long long r, const std::string& row) {
    // Most rows are the width in colour digits, in a picture that has shown so already:
    // nothing is said of them and nothing waits.
    if (!shapes.onlyKeywords && shapes.fitting &&
        static_cast<long long>(row.size()) == shapes.width && !reader_.LastLineCut() &&
        AllColourDigits(row)) {
      shapes.lastRowLength = shapes.width;
      return;
    }
    LookAtOtherRow(shapes, r, row);
  }
  void LookAtOtherRow(RowShapes& shapes, long long r, const std::string& row) {
    const int64_t line = LastReadLine();
    // The row's name, made only for what is said of it.
    const auto name = [&] { return RowName(shapes, r); };
    if (!reader_.LastLineCut() && FindCommand(row)) {
      Hold(shapes.heldKeywords, !shapes.onlyKeywords, line,
           KeywordEaten(name(), row, shapes.command,
                        FormatText(_("the %1$s reads %2$s, so the run draws this line as cells "
                                     "of colour 0"),
                                   shapes.command.c_str(), shapes.Count().c_str())));
      return;
    }
    if (shapes.onlyKeywords) {
      shapes.onlyKeywords = false;
      Release(shapes.heldKeywords);
    }
    if (reader_.LastLineCut()) return;
    const auto length = static_cast<long long>(row.size());
    // Most rows are all colour digits: looked at once for them.
    const bool digits = IsRowOfWidth(row, length);
    shapes.lastRowLength = digits ? length : 0;
    if (length == shapes.width && digits && !shapes.fitting) {
      shapes.fitting = true;
      Release(shapes.heldShapes);
    }
    if (length != shapes.width) {
      const std::string cells = NumberText(static_cast<float>(shapes.width));
      Hold(shapes.heldShapes, shapes.fitting, line,
           length > shapes.width
               ? FormatText(_("%1$s is %2$lld bytes long: the %3$s reads %4$s cells of each "
                              "row, so the run draws the first %4$s and passes over the rest"),
                            name().c_str(), length, shapes.command.c_str(), cells.c_str())
               : FormatText(TranslatedPlural("%1$s is %2$lld byte long: the %3$s reads %4$s "
                                             "cells of each row, so the run draws the cells "
                                             "past its end in colour 0",
                                             "%1$s is %2$lld bytes long: the %3$s reads %4$s "
                                             "cells of each row, so the run draws the cells "
                                             "past its end in colour 0",
                                             static_cast<unsigned long>(length)),
                            name().c_str(), length, shapes.command.c_str(), cells.c_str()));
    }
    const size_t drawn = static_cast<size_t>(std::min(length, shapes.width));
    size_t others = 0, first = 0;
    for (size_t i = digits ? 0 : drawn; i > 0; --i) {
      if (!IsColourDigit(row[i - 1])) {
        ++others;
        first = i;
      }
    }
    if (others > 0) {
      const unsigned char byte = static_cast<unsigned char>(row[first - 1]);
      const std::string shown = byte >= 0x20 && byte < 0x7F
                                    ? "'" + std::string(1, static_cast<char>(byte)) + "'"
                                    : FormatText(_("the byte %s"), HexByte(byte).c_str());
      Hold(shapes.heldShapes, shapes.fitting, line,
           FormatText(TranslatedPlural("%1$s holds %2$zu byte that is no colour digit (the "
                                       "first, %3$s, at cell %4$zu): the run draws colour 0 "
                                       "for it",
                                       "%1$s holds %2$zu bytes that are no colour digit (the "
                                       "first, %3$s, at cell %4$zu): the run draws colour 0 "
                                       "for each",
                                       others),
                      name().c_str(), others, shown.c_str(), first));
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
    // TRANSLATORS: follows what is said of the other line ends, before "; end every line
    // with CR LF".
    const std::string others =
        crLf == 0 ? ""
                  : FormatText(TranslatedPlural("; the other %llu line end is CR LF",
                                                "; the other %llu line ends are CR LF",
                                                static_cast<unsigned long>(crLf)),
                               static_cast<unsigned long long>(crLf));
    const LineEnds::Kind& crCrLf = ends.of(LineEnd::kCrCrLf);
    if (crCrLf.count > 0) {
      ReportFirst(
          crCrLf.firstLines.front(), Severity::kWarning,
          FormatText(_("%1$s: the runner ends a line at the first CR and reads the CR LF as "
                       "an empty line after it, so the operand lines of a command come one "
                       "line late, and lines meant as operands are read as comments or "
                       "commands%2$s; end every line with CR LF"),
                     LinesEndingSo(crCrLf, _("CR CR LF")).c_str(), others.c_str()));
    }
    const LineEnds::Kind& lineFeed = ends.of(LineEnd::kLineFeed);
    // One run of them the walk tells of where it reads it; more are counted here.
    if (ends.lineFeedRuns > 1) {
      ReportFirst(lineFeed.firstLines.front(), Severity::kWarning,
                  FormatText(_("%1$s, in %2$llu places: the runner ends a line only at a carriage "
                               "return, so it reads each run of them as one line%3$s; end every "
                               "line with CR LF"),
                             LinesEndingSo(lineFeed, _("a line feed alone")).c_str(),
                             static_cast<unsigned long long>(ends.lineFeedRuns), others.c_str()));
    }
    const LineEnds::Kind& cr = ends.of(LineEnd::kCr);
    if (cr.count > 0) {
      ReportFirst(
          cr.firstLines.front(), Severity::kNote,
          FormatText(_("%1$s: the runner ends a line there as at CR LF, but most editors "
                       "and tools of today see no line end%2$s; end every line with CR LF"),
                     LinesEndingSo(cr, _("a carriage return alone")).c_str(), others.c_str()));
    }
  }

  // "3 lines end with CR CR LF (lines 1, 2 and 5)", the first few lines named.
  static std::string LinesEndingSo(const LineEnds::Kind& kind, const std::string& end) {
    std::vector<std::string> named;
    for (int64_t line : kind.firstLines) named.push_back(std::to_string(line));
    std::string lines;
    if (kind.count > kind.firstLines.size()) {
      // Some are left unnamed: a list that goes on.
      named.push_back("...");
      lines = named.back();
      for (size_t i = named.size() - 1; i > 0; --i) {
        lines = FormatText(_("%1$s, %2$s"), named[i - 1].c_str(), lines.c_str());
      }
    } else {
      lines = JoinWords(named);
    }
    return kind.count == 1 ? FormatText(_("line %1$s ends with %2$s"), lines.c_str(), end.c_str())
                           : FormatText(_("%1$llu lines end with %2$s (lines %3$s)"),
                                        static_cast<unsigned long long>(kind.count), end.c_str(),
                                        lines.c_str());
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
  std::string_view nextCommandLine_;  // the role of a command line, in the player's language
  std::vector<std::pair<const Operand*, std::string_view>> roles_;
  std::vector<std::pair<const Operand*, RowWords>> rowWords_;
  PictureFields picture_;
  WholeFileLook look_;
  FileFacts facts_;
  int64_t lastCommandLine_ = 0;
  std::optional<EatenEnd> eatenEnd_;
  std::optional<AfterPicture> afterPicture_;
};

}  // namespace

const char* SeverityName(Severity severity) {
  switch (severity) {
    case Severity::kError:
      return N_("error");
    case Severity::kWarning:
      return N_("warning");
    case Severity::kNote:
      break;
  }
  return N_("note");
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
  const ReportCharset charset;
  ReportOrder order([&](const Diagnostic& found) {
    switch (format) {
      case ReportFormat::kText:
        out << charset(shown + ":" + std::to_string(found.line) + ": " +
                       Translated(SeverityName(found.severity)) + ": " + found.message + "\n");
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
  // Programs read the JSON report: its words are English whatever the player's language.
  std::optional<EnglishMessages> english;
  if (format == ReportFormat::kJson) english.emplace();
  const ReportCharset charset;
  int64_t errors = 0, warnings = 0;
  bool unreadable = false;
  for (const std::string& file : files) {
    std::string reason;
    if (!CheckScenarioFile(file, out, format, errors, warnings, reason)) {
      const std::string message = FormatText(_("the file cannot be read: %s"), reason.c_str());
      if (format == ReportFormat::kJson) {
        WriteJson(out, file, Diagnostic{0, Severity::kError, message}, false);
      } else {
        out << charset(EscapeControls(file) + ": " + _("error") + ": " + message + "\n");
      }
      ++errors;
      unreadable = true;
    }
  }
  if (format == ReportFormat::kText) {
    const std::string errorCount = FormatText(
        TranslatedPlural("%lld error", "%lld errors", static_cast<unsigned long>(errors)),
        static_cast<long long>(errors));
    const std::string warningCount = FormatText(
        TranslatedPlural("%lld warning", "%lld warnings", static_cast<unsigned long>(warnings)),
        static_cast<long long>(warnings));
    // TRANSLATORS: the summary of a check, "2 errors, 1 warning".
    out << charset(FormatText(_("%1$s, %2$s"), errorCount.c_str(), warningCount.c_str()) + "\n");
  }
  out.flush();
  if (unreadable) return 2;
  return errors > 0 ? 1 : 0;
}

}  // namespace velk::tools
