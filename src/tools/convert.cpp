#include "tools/convert.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string_view>
#include <vector>

#include "console/services/encoding.h"
#include "console/services/messages.h"
#include "console/services/escaped_text.h"
#include "console/services/input_file.h"
#include "console/services/run_end.h"
#include "console/services/save_file.h"

namespace velk::tools {
namespace {

// The most problems listed one by one; the closing line counts them all.
constexpr size_t kListedProblems = 50;

constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";
constexpr std::string_view kDecodeFailure = "\xEF\xBF\xBD";  // U+FFFD

std::string Hex(unsigned value, int digits) {
  char text[16];
  std::snprintf(text, sizeof text, "%0*X", digits, value);
  return text;
}

// What a conversion found in the input, each with its place (line and column in
// characters, from 1).
struct Findings {
  std::vector<std::string> listed;
  size_t count = 0;

  void Add(size_t line, size_t column, const std::string& what) {
    if (count++ < kListedProblems) {
      listed.push_back(std::to_string(line) + ":" + std::to_string(column) + ": " + what);
    }
  }
  void Print(const std::string& in, std::ostream& errors) const {
    for (const std::string& line : listed) {
      errors << LocaleFromUtf8(EscapeControls(in) + ":" + line) << "\n";
    }
    if (count > listed.size()) {
      errors << LocaleFromUtf8(FormatText(_("... and %zu more"), count - listed.size())) << "\n";
    }
  }
};

struct Conversion {
  std::string bytes;
  Findings invalid;    // bytes that are no text of the input's encoding
  Findings unheld;     // characters the output's encoding has no code for
};

// The input's place: a line ends at LF, a CR just before it belongs to the line end.
struct Place {
  size_t line = 1;
  size_t column = 1;
  void NextLine() {
    ++line;
    column = 1;
  }
};

// The length of the line end at `at` (CR LF or LF), or 0.
size_t LineEndAt(std::string_view text, size_t at) {
  if (text[at] == '\n') return 1;
  if (text[at] == '\r' && at + 1 < text.size() && text[at + 1] == '\n') return 2;
  return 0;
}

// The code point of one well-formed UTF-8 character.
unsigned CodePoint(std::string_view character) {
  const unsigned char first = static_cast<unsigned char>(character[0]);
  if (character.size() == 1) return first;
  unsigned value = first & (0x7Fu >> character.size());
  for (size_t k = 1; k < character.size(); ++k) {
    value = value << 6 | (static_cast<unsigned char>(character[k]) & 0x3Fu);
  }
  return value;
}

// The length of the well-formed UTF-8 character at `at`, or 0.
size_t Utf8CharacterAt(std::string_view text, size_t at) {
  const size_t length = Utf8SequenceLength(static_cast<unsigned char>(text[at]));
  if (length == 0 || at + length > text.size()) return 0;
  return IsUtf8(text.substr(at, length)) ? length : 0;
}

Conversion Cp932OfUtf8(std::string_view text, const std::optional<std::string>& replacement) {
  Conversion result;
  result.bytes.reserve(text.size() + text.size() / 16);
  if (text.substr(0, kByteOrderMark.size()) == kByteOrderMark) text.remove_prefix(3);
  Place place;
  std::string piece;
  size_t at = 0;
  while (at < text.size()) {
    if (const size_t end = LineEndAt(text, at)) {
      result.bytes += "\r\n";
      at += end;
      place.NextLine();
      continue;
    }
    const unsigned char byte = static_cast<unsigned char>(text[at]);
    if (byte < 0x80) {
      result.bytes.push_back(static_cast<char>(byte));
      ++at;
      ++place.column;
      continue;
    }
    const size_t length = Utf8CharacterAt(text, at);
    if (length == 0) {
      result.invalid.Add(place.line, place.column,
                         FormatText(_("byte 0x%s is not UTF-8"), Hex(byte, 2).c_str()));
      ++at;
      // The bytes that would have continued it go with it.
      while (at < text.size() && (static_cast<unsigned char>(text[at]) & 0xC0) == 0x80) ++at;
      ++place.column;
      continue;
    }
    const std::string_view character = text.substr(at, length);
    if (Cp932FromUtf8Exactly(character, piece) && !piece.empty()) {
      result.bytes += piece;
    } else {
      result.unheld.Add(place.line, place.column,
                        FormatText(_("U+%1$s %2$s has no Shift_JIS (CP932) code"),
                                   Hex(CodePoint(character), 4).c_str(),
                                   QuotedText(EscapeControls(character)).c_str()));
      if (replacement) result.bytes += *replacement;
    }
    at += length;
    ++place.column;
  }
  return result;
}

Conversion Utf8OfCp932(std::string_view text) {
  Conversion result;
  result.bytes.reserve(text.size() * 3 / 2);
  Place place;
  size_t at = 0;
  while (at < text.size()) {
    if (const size_t end = LineEndAt(text, at)) {
      result.bytes.push_back('\n');
      at += end;
      place.NextLine();
      continue;
    }
    const unsigned char byte = static_cast<unsigned char>(text[at]);
    if (byte < 0x80) {
      result.bytes.push_back(static_cast<char>(byte));
      ++at;
    } else if (IsLeadByte(byte) && at + 1 < text.size()) {
      const unsigned char trail = static_cast<unsigned char>(text[at + 1]);
      const std::string decoded = Utf8FromCp932Character(byte, trail);
      if (decoded == kDecodeFailure) {
        result.invalid.Add(place.line, place.column,
                           FormatText(_("0x%s is no Shift_JIS (CP932) character"),
                                      Hex(byte << 8 | trail, 4).c_str()));
      }
      result.bytes += decoded;
      at += 2;
    } else {
      const std::string decoded = Utf8FromCp932Character(byte);
      if (decoded == kDecodeFailure) {
        result.invalid.Add(place.line, place.column,
                           IsLeadByte(byte)
                               ? FormatText(_("the file ends after the first byte 0x%s of a "
                                              "double-byte character"),
                                            Hex(byte, 2).c_str())
                               : FormatText(_("byte 0x%s is no Shift_JIS (CP932) character"),
                                            Hex(byte, 2).c_str()));
      }
      result.bytes += decoded;
      ++at;
    }
    ++place.column;
  }
  return result;
}

// Whether the bytes are UTF-8 that is not also plain ASCII (which both encodings read alike).
bool IsUtf8BeyondAscii(std::string_view bytes) {
  bool beyond = false;
  for (char c : bytes) beyond = beyond || static_cast<unsigned char>(c) >= 0x80;
  return beyond && IsUtf8(bytes);
}

// Why OUT may not be written, or nothing: it must be a regular file or nothing yet, and not
// the input under another name.
std::optional<std::string> OutputRefusal(const ConvertRequest& request) {
  struct stat out;
  if (stat(request.out.c_str(), &out) != 0) {
    if (errno == ENOENT || errno == ENOTDIR) return std::nullopt;  // BeginSave tells the rest
    return FormatText(_("cannot write %1$s: %2$s"), QuotedText(request.out).c_str(),
                      std::strerror(errno));
  }
  if (S_ISDIR(out.st_mode)) {
    return FormatText(_("%s is a folder"), QuotedText(request.out).c_str());
  }
  if (!S_ISREG(out.st_mode)) {
    return FormatText(_("%s is not a regular file"), QuotedText(request.out).c_str());
  }
  struct stat in;
  if (stat(request.in.c_str(), &in) == 0 && in.st_dev == out.st_dev && in.st_ino == out.st_ino) {
    return FormatText(_("%1$s is the input file %2$s: the output goes to another file"),
                      QuotedText(request.out).c_str(), QuotedText(request.in).c_str());
  }
  return std::nullopt;
}

// What stopped a save before it began, from the error number BeginSave raises.
std::string SaveRefusal(int number) {
  switch (number) {
    case 61:
      return _("the disk is full");
    case 64:
      return _("the name is too long");
    case 67:
      return _("too many files are open");
    case 70:
      return _("it may not be written");
    case 75:
      return _("it is not a regular file");
    case 76:
      return _("its folder is not there");
    case 7:
      return _("out of memory");
    default:
      return FormatText(_("error %d"), number);
  }
}

// Puts the bytes at OUT through a new file beside it that takes OUT's name once it is whole
// on the disk; nothing, or why not.
std::optional<std::string> WriteWhole(const std::string& out, const std::string& bytes) {
  const std::string named = QuotedText(out);
  PendingSave save;
  try {
    save = BeginSave(out);
  } catch (const FatalError& error) {
    return FormatText(_("cannot write %1$s: %2$s"), named.c_str(),
                      SaveRefusal(error.number).c_str());
  }
  if (save.inPlace) {
    // The safe save would rewrite a file of several links, or one in a folder that takes no
    // new file, in place; a conversion never leaves OUT half-written.
    AbandonSave(save);
    return FormatText(
        _("cannot write %s whole: it has other hard links, or its folder takes no new file"),
        named.c_str());
  }
  if (const int errorNumber = FinishSave(save, bytes)) {
    return FormatText(_("cannot write %1$s: %2$s"), named.c_str(), std::strerror(errorNumber));
  }
  return std::nullopt;
}

}  // namespace

int ConvertTextFile(const ConvertRequest& request, std::ostream& report, std::ostream& errors) {
  auto refuse = [&](const std::string& why) {
    errors << LocaleFromUtf8(FormatText(_("velk: %s; nothing written"), why.c_str())) << "\n";
    return 1;
  };
  if (std::optional<std::string> refusal = OutputRefusal(request)) return refuse(*refusal);
  std::string text;
  std::string reason;
  if (!ReadInputFile(request.in, text, reason)) {
    return refuse(
        FormatText(_("cannot read %1$s: %2$s"), QuotedText(request.in).c_str(), reason.c_str()));
  }
  const std::string in = QuotedText(request.in);
  Conversion conversion;
  if (request.toUtf8) {
    if (text.substr(0, kByteOrderMark.size()) == kByteOrderMark || IsUtf8BeyondAscii(text)) {
      return refuse(FormatText(_("%s is already UTF-8"), in.c_str()));
    }
    conversion = Utf8OfCp932(text);
    if (conversion.invalid.count > 0) {
      conversion.invalid.Print(request.in, errors);
      return refuse(
          FormatText(TranslatedPlural("%1$s is not Shift_JIS (CP932) text: %2$zu bad character",
                                      "%1$s is not Shift_JIS (CP932) text: %2$zu bad characters",
                                      conversion.invalid.count),
                     in.c_str(), conversion.invalid.count));
    }
  } else {
    conversion = Cp932OfUtf8(text, request.replacement);
    if (conversion.invalid.count > 0) {
      if (Utf8OfCp932(text).invalid.count == 0) {
        return refuse(FormatText(_("%s is already Shift_JIS (CP932)"), in.c_str()));
      }
      conversion.invalid.Print(request.in, errors);
      return refuse(FormatText(
          TranslatedPlural("%1$s is not UTF-8 text: %2$zu bad byte",
                           "%1$s is not UTF-8 text: %2$zu bad bytes", conversion.invalid.count),
          in.c_str(), conversion.invalid.count));
    }
    if (conversion.unheld.count > 0) {
      conversion.unheld.Print(request.in, errors);
      const size_t count = conversion.unheld.count;
      if (!request.replacement) {
        return refuse(
            FormatText(TranslatedPlural("%1$zu character of %2$s has no Shift_JIS (CP932) code "
                                        "(--replace=CHAR writes CHAR in their place)",
                                        "%1$zu characters of %2$s have no Shift_JIS (CP932) code "
                                        "(--replace=CHAR writes CHAR in their place)",
                                        count),
                       count, in.c_str()));
      }
      const std::string by = QuotedText(Utf8FromCp932(*request.replacement));
      report << LocaleFromUtf8(
                    FormatText(TranslatedPlural("%1$zu character replaced by %2$s",
                                                "%1$zu characters replaced by %2$s", count),
                               count, by.c_str()))
             << "\n";
    }
  }
  if (std::optional<std::string> refusal = WriteWhole(request.out, conversion.bytes)) {
    return refuse(*refusal);
  }
  return 0;
}

}  // namespace velk::tools
