#include "tools/outline.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string_view>

#include "console/services/encoding.h"
#include "console/services/messages.h"
#include "console/services/run_end.h"
#include "data/cell_picture.h"
#include "tools/field_reads.h"
#include "tools/file_facts.h"
#include "tools/tool_file.h"
#include "tools/tool_text.h"

namespace velk::tools {
namespace {

// The error numbers of a run that reads past the end of its scenario, and of a number too
// large for single precision.
constexpr int kPastTheEnd = 62;
constexpr int kTooLarge = 6;

std::string ErrorCode(int number) { return "ERR=" + std::to_string(number); }

// Walks the file as the runner reads it, by the operand shapes of the command table.
class OutlineWalk {
 public:
  explicit OutlineWalk(TextReader& reader) : reader_(reader) {}

  QuestOutline Run() {
    // The reads look for an LF in each line only once one has stood alone.
    reader_.LookAtReads(&look_);
    for (;;) {
      PassComments();
      const std::string* line = reader_.ReadLine();
      if (!line) {
        outline_.end = QuestOutline::End::kEndOfFile;
        outline_.endLine = reader_.LastLine();
        break;
      }
      const int64_t at = reader_.LastReadLine();
      const std::optional<Command> command =
          reader_.LastLineCut() ? std::nullopt : FindCommand(*line);
      if (!command) {
        Comment(at);
        continue;
      }
      if (!Operands(*command, at)) break;
      if (*command == Command::kEnd) {
        outline_.end = QuestOutline::End::kEnd;
        outline_.endLine = at;
        AfterEnd();
        break;
      }
    }
    outline_.lastLine = reader_.LastLine();
    return std::move(outline_);
  }

 private:
  void Comment(int64_t at, int64_t lines = 1) {
    std::vector<OutlineEntry>& entries = outline_.entries;
    if (entries.empty() || entries.back().command) {
      entries.emplace_back();
      entries.back().line = at;
    }
    entries.back().comments += lines;
  }

  // The comment lines ahead that the reader can pass over at once (see PassPlainLines): each
  // ends with CR LF and is one line of the file, so the lines passed are counted by their
  // numbers.
  void PassComments() {
    const int64_t first = reader_.PositionLine();
    reader_.PassPlainLines(1, kNoKeywordStart.data());
    const int64_t next = reader_.PositionLine();
    if (next > first) Comment(first, next - first);
  }

  // The first bytes of lines that are no keyword, whatever follows.
  static constexpr std::array<bool, 256> kNoKeywordStart = [] {
    std::array<bool, 256> none{};
    none.fill(true);
    for (const CommandRow& row : kCommands) none[static_cast<unsigned char>(row.keyword[0])] = false;
    return none;
  }();

  // Reads the command's operands: false when the file ends among them.
  bool Operands(Command command, int64_t at) {
    OutlineEntry entry;
    entry.line = at;
    entry.command = command;
    float size = 0;  // the picture size, for its rows
    for (const Operand& operand : RowOf(command).operands) {
      OutlineOperand read;
      read.operand = &operand;
      bool complete = true;
      switch (FormOf(operand.kind)) {
        case OperandForm::kNumberField: {
          const NumberField* field = reader_.ReadNumber();
          if (field == nullptr) {
            complete = false;
            break;
          }
          read.line = field->line;
          read.text = field->text;
          if (!field->tooLarge) read.value = field->value;
          if (operand.kind == OperandKind::kPictureSize) size = field->value;
          break;
        }
        case OperandForm::kLine: {
          const std::string* line = reader_.ReadLine();
          if (!line) {
            complete = false;
            break;
          }
          read.line = reader_.LastReadLine();
          read.text = *line;
          break;
        }
        case OperandForm::kRows: {
          const long long rows =
              operand.kind == OperandKind::kPictureRows ? CellsPerSide(size) : kPortraitRows;
          read.line = reader_.PositionLine();
          while (read.rows < rows && reader_.ReadLine()) ++read.rows;
          complete = read.rows == rows;
          break;
        }
      }
      if (!complete) {
        // A row is named by its number and by what it is a row of: "picture row 3 of 12",
        // "portrait row 5 of 16".
        if (FormOf(operand.kind) != OperandForm::kRows) {
          outline_.missing = std::string(operand.missing);
          outline_.missingSaid = Translated(operand.missing.data());
        } else {
          const bool picture = operand.kind == OperandKind::kPictureRows;
          const char* format =
              picture ? N_("picture row %1$lld of %2$lld") : N_("portrait row %1$lld of %2$lld");
          const long long row = read.rows + 1;
          const long long rows = picture ? CellsPerSide(size) : kPortraitRows;
          outline_.missing = FormatText(format, row, rows);
          outline_.missingSaid = FormatText(Translated(format), row, rows);
          entry.operands.push_back(std::move(read));  // the rows it has
        }
        entry.cut = true;
        outline_.entries.push_back(std::move(entry));
        outline_.end = QuestOutline::End::kCut;
        outline_.endLine = reader_.LastLine();
        return false;
      }
      entry.operands.push_back(std::move(read));
    }
    outline_.entries.push_back(std::move(entry));
    return true;
  }

  // Every line after the first END is left unread, up to a byte 0x1A.
  void AfterEnd() {
    bool left = false;
    reader_.source().Scan(reader_.position(), [&](std::string_view piece) {
      left = !piece.empty() && piece.front() != '\x1A';
      return false;
    });
    if (!left) return;
    outline_.firstAfterEnd = std::max(reader_.PositionLine(), outline_.endLine + 1);
    outline_.linesAfterEnd = std::max<int64_t>(0, reader_.LastLine() - outline_.firstAfterEnd + 1);
  }

  TextReader& reader_;
  FileReadLook look_;
  QuestOutline outline_;
};

// ----- the text form -----

// The columns a Shift_JIS character takes as the outline writes it: two for a
// double-byte one, and a control character's escape as long as it is.
size_t ColumnsOf(std::string_view character) {
  if (character.size() == 2) return 2;
  if (IsPrintableAscii(character[0])) return 1;
  const std::string shown = Printable(character);
  const bool ascii = std::all_of(shown.begin(), shown.end(),
                                 [](char c) { return static_cast<unsigned char>(c) < 0x80; });
  return ascii ? shown.size() : 1;
}

// The next character of a Shift_JIS text from `at`: a lead byte and its trail,
// or one byte.
size_t CharacterLength(std::string_view text, size_t at) {
  return IsLeadByte(static_cast<unsigned char>(text[at])) && at + 1 < text.size() ? 2 : 1;
}

// The columns the whole text takes, counted no further than `most`.
size_t ColumnsOf(std::string_view text, size_t most) {
  size_t columns = 0;
  for (size_t at = 0; at < text.size() && columns <= most;) {
    if (IsPrintableAscii(text[at])) {  // most of any text, a column each
      ++columns;
      ++at;
      continue;
    }
    const size_t length = CharacterLength(text, at);
    columns += ColumnsOf(text.substr(at, length));
    at += length;
  }
  return columns;
}

constexpr std::string_view kEllipsis = "...";

// The text in UTF-8 within `columns` columns, cut on a character with "..."
// when longer.
std::string FitText(std::string_view text, size_t columns) {
  if (ColumnsOf(text, columns) <= columns) return Printable(text);
  const size_t room = columns > kEllipsis.size() ? columns - kEllipsis.size() : 0;
  size_t used = 0, at = 0;
  while (at < text.size()) {
    const size_t length = CharacterLength(text, at);
    const size_t width = ColumnsOf(text.substr(at, length));
    if (used + width > room) break;
    used += width;
    at += length;
  }
  return Printable(text.substr(0, at)) + std::string(kEllipsis);
}

// A part of an operand column: words of the outline's own, and perhaps a quoted
// text of the quest's.
struct Piece {
  std::string words;                // UTF-8, in the player's language
  std::optional<std::string> text;  // Shift_JIS, shown between single quotes
  bool glued = false;               // follows the piece before it without a blank
};

Piece Words(std::string words) { return Piece{std::move(words), std::nullopt}; }
Piece Quoted(std::string words, const std::string& text) { return Piece{std::move(words), text}; }

std::string Number(const OutlineOperand& read) {
  return read.value ? NumberText(*read.value)
                    : FormatText(_("'%1$s' (too large: %2$s)"), Printable(read.text).c_str(),
                                 ErrorCode(kTooLarge).c_str());
}

// The JSON name of an operand, and the word the text form puts before a quoted
// text.
std::string KeyOf(const Operand& operand) {
  switch (operand.kind) {
    case OperandKind::kPassword:
      return "password";
    case OperandKind::kPictureSize:
      return "size";
    case OperandKind::kCellSide:
      return "side";
    case OperandKind::kPictureRows:
      return "rows";
    case OperandKind::kRequiredLevel:
      return "level";
    case OperandKind::kShownText: {
      // "the victory text": victory; a command's only text is its text.
      std::string_view role = operand.role;
      if (role.starts_with("the ") && role.ends_with(" text") && role.size() > 9) {
        return std::string(role.substr(4, role.size() - 9));
      }
      return "text";
    }
    case OperandKind::kClearMode:
      return "mode";
    case OperandKind::kOpponentName:
      return "name";
    case OperandKind::kModifier:
      return "modifier";
    case OperandKind::kModifierAmount:
      return "amount";
    case OperandKind::kPortrait:
      return "portrait_rows";
    case OperandKind::kShellLine:
      return "shell";
    case OperandKind::kTextColour:
      return "colour";
  }
  std::abort();  // not reached: every kind has its case
}

bool IsModifier(std::string_view text) { return text == "+" || text == "-" || text == "="; }

// The rows a command cut short has read.
std::string RowsRead(const OutlineOperand& read, long long rows) {
  return FormatText(_("(%1$lld of %2$lld rows read)"), read.rows, rows);
}

// The outline's own words in the player's language, looked up once for a whole outline
// (a line for every command says some of them), and the pieces that are always the same.
struct OutlineWords {
  const char* password = _("password");
  const char* won = _("won");
  const char* lost = _("lost");
  const char* modifier = _("modifier");
  const char* cells = _("%lldx%lld cells");  // the same count twice
  const char* size = _("size %s");
  const char* side = _("side %s");
  const char* level = _("level %s or more");
  const char* clearsNothing = _("%s (nothing)");
  const char* commandShell = _("(the command shell)");
  // What CLS clears by its mode 0, 1 and 2.
  std::string clears[3] = {FormatText(_("%s (the text)"), "0"),
                           FormatText(_("%s (the graphics)"), "1"),
                           FormatText(_("%s (both)"), "2")};
  std::string portrait = FormatText(_("portrait %1$dx%1$d"), kPortraitRows);
};

// The word before a shown text: none for a command's only text, a short one for
// the battle's outcomes, which the line has little room for.
std::string TextWord(const std::string& key, const OutlineWords& said) {
  if (key == "text") return "";
  if (key == "victory") return std::string(said.won) + " ";
  if (key == "defeat") return std::string(said.lost) + " ";
  return key + " ";
}

std::vector<Piece> PiecesOf(const OutlineEntry& entry, const OutlineWords& said) {
  std::vector<Piece> pieces;
  long long cells = 0;
  bool modifier = false;  // a well-formed modifier stands just before
  for (const OutlineOperand& read : entry.operands) {
    const Operand& operand = *read.operand;
    const bool glue = modifier;
    modifier = false;
    switch (operand.kind) {
      case OperandKind::kPassword:
        pieces.push_back(Quoted(std::string(said.password) + " ", read.text));
        break;
      case OperandKind::kPictureSize: {
        cells = read.value ? CellsPerSide(*read.value) : 0;
        pieces.push_back(Words(read.value ? FormatText(said.cells, cells, cells)
                                          : FormatText(said.size, Number(read).c_str())));
        break;
      }
      case OperandKind::kCellSide:
        pieces.push_back(Words(FormatText(said.side, Number(read).c_str())));
        break;
      case OperandKind::kPictureRows:
        // The size says how many rows a whole picture has.
        if (entry.cut) pieces.push_back(Words(RowsRead(read, cells)));
        break;
      case OperandKind::kRequiredLevel:
        pieces.push_back(Words(FormatText(said.level, Number(read).c_str())));
        break;
      case OperandKind::kShownText:
        pieces.push_back(Quoted(TextWord(KeyOf(operand), said), read.text));
        break;
      case OperandKind::kClearMode: {
        const float mode = read.value.value_or(-1);
        pieces.push_back(Words(mode == 0 || mode == 1 || mode == 2
                                   ? said.clears[static_cast<int>(mode)]
                                   : FormatText(said.clearsNothing, Number(read).c_str())));
        break;
      }
      case OperandKind::kOpponentName:
        pieces.push_back(Quoted("", read.text));
        break;
      case OperandKind::kModifier:
        if (IsModifier(read.text)) {
          pieces.push_back(Words(read.text));
          modifier = true;
        } else {
          pieces.push_back(Quoted(std::string(said.modifier) + " ", read.text));
        }
        break;
      case OperandKind::kModifierAmount:
        pieces.push_back(Piece{Number(read), std::nullopt, glue});
        break;
      case OperandKind::kPortrait:
        pieces.push_back(
            Words(entry.cut ? FormatText(_("portrait %s"), RowsRead(read, kPortraitRows).c_str())
                            : said.portrait));
        break;
      case OperandKind::kShellLine:
        if (read.text.empty()) {
          pieces.push_back(Words(said.commandShell));
        } else {
          pieces.push_back(Quoted("", read.text));
        }
        break;
      case OperandKind::kTextColour:
        pieces.push_back(Words(Number(read)));
        break;
    }
  }
  return pieces;
}

// The pieces in `room` columns: the words as they are, the quoted texts sharing
// what is left, a short text giving what it leaves over to the longer ones.
std::string FitPieces(const std::vector<Piece>& pieces, size_t room) {
  size_t fixed = 0;
  std::vector<size_t> texts;  // the pieces with a text, shortest first
  for (size_t i = 0; i < pieces.size(); ++i) {
    fixed += MessageColumns(pieces[i].words) + (i > 0 && !pieces[i].glued ? 1 : 0);
    if (pieces[i].text) {
      fixed += 2;  // the quotes
      texts.push_back(i);
    }
  }
  std::vector<size_t> widths(pieces.size(), 0), given(pieces.size(), 0);
  for (size_t i : texts) widths[i] = ColumnsOf(*pieces[i].text, room);
  std::stable_sort(texts.begin(), texts.end(),
                   [&](size_t a, size_t b) { return widths[a] < widths[b]; });
  constexpr size_t kLeast = 4;  // a cut text keeps at least a character and the dots
  size_t left = room > fixed ? room - fixed : 0;
  for (size_t k = 0; k < texts.size(); ++k) {
    const size_t share = std::max(left / (texts.size() - k), kLeast);
    const size_t i = texts[k];
    given[i] = std::min(widths[i], share);
    left -= std::min(left, given[i]);
  }
  std::string column;
  for (size_t i = 0; i < pieces.size(); ++i) {
    if (i > 0 && !pieces[i].glued) column += ' ';
    column += pieces[i].words;
    if (pieces[i].text) column += "'" + FitText(*pieces[i].text, given[i]) + "'";
  }
  return column;
}

// The command's name in a column as wide as the longest keyword: a keyword's
// Shift_JIS bytes are as many as its columns.
std::string CommandColumn(Command command) {
  const CommandRow& row = RowOf(command);
  std::string column(row.name);
  if (row.keyword.size() < kLongestCommand) {
    column.append(kLongestCommand - row.keyword.size(), ' ');
  }
  return column;
}

// ----- JSON -----

std::string JsonString(std::string_view utf8) {
  std::string out = "\"";
  for (char c : utf8) {
    const auto byte = static_cast<unsigned char>(c);
    if (c == '"' || c == '\\') {
      out += '\\';
      out += c;
    } else if (byte < 0x20) {
      static constexpr char kHex[] = "0123456789abcdef";
      out += "\\u00";
      out += kHex[byte >> 4];
      out += kHex[byte & 0xF];
    } else {
      out += c;
    }
  }
  return out + "\"";
}

// The shortest decimal form that reads back as the same single-precision number.
std::string JsonNumber(const std::optional<float>& value) {
  if (!value || !std::isfinite(*value)) return "null";
  char text[32];
  for (int digits = 1;; ++digits) {
    std::snprintf(text, sizeof text, "%.*g", digits, static_cast<double>(*value));
    if (digits >= 9 || std::strtof(text, nullptr) == *value) return text;
  }
}

std::string JsonField(const std::string& key, const std::string& value) {
  return "," + JsonString(key) + ":" + value;
}

}  // namespace

QuestOutline OutlineQuestText(std::string bytes) {
  TextReader reader(std::move(bytes));
  return OutlineWalk(reader).Run();
}

void WriteOutlineText(const QuestOutline& outline, std::ostream& out, size_t columns) {
  const size_t numbers = std::max<size_t>(3, std::to_string(outline.lastLine).size());
  auto lead = [&](int64_t line) {
    std::string number = std::to_string(line);
    return std::string(numbers - number.size(), ' ') + number + "  ";
  };
  const size_t prefix = numbers + 2 + kLongestCommand + 2;
  const ReportCharset charset;
  const OutlineWords said;
  for (const OutlineEntry& entry : outline.entries) {
    if (!entry.command) {
      const auto comments = static_cast<unsigned long>(entry.comments);
      out << charset(
          lead(entry.line) +
          FormatText(TranslatedPlural("... %lu comment line", "... %lu comment lines", comments),
                     comments) +
          "\n");
      continue;
    }
    std::string line = lead(entry.line) + CommandColumn(*entry.command);
    const std::vector<Piece> pieces = PiecesOf(entry, said);
    if (!pieces.empty()) line += "  " + FitPieces(pieces, columns > prefix ? columns - prefix : 0);
    while (!line.empty() && line.back() == ' ') line.pop_back();
    out << charset(line + "\n");
  }
  switch (outline.end) {
    case QuestOutline::End::kEnd:
      if (outline.linesAfterEnd > 0) {
        const auto lines = static_cast<unsigned long>(outline.linesAfterEnd);
        out << charset(lead(outline.firstAfterEnd) +
                       FormatText(TranslatedPlural("... %lu line after END, never read",
                                                   "... %lu lines after END, never read", lines),
                                  lines) +
                       "\n");
      }
      break;
    case QuestOutline::End::kEndOfFile:
      out << charset(lead(outline.endLine) +
                     FormatText(_("end of file without END: the run stops with %s"),
                                ErrorCode(kPastTheEnd).c_str()) +
                     "\n");
      break;
    case QuestOutline::End::kCut: {
      const OutlineEntry& last = outline.entries.back();
      out << charset(lead(outline.endLine) +
                     FormatText(_("end of file in the %1$s of line %2$lld: %3$s missing, %4$s"),
                                std::string(RowOf(*last.command).name).c_str(),
                                static_cast<long long>(last.line), outline.missingSaid.c_str(),
                                ErrorCode(kPastTheEnd).c_str()) +
                     "\n");
      break;
    }
  }
}

void WriteOutlineJson(const QuestOutline& outline, std::ostream& out) {
  for (const OutlineEntry& entry : outline.entries) {
    std::string object = "{\"line\":" + std::to_string(entry.line);
    if (!entry.command) {
      out << object << JsonField("comments", std::to_string(entry.comments)) << "}\n";
      continue;
    }
    object += JsonField("command", JsonString(RowOf(*entry.command).name));
    for (const OutlineOperand& read : entry.operands) {
      const std::string key = KeyOf(*read.operand);
      switch (FormOf(read.operand->kind)) {
        case OperandForm::kNumberField:
          object += JsonField(key, JsonNumber(read.value));
          if (read.operand->kind == OperandKind::kPictureSize) {
            object +=
                JsonField("cells", std::to_string(read.value ? CellsPerSide(*read.value) : 0));
          }
          break;
        case OperandForm::kLine:
          object += JsonField(key, JsonString(Utf8FromCp932(read.text)));
          break;
        case OperandForm::kRows:
          object += JsonField(key, std::to_string(read.rows));
          break;
      }
    }
    if (entry.cut) object += JsonField("cut", "true");
    out << object << "}\n";
  }
  std::string end;
  switch (outline.end) {
    case QuestOutline::End::kEnd:
      // The END itself is the last command; only lines after it are left to say.
      if (outline.linesAfterEnd == 0) return;
      end = "{\"line\":" + std::to_string(outline.firstAfterEnd) +
            JsonField("unread_lines", std::to_string(outline.linesAfterEnd));
      break;
    case QuestOutline::End::kEndOfFile:
      end = "{\"line\":" + std::to_string(outline.endLine) + JsonField("end", "\"end of file\"") +
            JsonField("error", JsonString(FatalErrorText(kPastTheEnd)));
      break;
    case QuestOutline::End::kCut:
      end = "{\"line\":" + std::to_string(outline.endLine) + JsonField("end", "\"cut\"") +
            JsonField("command_line", std::to_string(outline.entries.back().line)) +
            JsonField("missing", JsonString(outline.missing)) +
            JsonField("error", JsonString(FatalErrorText(kPastTheEnd)));
      break;
  }
  out << end << "}\n";
}

int OutlineQuestFile(const std::string& file, bool json, std::ostream& out, std::ostream& errors) {
  QuestOutline outline;
  std::string reason;
  if (!ReadToolFile(file, reason,
                    [&](TextReader& reader) { outline = OutlineWalk(reader).Run(); })) {
    errors << ReportCharset()(EscapeControls(file) + ": " + _("error") + ": " +
                              FormatText(_("the file cannot be read: %s"), reason.c_str()) + "\n");
    errors.flush();
    return 2;
  }
  if (json) {
    WriteOutlineJson(outline, out);
  } else {
    WriteOutlineText(outline, out);
  }
  out.flush();
  return outline.end == QuestOutline::End::kEnd ? 0 : 1;
}

}  // namespace velk::tools
