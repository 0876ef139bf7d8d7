#include "console/records/play_record.h"

#include <cctype>
#include <cstdio>

#include "console/services/clock.h"
#include "console/services/encoding.h"
#include "console/services/file_digest.h"
#include "console/services/escaped_text.h"
#include "console/records/frames.h"
#include "console/services/input_file.h"
#include "console/services/messages.h"
#include "console/machine/key_text.h"
#include "console/services/run_end.h"
#include "console/records/record_output.h"

namespace velk {
namespace {

// The longest line of a record that is read; a longer one is refused, unless it is a comment.
constexpr size_t kLongestRecordLine = size_t{64} << 10;

// The record being written: its file, and what waits to be written.
struct Writer {
  RecordOutput file{N_("velk: cannot write the record %s: %s\n")};
  std::string heldLead;                  // a lead byte taken, waiting for the byte after it
  std::optional<TimeReadings> heldTime;  // readings that gave one time, so far
};
Writer writer;

// Where the replay is in its time readings.
size_t replayRun = 0;
uint64_t replayTaken = 0;  // readings taken from the run replayRun

bool SameTime(const TimeOfDay& a, const TimeOfDay& b) {
  return a.hours == b.hours && a.minutes == b.minutes && a.seconds == b.seconds &&
         a.hundredths == b.hundredths;
}

void Write(const std::string& text) { writer.file.Write(text); }

void WriteHeldTime() {
  if (!writer.heldTime) return;
  std::string line = "time " + ClockText(writer.heldTime->time);
  if (writer.heldTime->count > 1) line += " *" + std::to_string(writer.heldTime->count);
  Write(line + "\n");
  writer.heldTime.reset();
}

void WriteKeyLine(const std::string& keys) { Write("key " + TextOfKeys(keys) + "\n"); }

// Flushes the file; false (said on stderr, the file closed) when anything written so far
// did not reach it.
bool Flushed() {
  if (writer.file.Flush()) return true;
  writer = Writer{};
  return false;
}

// A text of the command for the record's lines: each byte below 0x20, 0x7F and each byte
// that is no part of a UTF-8 character as \xHH, and with `backslashes` a \ as \\, so that
// the line stays one UTF-8 line.
std::string Escaped(const std::string& text, bool backslashes) {
  std::string out;
  size_t i = 0;
  auto hex = [&](unsigned char byte) {
    char code[5];
    std::snprintf(code, sizeof code, "\\x%02X", byte);
    out += code;
  };
  while (i < text.size()) {
    const unsigned char byte = static_cast<unsigned char>(text[i]);
    if (byte < 0x20 || byte == 0x7F) {
      hex(byte);
      ++i;
    } else if (byte == '\\' && backslashes) {
      out += "\\\\";
      ++i;
    } else if (byte < 0x80) {
      out.push_back(static_cast<char>(byte));
      ++i;
    } else {
      size_t length = Utf8SequenceLength(byte);
      size_t present = 1;
      while (present < length && i + present < text.size() &&
             (static_cast<unsigned char>(text[i + present]) & 0xC0) == 0x80) {
        ++present;
      }
      if (length == 0 || present < length) {
        hex(byte);
        ++i;
      } else {
        out.append(text, i, length);
        i += length;
      }
    }
  }
  return out;
}

// The words as written by Escaped with backslashes; nothing for a bad escape.
std::optional<std::string> Unescaped(const std::string& text) {
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '\\') {
      out.push_back(text[i]);
    } else if (i + 1 < text.size() && text[i + 1] == '\\') {
      out.push_back('\\');
      ++i;
    } else if (i + 3 < text.size() && text[i + 1] == 'x' &&
               std::isxdigit(static_cast<unsigned char>(text[i + 2])) &&
               std::isxdigit(static_cast<unsigned char>(text[i + 3]))) {
      out.push_back(static_cast<char>(std::stoi(text.substr(i + 2, 2), nullptr, 16)));
      i += 3;
    } else {
      return std::nullopt;
    }
  }
  return out;
}

// "HH:MM:SS.hh" or "HH:MM:SS.hh *COUNT", COUNT from 1.
std::optional<TimeReadings> ParseReadings(const std::string& text) {
  const size_t blank = text.find(' ');
  std::optional<TimeOfDay> time = ParseClock(text.substr(0, blank));
  if (!time) return std::nullopt;
  TimeReadings readings{*time, 1};
  if (blank == std::string::npos) return readings;
  const std::string count = text.substr(blank + 1);
  if (count.size() < 2 || count.size() > 19 || count[0] != '*') return std::nullopt;
  readings.count = 0;
  for (size_t i = 1; i < count.size(); ++i) {
    if (count[i] < '0' || count[i] > '9') return std::nullopt;
    readings.count = readings.count * 10 + static_cast<uint64_t>(count[i] - '0');
  }
  if (readings.count == 0) return std::nullopt;
  return readings;
}

// Reads one line of a record into it; the error when the line is malformed.
std::optional<std::string> ReadLine(const std::string& line, int number, PlayRecord& record,
                                    bool& hadWords) {
  if (line.empty() || line[0] == '#') return std::nullopt;
  const size_t blank = line.find(' ');
  const std::string keyword = line.substr(0, blank);
  const std::string rest = blank == std::string::npos ? "" : line.substr(blank + 1);
  if (keyword == "words") {
    if (hadWords) return _("a second words line");
    std::optional<std::string> words = Unescaped(rest);
    if (!words) return _("bad escape in the words line (use \\\\ or \\xHH)");
    record.words = *words;
    hadWords = true;
  } else if (keyword == "option") {
    if (rest.empty()) return _("an option line with no option");
    record.options.push_back(RecordedOption{rest, number});
  } else if (keyword == "clock") {
    if (record.clock) return _("a second clock line");
    if (!record.times.empty()) return _("a clock line in a record with time lines");
    record.clock = ParseClock(rest);
    if (!record.clock) return FormatText(_("bad clock %s (HH:MM:SS.hh)"), QuotedText(rest).c_str());
  } else if (keyword == "character" || keyword == "quest") {
    for (const RecordedFile& file : record.files) {
      if (file.role == keyword) return FormatText(_("a second %s line"), keyword.c_str());
    }
    // The name is there for the reader of the record; the digest alone is compared.
    const bool digits = rest.size() >= 17 && rest[16] == ' ' &&
                        rest.find_first_not_of("0123456789abcdef") >= 16;
    std::optional<std::string> name = digits ? Unescaped(rest.substr(17)) : std::nullopt;
    if (!digits || !name || name->empty()) {
      return FormatText(_("bad %s line (16 hexadecimal digits of its digest, then its name)"),
                        keyword.c_str());
    }
    const uint64_t digest = std::stoull(rest.substr(0, 16), nullptr, 16);
    record.files.push_back(RecordedFile{keyword, digest, number});
  } else if (keyword == "key") {
    if (rest.empty()) return _("a key line with no key");
    // Every character must stand for Shift_JIS bytes (an escape stands for any byte).
    if (Utf8FromCp932(Cp932FromUtf8(rest)) != rest) {
      return _("the key line holds a character with no Shift_JIS form");
    }
    std::optional<std::string> keys = KeysFromText(rest);
    if (!keys) return _("bad escape in the key line (use \\r \\n \\e \\b \\t \\\\ or \\xHH)");
    // One key a line, as the record writes them: a byte, or a lead byte and the one after it.
    if (keys->size() > 2 ||
        (keys->size() == 2 && !IsLeadByte(static_cast<unsigned char>((*keys)[0])))) {
      return FormatText(
          _("the key line %s holds more than one key (one character or one escape a line)"),
          QuotedText(rest).c_str());
    }
    record.keys += *keys;
  } else if (keyword == "time") {
    if (record.clock) return _("a time line in a record with a clock line");
    std::optional<TimeReadings> readings = ParseReadings(rest);
    if (!readings) {
      return FormatText(_("bad time %s (HH:MM:SS.hh, then *COUNT for so many readings)"),
                        QuotedText(rest).c_str());
    }
    record.times.push_back(*readings);
  } else {
    return FormatText(_("%s is no line of a record (words, option, clock, character, quest, "
                        "key, time, or # for a comment)"),
                      QuotedText(Escaped(keyword, true)).c_str());
  }
  return std::nullopt;
}

}  // namespace

std::string ClockText(const TimeOfDay& time) {
  char text[16];
  std::snprintf(text, sizeof text, "%02d:%02d:%02d.%02d", time.hours % 100, time.minutes % 100,
                time.seconds % 100, time.hundredths % 100);
  return text;
}

bool StartPlayRecord() {
  writer = Writer{};
  replayRun = 0;
  replayTaken = 0;
  const RecordSettings& record = console.settings.record;
  if (record.path.empty()) return true;
  if (!writer.file.Open(record.path)) return false;
  Write("# " + Escaped(record.command, false) + "\n");
  Write(record.words.empty() ? "words\n" : "words " + Escaped(record.words, true) + "\n");
  for (const std::string& option : record.options) Write("option " + option + "\n");
  if (console.settings.clock) Write("clock " + ClockText(*console.settings.clock) + "\n");
  // Written at once, so that a record that cannot be written stops the run before
  // anything happens.
  return Flushed();
}

void RecordTakenKey(uint8_t byte) {
  if (!writer.file.IsOpen()) return;
  WriteHeldTime();
  writer.heldLead.push_back(static_cast<char>(byte));
  // A lead byte waits for the byte after it, so that the character is one line.
  if (writer.heldLead.size() == 1 && IsLeadByte(byte)) return;
  WriteKeyLine(writer.heldLead);
  writer.heldLead.clear();
}

void RecordRunFile(const std::string& role, uint64_t digest, const std::string& name) {
  if (!writer.file.IsOpen()) return;
  WriteHeldTime();
  Write(role + " " + DigestText(digest) + " " + Escaped(name, true) + "\n");
}

std::optional<TimeOfDay> NextReplayedTime() {
  const std::vector<TimeReadings>& times = console.settings.replayTimes;
  if (times.empty()) return std::nullopt;
  if (replayRun >= times.size()) return times.back().time;
  const TimeOfDay time = times[replayRun].time;
  if (++replayTaken >= times[replayRun].count) {
    ++replayRun;
    replayTaken = 0;
  }
  return time;
}

void RecordTimeReading(const TimeOfDay& time) {
  if (!writer.file.IsOpen()) return;
  if (writer.heldTime && SameTime(writer.heldTime->time, time)) {
    ++writer.heldTime->count;
    return;
  }
  WriteHeldTime();
  writer.heldTime = TimeReadings{time, 1};
}

void FlushPlayRecord() {
  if (!writer.file.IsOpen()) return;
  WriteHeldTime();
  if (!Flushed()) throw RunEnded{kRecordFailedStatus};
}

bool ClosePlayRecord(int status) {
  if (!writer.file.IsOpen()) return true;
  WriteHeldTime();
  if (!writer.heldLead.empty()) WriteKeyLine(writer.heldLead);
  Write("# the run ended with status " + std::to_string(status) + "\n");
  const bool closed = writer.file.Close();
  writer = Writer{};
  return closed;
}

std::optional<PlayRecord> ReadPlayRecord(const std::string& path, std::string& error) {
  // Only a regular file of a bounded size, read a line at a time, each line held only up to
  // kLongestRecordLine: a device or a FIFO might never end, a huge line would be held whole.
  InputLines file;
  std::string problem;
  if (!file.Open(path, problem)) {
    error = FormatText(_("cannot read the record %s: %s"), path.c_str(), problem.c_str());
    return std::nullopt;
  }
  PlayRecord record;
  bool hadWords = false;
  bool holdsAny = false;  // a line that is no comment and not blank
  std::string line;
  bool cut = false;
  for (int number = 1; file.Next(line, kLongestRecordLine, cut, problem); ++number) {
    // A comment is passed over whatever its length (the command it holds may be long).
    if (cut && line[0] != '#') {
      error = path + ":" + std::to_string(number) + ": " +
              FormatText(_("a line longer than %zu KiB, the most a record's line holds"),
                         kLongestRecordLine / 1024);
      return std::nullopt;
    }
    if (std::optional<std::string> wrong = ReadLine(line, number, record, hadWords)) {
      error = path + ":" + std::to_string(number) + ": " + *wrong;
      return std::nullopt;
    }
    holdsAny = holdsAny || (!line.empty() && line[0] != '#');
  }
  if (!problem.empty()) {
    error = FormatText(_("cannot read the record %s: %s"), path.c_str(), problem.c_str());
    return std::nullopt;
  }
  if (!holdsAny) {
    error = path + ": " + _("the record is empty (no words line, nothing but comments)");
    return std::nullopt;
  }
  return record;
}

}  // namespace velk
