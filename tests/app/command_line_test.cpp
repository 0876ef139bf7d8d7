// The command line: which lines are taken and what they set, the error text of each line
// that is refused, the --keys escapes and the usage text.
#include "app/command_line.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

namespace velk {
namespace {

// Bytes outside printable ASCII as \xHH, so that a difference in the keys or the tail
// shows in the failure message.
std::string Visible(const std::string& bytes) {
  std::string out;
  // Taken as unsigned, the byte 0x82 prints as \x82. As a signed char it would reach %02X as a
  // negative int and print as FFFFFF82, cut off by the small buffer.
  for (unsigned char c : bytes) {
    // The backslash is escaped too, as \x5C, so each backslash in the result starts an escape of
    // fixed length and two different inputs cannot give the same text.
    if (c >= 0x20 && c < 0x7F && c != '\\') {
      out.push_back(static_cast<char>(c));
    } else {
      // Room for the backslash, the x, two digits and the closing NUL.
      char hex[5];
      std::snprintf(hex, sizeof hex, "\\x%02X", c);
      out += hex;
    }
  }
  return out;
}

// The switch has no default, so a compiler that warns of unhandled enumerators points here when a
// tool is added without a name. A value with no case gives "?".
const char* ToolName(Tool tool) {
  switch (tool) {
    case Tool::kRun:
      return "run";
    case Tool::kCheck:
      return "check";
    case Tool::kShow:
      return "show";
    case Tool::kMake:
      return "make";
    case Tool::kConvert:
      return "convert";
    case Tool::kHelp:
      return "help";
    case Tool::kVersion:
      return "version";
    case Tool::kOutline:
      return "outline";
  }
  return "?";
}

// The names are the words the --display option itself takes, so an expected entry reads like the
// argument that sets it. As in ToolName, the switch has no default and a value without a case
// gives "?".
const char* DisplayName(DisplayChoice display) {
  switch (display) {
    case DisplayChoice::kAuto:
      return "auto";
    case DisplayChoice::kWindow:
      return "window";
    case DisplayChoice::kTerminal:
      return "terminal";
    case DisplayChoice::kHeadless:
      return "headless";
  }
  return "?";
}

// Every field of the line that differs from a default-made CommandLine, one "name=value"
// each: a case names what the line sets, and anything else it sets fails the case.
std::vector<std::string> Changes(const CommandLine& line) {
  // The defaults come from the struct and are not repeated here. An option that gives a field its
  // default value therefore leaves no entry: --scale=2 and --display=auto both expect nothing but
  // the title.
  const CommandLine plain;
  // The entries come in the order of the statements below, whatever the order of the arguments,
  // and the cases compare whole lists. "HERO --fast" thus expects display.fast=1, then the title,
  // then the tail. A new field needs its place here and the same place in the expected lists.
  std::vector<std::string> out;
  // Writes the value and not just the name, so that a flag whose default is true would show as
  // name=0 when a line turns it off.
  auto flag = [&](const char* name, bool value, bool initial) {
    if (value != initial) out.push_back(std::string(name) + "=" + (value ? "1" : "0"));
  };
  if (line.tool != plain.tool) out.push_back(std::string("tool=") + ToolName(line.tool));
  if (line.display != plain.display) {
    out.push_back(std::string("display=") + DisplayName(line.display));
  }
  flag("noShell", line.settings.noShell, plain.settings.noShell);
  flag("practice", line.settings.practice, plain.settings.practice);
  flag("calm", line.settings.calm, plain.settings.calm);
  // The clock has no default to compare with: it is an optional, and a time given at all is shown,
  // midnight included.
  if (line.settings.clock) {
    const TimeOfDay& t = *line.settings.clock;
    char text[32];
    // Each part takes two digits, so --clock=07:08:09 shows as 07:08:09.00 and the hundredths of
    // 07:08:09.10 cannot be taken for a 1.
    std::snprintf(text, sizeof text, "clock=%02d:%02d:%02d.%02d", t.hours, t.minutes, t.seconds,
                  t.hundredths);
    out.push_back(text);
  }
  // An empty path is the same as no path: --trace= sets nothing that shows, and --snapshots,
  // --record and --transcript are reported by the same rule.
  if (line.settings.tracePath != plain.settings.tracePath) {
    out.push_back("trace=" + line.settings.tracePath);
  }
  if (line.settings.snapshotsDir != plain.settings.snapshotsDir) {
    out.push_back("snapshots=" + line.settings.snapshotsDir);
  }
  // Each part of the record's head is reported by itself, so a line without --record fails its
  // case if it fills any of them. That is why --no-shell alone expects a playOption entry but no
  // record.option.
  const RecordSettings& record = line.settings.record;
  if (!record.path.empty()) out.push_back("record=" + record.path);
  if (!record.command.empty()) out.push_back("record.command=" + record.command);
  if (!record.words.empty()) out.push_back("record.words=" + record.words);
  for (const std::string& option : record.options) out.push_back("record.option=" + option);
  if (!line.settings.transcriptPath.empty()) {
    out.push_back("transcript=" + line.settings.transcriptPath);
  }
  // Shows only that there are readings. Their times and counts are compared one by one at the end
  // of TakeReplayTest.
  if (!line.settings.replayTimes.empty()) out.push_back("replayTimes");
  if (!line.replayPath.empty()) out.push_back("replay=" + line.replayPath);
  // The options that change the play are listed by their whole names even when abbreviated:
  // --no-sh expects playOption=--no-shell.
  for (const std::string& option : line.playOptions) out.push_back("playOption=" + option);
  if (line.displayOptions.scale != plain.displayOptions.scale) {
    out.push_back("scale=" + std::to_string(line.displayOptions.scale));
  }
  flag("fullscreen", line.displayOptions.fullscreen, plain.displayOptions.fullscreen);
  if (line.displayOptions.ambiguousWidth != plain.displayOptions.ambiguousWidth) {
    out.push_back("ambiguousWidth=" + std::to_string(line.displayOptions.ambiguousWidth));
  }
  flag("display.fast", line.displayOptions.fast, plain.displayOptions.fast);
  // The speed is an optional, so one that was given shows whatever its value. %g leaves out
  // needless zeros: 2.5 shows as speed=2.5 and 2 as speed=2.
  if (line.speed) {
    char text[32];
    std::snprintf(text, sizeof text, "speed=%g", *line.speed);
    out.push_back(text);
  }
  flag("display.mute", line.displayOptions.mute, plain.displayOptions.mute);
  if (line.displayOptions.title != plain.displayOptions.title) {
    out.push_back("title=" + line.displayOptions.title);
  }
  // No keys and empty keys are different results: --keys= expects the entry "keys=" with nothing
  // after it, while a line without the option expects no entry at all.
  if (line.keys) out.push_back("keys=" + Visible(*line.keys));
  // The tail holds Shift_JIS bytes, which would be garbled in a UTF-8 failure message, so it goes
  // through Visible. The title above is UTF-8 and is shown as it is.
  if (line.tail != plain.tail) out.push_back("tail=" + Visible(line.tail));
  for (const std::string& file : line.files) out.push_back("file=" + file);
  // The text is fixed: whatever differs from the default format is written as json, so a third
  // format would need a name of its own here.
  if (line.format != plain.format) out.push_back("format=json");
  return out;
}

// The brackets mark where each argument starts and ends, so that an empty one, [], or one with a
// blank in it, [--scale= 2], can be read off the failure message.
std::string Joined(const std::vector<std::string>& arguments) {
  std::string out;
  for (const std::string& argument : arguments) out += "[" + argument + "]";
  return out;
}

// A keys file of its own for each test process: ctest runs the tests side by side.
class KeysFile {
 public:
  // The name depends on the process alone: two of these living at once in one process would share
  // a file, and the first to go would delete it under the other. Each test here makes one at most.
  explicit KeysFile(const std::string& bytes)
      : path_(::testing::TempDir() + "velk-keys-" + std::to_string(getpid())) {
    // The stream is a temporary, closed at the end of this statement, so the bytes are in the file
    // before a test hands its path on. Binary mode keeps the CR and the other control bytes as
    // given.
    std::ofstream(path_, std::ios::binary) << bytes;
  }
  // Removes the file also when a failed ASSERT leaves the test early.
  ~KeysFile() { std::remove(path_.c_str()); }
  const std::string& path() const { return path_; }

 private:
  std::string path_;
};

// A line that has to be taken, and everything it has to set.
struct Accepted {
  // What follows the program's name, already split as a shell would split it. The parser puts the
  // "velk" of record.command there itself.
  std::vector<std::string> arguments;
  // The full list Changes has to give, in the order of its statements.
  std::vector<std::string> changes;
};

// Every case goes through ParseCommandLine alone, which only notes the path of a replay: r.txt is
// written by no test here and its cases still pass. What the record then adds to the line is the
// matter of TakeReplayTest.
TEST(ParseCommandLineTest, AcceptedLinesSetTheirFields) {
  // The file's bytes are the keys themselves, with no escapes to read: a real CR and a real Esc,
  // expected back as \x0D and \x1B.
  const KeysFile keysFile("ab\r\x1B");
  // When an option is repeated the last one counts: --keys=z after --keys-file gives z, and
  // --check --show gives the show tool. An empty line still sets the title "velk", as do help and
  // version, but check, show and outline leave the title unset. Words are joined by one blank,
  // empty ones included: "" and "it's" give the tail " it's", and the title names them ".KMB" and
  // "it's.VLK". In the same case record.command quotes the empty word as '' and the apostrophe as
  // '\'', so that a shell would read the same arguments back.
  const std::vector<Accepted> cases = {
      {{}, {"title=velk"}},
      {{"HERO"}, {"title=velk - HERO.KMB", "tail=HERO"}},
      {{"HERO", "SAMPLE"}, {"title=velk - HERO.KMB / SAMPLE.VLK", "tail=HERO SAMPLE"}},
      {{"HERO", "SAMPLE", "more"}, {"title=velk - HERO.KMB / SAMPLE.VLK", "tail=HERO SAMPLE more"}},
      // The words are joined in Shift_JIS; the title keeps them as given.
      {{"\xE3\x81\x82"}, {"title=velk - \xE3\x81\x82.KMB", "tail=\\x82\\xA0"}},
      // Options stand anywhere among the words, until "--".
      {{"HERO", "--fast"}, {"display.fast=1", "title=velk - HERO.KMB", "tail=HERO"}},
      {{"HERO", "--no-shell", "T2"},
       {"noShell=1", "playOption=--no-shell", "title=velk - HERO.KMB / T2.VLK", "tail=HERO T2"}},
      {{"HERO", "T2", "--no-shell"},
       {"noShell=1", "playOption=--no-shell", "title=velk - HERO.KMB / T2.VLK", "tail=HERO T2"}},
      {{"--", "--fast"}, {"title=velk - --fast.KMB", "tail=--fast"}},
      {{"HERO", "--", "--fast"}, {"title=velk - HERO.KMB / --fast.VLK", "tail=HERO --fast"}},
      {{"--mute", "--", "HERO"}, {"display.mute=1", "title=velk - HERO.KMB", "tail=HERO"}},
      {{"-"}, {"title=velk - -.KMB", "tail=-"}},
      // A value in the next argument, and abbreviations that name one option.
      {{"--display", "headless"}, {"display=headless", "title=velk"}},
      {{"--no-sh"}, {"noShell=1", "playOption=--no-shell", "title=velk"}},
      {{"--fa"}, {"display.fast=1", "title=velk"}},
      {{"--display=auto"}, {"title=velk"}},
      {{"--display=window"}, {"display=window", "title=velk"}},
      {{"--display=terminal"}, {"display=terminal", "title=velk"}},
      {{"--display=headless"}, {"display=headless", "title=velk"}},
      {{"--display=window", "--display=auto"}, {"title=velk"}},
      {{"--fast"}, {"display.fast=1", "title=velk"}},
      {{"--mute"}, {"display.mute=1", "title=velk"}},
      {{"--calm"}, {"calm=1", "title=velk"}},
      {{"HERO", "--ca"}, {"calm=1", "title=velk - HERO.KMB", "tail=HERO"}},
      {{"--no-shell"}, {"noShell=1", "playOption=--no-shell", "title=velk"}},
      {{"--practice"}, {"practice=1", "playOption=--practice", "title=velk"}},
      {{"--fullscreen"}, {"fullscreen=1", "title=velk"}},
      {{"--clock=07:08:09.10"}, {"clock=07:08:09.10", "title=velk"}},
      {{"--clock=07:08:09"}, {"clock=07:08:09.00", "title=velk"}},
      {{"--trace=t.txt"}, {"trace=t.txt", "title=velk"}},
      {{"--trace="}, {"title=velk"}},
      {{"--trace=a=b"}, {"trace=a=b", "title=velk"}},
      {{"--snapshots=shots"}, {"snapshots=shots", "title=velk"}},
      // A record's head: the command as given (quoted where a shell would split it), the
      // words, and the options that change the play, by their whole names.
      {{"--record=play.txt", "HERO", "SAMPLE"},
       {"record=play.txt", "record.command=velk --record=play.txt HERO SAMPLE",
        "record.words=HERO SAMPLE", "title=velk - HERO.KMB / SAMPLE.VLK", "tail=HERO SAMPLE"}},
      {{"--rec", "p", "--no-sh", "--clock=07:08:09", "--fast", "HERO"},
       {"noShell=1", "clock=07:08:09.00", "record=p",
        "record.command=velk --rec p --no-sh --clock=07:08:09 --fast HERO", "record.words=HERO",
        "record.option=--no-shell", "playOption=--no-shell", "display.fast=1",
        "title=velk - HERO.KMB", "tail=HERO"}},
      {{"--record=p", "--display=headless", "--keys=a b\\r", "", "it's"},
       {"display=headless", "record=p",
        "record.command=velk --record=p --display=headless '--keys=a b\\r' '' 'it'\\''s'",
        "record.words= it's", "title=velk - .KMB / it's.VLK", "keys=a b\\x0D", "tail= it's"}},
      {{"--record=p", "--display=window"},
       {"display=window", "record=p", "record.command=velk --record=p --display=window",
        "title=velk"}},
      {{"--record="}, {"title=velk"}},
      {{"--transcript=t.txt"}, {"transcript=t.txt", "title=velk"}},
      {{"--transcript", "t.txt", "HERO"},
       {"transcript=t.txt", "title=velk - HERO.KMB", "tail=HERO"}},
      // A replay: its words, keys and play come from the record, read afterwards.
      {{"--replay=r.txt"}, {"replay=r.txt", "title=velk"}},
      {{"--replay=r.txt", "--display=headless", "--fast", "--trace=t", "--snapshots=s",
        "--transcript=tr", "--mute"},
       {"display=headless", "trace=t", "snapshots=s", "transcript=tr", "replay=r.txt",
        "display.fast=1", "display.mute=1", "title=velk"}},
      {{"--replay=r.txt", "--check", "A.VLK"}, {"tool=check", "replay=r.txt", "file=A.VLK"}},
      {{"--scale=1"}, {"scale=1", "title=velk"}},
      {{"--scale=16"}, {"scale=16", "title=velk"}},
      {{"--scale=007"}, {"scale=7", "title=velk"}},
      {{"--scale=2"}, {"title=velk"}},
      {{"--ambiguous-width=narrow"}, {"ambiguousWidth=1", "title=velk"}},
      {{"--ambiguous-width=wide"}, {"ambiguousWidth=2", "title=velk"}},
      {{"--ambiguous-width=wide", "--ambiguous-width=auto"}, {"title=velk"}},
      {{"--amb", "wide"}, {"ambiguousWidth=2", "title=velk"}},
      {{"--display=headless", "--keys=a\\r\\n\\e\\b\\t\\\\\\x41\\xfF"},
       {"display=headless", "title=velk", "keys=a\\x0D\\x0D\\x1B\\x08\\x09\\x5CA\\xFF"}},
      {{"--keys=x", "--display=headless"}, {"display=headless", "title=velk", "keys=x"}},
      {{"--display=headless", "--keys="}, {"display=headless", "title=velk", "keys="}},
      {{"--display=headless", "--keys=\xE3\x81\x82"},
       {"display=headless", "title=velk", "keys=\\x82\\xA0"}},
      {{"--display=headless", "--keys-file=" + keysFile.path()},
       {"display=headless", "title=velk", "keys=ab\\x0D\\x1B"}},
      {{"--display=headless", "--keys-file=" + keysFile.path(), "--keys=z"},
       {"display=headless", "title=velk", "keys=z"}},
      // The tools take the words as files and leave the title alone.
      {{"--check", "A.VLK"}, {"tool=check", "file=A.VLK"}},
      {{"--check", "A.VLK", "B.VLK"}, {"tool=check", "file=A.VLK", "file=B.VLK"}},
      {{"--fast", "--check", "A.VLK"}, {"tool=check", "display.fast=1", "file=A.VLK"}},
      {{"--keys=x", "--check", "A.VLK"}, {"tool=check", "keys=x", "file=A.VLK"}},
      {{"--show", "HERO.KMB"}, {"tool=show", "file=HERO.KMB"}},
      {{"--check", "--show", "HERO.KMB"}, {"tool=show", "file=HERO.KMB"}},
      {{"--show", "--check", "A.VLK", "B.VLK"}, {"tool=check", "file=A.VLK", "file=B.VLK"}},
      {{"A.VLK", "--check", "B.VLK"}, {"tool=check", "file=A.VLK", "file=B.VLK"}},
      {{"--outline", "A.VLK"}, {"tool=outline", "file=A.VLK"}},
      {{"--format=json", "A.VLK", "--outline"}, {"tool=outline", "file=A.VLK", "format=json"}},
      {{"--outline", "--format=json", "--format=text", "A.VLK"}, {"tool=outline", "file=A.VLK"}},
      {{"--help"}, {"tool=help", "title=velk"}},
      {{"-h"}, {"tool=help", "title=velk"}},
      {{"--version"}, {"tool=version", "title=velk"}},
      {{"-V"}, {"tool=version", "title=velk"}},
      {{"--version", "--help", "HERO"}, {"tool=help", "title=velk - HERO.KMB", "tail=HERO"}},
  };
  // The cases do not depend on each other: each parses its own arguments into a new line.
  for (const Accepted& c : cases) {
    // Made anew for each case, so that the text of one refusal cannot turn up in the message of
    // another.
    std::string error;
    const auto line = ParseCommandLine(c.arguments, error);
    // An ASSERT, because the next statement reads *line. It leaves the whole test, so the cases
    // after a refused one are not tried until that one is mended.
    ASSERT_TRUE(line.has_value()) << Joined(c.arguments) << ": " << error;
    EXPECT_EQ(Changes(*line), c.changes) << Joined(c.arguments);
  }
}

// A line that has to be refused, with the reason given for it.
struct Refused {
  std::vector<std::string> arguments;
  // The bare reason. The "velk: " before it and the hint "; try 'velk --help'" after it are not
  // part of the parser's text; the test through the real program compares them.
  std::string error;
};

// A refused line has to give no value and one exact text, so a change in the wording of a message
// needs the same change here.
TEST(ParseCommandLineTest, RefusedLinesSayWhy) {
  // This is the text as shown to the user: each doubled backslash stands for one.
  const std::string badEscape = "bad escape in --keys (use \\r \\n \\e \\b \\t \\\\ or \\xHH)";
  // The part that follows the bad value, which each case writes out in quotes before it.
  const std::string badDisplay = " (auto|window|terminal|headless)";
  // An empty file that can be read: the cases with its path are then refused for the option's
  // place in the line, and not because the file is missing.
  const KeysFile noKeys("");
  // Options are judged from left to right and the first fault is the one told: "--bogus
  // --display=tv" names --bogus, "--display=tv --bogus" the display. Rules between options wait
  // for the end of the line, so --keys=x may stand before --display=headless, but is refused when
  // a later --display=auto replaces it. An abbreviation must fit one option: --fa is --fast, while
  // --f fits four. Ranges are tried just outside their ends: 0 and 17 for --scale, 1025 for
  // --speed. "1e3" is refused for its form, although 1000 lies within the range.
  const std::vector<Refused> cases = {
      {{"--bogus"}, "unknown option '--bogus'"},
      {{"--Fast"}, "unknown option '--Fast'"},
      {{"--=x"}, "unknown option '--=x'"},
      {{"---fast"}, "unknown option '---fast'"},
      {{"-x"}, "unknown option '-x'"},
      {{"HERO", "-hx"}, "unknown option '-x'"},
      {{"--f"}, "the option '--f' is ambiguous (--fast, --fullscreen, --format, --force)"},
      // A flag given a value, and a valued option given none.
      {{"--fast=1"}, "the option '--fast' takes no value"},
      {{"--help="}, "the option '--help' takes no value"},
      {{"--check=A.VLK"}, "the option '--check' takes no value"},
      {{"--display"}, "the option '--display' needs a value"},
      {{"--keys"}, "the option '--keys' needs a value"},
      {{"--keys-file"}, "the option '--keys-file' needs a value"},
      {{"--clock"}, "the option '--clock' needs a value"},
      {{"--trace"}, "the option '--trace' needs a value"},
      {{"--snapshots"}, "the option '--snapshots' needs a value"},
      {{"--record"}, "the option '--record' needs a value"},
      {{"--replay"}, "the option '--replay' needs a value"},
      {{"--transcript"}, "the option '--transcript' needs a value"},
      {{"--re=x"}, "the option '--re' is ambiguous (--record, --replay, --replace)"},
      {{"--tr=x"}, "the option '--tr' is ambiguous (--trace, --transcript)"},
      // A replay takes the words, the keys, the time and the play from its record.
      {{"--replay=r.txt", "HERO"}, "--replay takes the words from the record"},
      {{"--replay=r.txt", "--display=headless", "--keys=x"},
       "--replay takes the keys from the record"},
      {{"--replay=r.txt", "--display=headless", "--keys-file=" + noKeys.path()},
       "--replay takes the keys from the record"},
      {{"--replay=r.txt", "--clock=10:00:00"}, "--replay takes the time of day from the record"},
      {{"--replay=r.txt", "--no-shell"}, "--replay takes --no-shell from the record"},
      // --speed paces a watched replay alone.
      {{"--speed=2"}, "--speed goes with --replay"},
      {{"--make", "HERO", "--speed=2"}, "--speed goes with --replay"},
      {{"--check", "A.VLK", "--replay=r.txt", "--speed=2"}, "--speed goes with --replay"},
      {{"--replay=r.txt", "--speed=2"},
       "--speed is for a replay watched in a display (--display=window, terminal or auto)"},
      {{"--replay=r.txt", "--display=headless", "--speed=2"},
       "--speed is for a replay watched in a display (--display=window, terminal or auto)"},
      {{"--replay=r.txt", "--display=terminal", "--speed=0.01"},
       "bad --speed '0.01' (0 to start paused, or a number from 0.0625 to 1024)"},
      {{"--replay=r.txt", "--display=terminal", "--speed=1025"},
       "bad --speed '1025' (0 to start paused, or a number from 0.0625 to 1024)"},
      {{"--replay=r.txt", "--display=terminal", "--speed=1e3"},
       "bad --speed '1e3' (0 to start paused, or a number from 0.0625 to 1024)"},
      {{"--replay=r.txt", "--display=terminal", "--speed=1.2.3"},
       "bad --speed '1.2.3' (0 to start paused, or a number from 0.0625 to 1024)"},
      {{"--replay=r.txt", "--display=window", "--speed=-2"},
       "bad --speed '-2' (0 to start paused, or a number from 0.0625 to 1024)"},
      {{"--replay=r.txt", "--display=window", "--speed="},
       "bad --speed '' (0 to start paused, or a number from 0.0625 to 1024)"},
      {{"HERO", "--scale"}, "the option '--scale' needs a value"},
      {{"--ambiguous-width"}, "the option '--ambiguous-width' needs a value"},
      {{"--ambiguous-width=2"}, "bad --ambiguous-width '2' (auto, narrow or wide)"},
      {{"--ambiguous-width=Wide"}, "bad --ambiguous-width 'Wide' (auto, narrow or wide)"},
      {{"--keys-files=x"}, "unknown option '--keys-files=x'"},
      {{"--fast", "--bogus", "--display=tv"}, "unknown option '--bogus'"},
      {{"--display=tv", "--bogus"}, "unknown display 'tv'" + badDisplay},
      {{"--display=tv"}, "unknown display 'tv'" + badDisplay},
      {{"--display="}, "unknown display ''" + badDisplay},
      {{"--display=Headless"}, "unknown display 'Headless'" + badDisplay},
      {{"--display=headless=1"}, "unknown display 'headless=1'" + badDisplay},
      {{"--display=headless", "--keys=\\q"}, badEscape},
      {{"--display=headless", "--keys=a\\"}, badEscape},
      {{"--display=headless", "--keys=\\x4"}, badEscape},
      {{"--display=headless", "--keys=\\xg0"}, badEscape},
      {{"--keys=\\q", "--display=headless"}, badEscape},
      {{"--display=headless", "--keys-file=/no/such/velk-keys"},
       "cannot read the keys file /no/such/velk-keys: No such file or directory"},
      {{"--clock=24:00:00.00"}, "bad --clock '24:00:00.00' (HH:MM:SS or HH:MM:SS.hh)"},
      {{"--clock="}, "bad --clock '' (HH:MM:SS or HH:MM:SS.hh)"},
      {{"--clock=07:08:09."}, "bad --clock '07:08:09.' (HH:MM:SS or HH:MM:SS.hh)"},
      {{"--clock=7:08:09"}, "bad --clock '7:08:09' (HH:MM:SS or HH:MM:SS.hh)"},
      {{"--scale=0"}, "bad --scale '0' (1 to 16)"},
      {{"--scale=17"}, "bad --scale '17' (1 to 16)"},
      {{"--scale="}, "bad --scale '' (1 to 16)"},
      {{"--scale=-1"}, "bad --scale '-1' (1 to 16)"},
      {{"--scale=2x"}, "bad --scale '2x' (1 to 16)"},
      {{"--scale= 2"}, "bad --scale ' 2' (1 to 16)"},
      {{"--scale=1000"}, "bad --scale '1000' (1 to 16)"},
      {{"--scale=99999999999999999999"}, "bad --scale '99999999999999999999' (1 to 16)"},
      {{"--keys=x"}, "--keys and --keys-file are for --display=headless"},
      {{"--keys=x", "--display=window"}, "--keys and --keys-file are for --display=headless"},
      {{"--display=headless", "--keys=x", "--display=auto"},
       "--keys and --keys-file are for --display=headless"},
      {{"--keys="}, "--keys and --keys-file are for --display=headless"},
      {{"--keys-file=" + noKeys.path()}, "--keys and --keys-file are for --display=headless"},
      {{"--check"}, "--check needs one or more quest files"},
      {{"--check", "--"}, "--check needs one or more quest files"},
      {{"--show"}, "--show needs one character file"},
      {{"--show", "A.KMB", "B.KMB"}, "--show needs one character file"},
      {{"--outline"}, "--outline needs one quest file"},
      {{"--outline", "A.VLK", "B.VLK"}, "--outline needs one quest file"},
      {{"--outline", "--format=xml", "A.VLK"}, "bad --format 'xml' (text or json)"},
      {{"--format=json", "HERO", "QUEST"}, "--format goes with --check or --outline"},
      {{"--format=json", "--show", "HERO.KMB"}, "--format goes with --check or --outline"},
      {{"--check", "--bogus", "A.VLK"}, "unknown option '--bogus'"},
  };
  // Goes through the whole table even when cases fail, since neither check below reads the line's
  // value.
  for (const Refused& c : cases) {
    std::string error;
    const auto line = ParseCommandLine(c.arguments, error);
    // If a line is taken by mistake, the comparison after this one fails too and shows the text
    // that was expected.
    EXPECT_FALSE(line.has_value()) << Joined(c.arguments);
    EXPECT_EQ(error, c.error) << Joined(c.arguments);
  }
}

// --make and the options that go with it: what each sets, and the lines refused.
TEST(ParseCommandLineTest, MakeTakesOneNameAndItsOwnOptions) {
  // Changes does not list what --make sets, so this test has a case type of its own and compares
  // those fields one by one.
  struct MakeCase {
    std::vector<std::string> arguments;
    // The word as given: no extension is added to it at this stage.
    std::string file;
    // Nothing when --name is not given, the empty text when it is given empty, as in --name=; the
    // parser takes both.
    std::optional<std::string> name;
    // The two parts around the first comma: "a,b,c" gives "a" and "b,c".
    std::optional<std::pair<std::string, std::string>> techniques;
    // An optional because 0 is itself a seed that may be asked for, so no number is left to mean
    // "not given".
    std::optional<uint32_t> seed;
    bool force;
  };
  using Pair = std::pair<std::string, std::string>;
  // The tool may stand before or after its name, as "hero --make" shows. Names and techniques keep
  // the bytes they were given in, UTF-8 here, whereas the words of a play are turned into
  // Shift_JIS for the tail. The seed 16777215 is the largest allowed; its neighbour 16777216 is
  // among the refused lines below.
  const std::vector<MakeCase> accepted = {
      {{"--make", "hero"}, "hero", std::nullopt, std::nullopt, std::nullopt, false},
      {{"hero", "--make", "--seed=7"}, "hero", std::nullopt, std::nullopt, 7u, false},
      {{"--make", "hero", "--name=ユウキ", "--techniques=剣,蹴り", "--force"},
       "hero", "ユウキ", Pair{"剣", "蹴り"}, std::nullopt, true},
      // Only the first comma parts the techniques; an empty one is the maker's to refuse.
      {{"--make", "h", "--name", "A", "--techniques", "a,b,c", "--seed", "16777215"},
       "h", "A", Pair{"a", "b,c"}, 16777215u, false},
      {{"--make", "h", "--name=", "--techniques=,"}, "h", "", Pair{"", ""}, std::nullopt, false},
  };
  for (const MakeCase& c : accepted) {
    std::string error;
    const auto line = ParseCommandLine(c.arguments, error);
    // Fatal, because the checks that follow all read through line.
    ASSERT_TRUE(line.has_value()) << Joined(c.arguments) << ": " << error;
    EXPECT_EQ(line->tool, Tool::kMake) << Joined(c.arguments);
    // Compares the whole list, so a second file or a missing one fails as well as a wrong name.
    EXPECT_EQ(line->files, std::vector<std::string>{c.file}) << Joined(c.arguments);
    // Two optionals are equal when both are empty or both hold equal values, so this also tells a
    // name not given from an empty one.
    EXPECT_EQ(line->make.name, c.name) << Joined(c.arguments);
    EXPECT_EQ(line->make.techniques, c.techniques) << Joined(c.arguments);
    EXPECT_EQ(line->make.seed, c.seed) << Joined(c.arguments);
    EXPECT_EQ(line->make.force, c.force) << Joined(c.arguments);
  }
  // Given for either option without the other: the cases below leave out first --techniques, then
  // --name.
  const std::string together =
      "--make takes --name and --techniques together (or neither, to ask on the screen)";
  // One text for four options, whichever of them was given without --make.
  const std::string withMake = "--name, --techniques, --portrait and --seed go with --make";
  // "ab" is refused since it has no comma to part it, though "," with two empty parts is taken
  // above. --force belongs to two options, --make and --replay, so its message differs from that
  // of the other four. --make is a flag and the name is a word of its own, so --make=A counts as a
  // value given to a flag.
  const std::vector<Refused> refused = {
      {{"--make"}, "--make needs one character name"},
      {{"--make", "A", "B"}, "--make needs one character name"},
      {{"--make", "A", "--name=X"}, together},
      {{"--make", "A", "--techniques=a,b"}, together},
      {{"--make", "A", "--name=X", "--techniques=ab"}, "bad --techniques 'ab' (FIRST,SECOND)"},
      {{"--make", "A", "--seed=16777216"}, "bad --seed '16777216' (0 to 16777215)"},
      {{"--make", "A", "--seed=-1"}, "bad --seed '-1' (0 to 16777215)"},
      {{"--make", "A", "--seed="}, "bad --seed '' (0 to 16777215)"},
      {{"--make", "A", "--keys=x"}, "--keys and --keys-file are for --display=headless"},
      {{"HERO", "--force"}, "--force goes with --make or --replay"},
      {{"--check", "A.VLK", "--force"}, "--force goes with --make or --replay"},
      {{"HERO", "SAMPLE", "--seed=1"}, withMake},
      {{"--show", "A.KMB", "--portrait=a.png"}, withMake},
      {{"--make=A"}, "the option '--make' takes no value"},
  };
  for (const Refused& c : refused) {
    std::string error;
    // The result is used only to ask whether there is one, so nothing is kept of a line taken by
    // mistake.
    EXPECT_FALSE(ParseCommandLine(c.arguments, error).has_value()) << Joined(c.arguments);
    EXPECT_EQ(error, c.error) << Joined(c.arguments);
  }
}

// A replay takes two steps, in this order: ParseCommandLine notes the path and the options beside
// it, then TakeReplay reads the record and fills the same line. The expected changes are those
// after both.
TEST(TakeReplayTest, TakesTheWordsOptionsKeysAndTimeOfTheRecord) {
  struct Case {
    // The whole content of the record file for this case.
    std::string record;
    std::vector<std::string> more;  // arguments after --replay
    std::vector<std::string> changes;
  };
  // Starts empty, as only its path is wanted here: each case writes its own record over it.
  const KeysFile file("");
  const std::string path = file.path();
  // In the first case the # line sets nothing, the words become the tail, and the two key lines
  // join to "a" and a CR. With no --display the replay runs headless, but a --display=auto that
  // was given stays auto and so shows no entry: the two must be told apart. A clock line sets the
  // fixed clock, time lines fill replayTimes instead. A record without key lines still sets keys,
  // to the empty text. The title stays "velk", whatever words the record holds.
  const std::vector<Case> cases = {
      {"# velk HERO QUEST\nwords hero quest\noption --no-shell\nclock 10:00:00\nkey a\nkey \\r\n",
       {},
       {"display=headless", "noShell=1", "clock=10:00:00.00", "replay=" + path,
        "playOption=--no-shell", "title=velk", "keys=a\\x0D", "tail=hero quest"}},
      // Words in UTF-8 and with the escapes of a record; keys on several lines.
      {"words \xE3\x81\x82 a\\\\b\\x41\nkey \xE3\x81\x84\nkey \\e\n",
       {},
       {"display=headless", "replay=" + path, "title=velk", "keys=\\x82\\xA2\\x1B",
        "tail=\\x82\\xA0 a\\x5CbA"}},
      // A record made while replaying holds the replayed words and options.
      {"words HERO\noption --no-shell\ntime 10:00:00.00 *2\n",
       {"--record=again.txt", "--fast"},
       {"display=headless", "noShell=1", "record=again.txt",
        "record.command=velk --replay=" + path + " --record=again.txt --fast", "record.words=HERO",
        "record.option=--no-shell", "replayTimes", "replay=" + path, "playOption=--no-shell",
        "display.fast=1", "title=velk", "keys=", "tail=HERO"}},
      // Watched where --display says, at --speed times its pace.
      {"words HERO\nkey a\n",
       {"--display=terminal", "--speed=2.5"},
       {"display=terminal", "replay=" + path, "speed=2.5", "title=velk", "keys=a", "tail=HERO"}},
      {"words HERO\nkey a\n",
       {"--display=auto"},
       {"replay=" + path, "title=velk", "keys=a", "tail=HERO"}},
  };
  for (const Case& c : cases) {
    // Opening the file again empties it first, so nothing of a longer record before remains. The
    // temporary stream closes here, ahead of the reading.
    std::ofstream(path, std::ios::binary) << c.record;
    std::vector<std::string> arguments = {"--replay=" + path};
    // The further arguments follow --replay, and record.command has to repeat them in this order.
    arguments.insert(arguments.end(), c.more.begin(), c.more.end());
    std::string error;
    // Not const, as TakeReplay writes into it.
    auto line = ParseCommandLine(arguments, error);
    ASSERT_TRUE(line.has_value()) << error;
    // Fatal like the check before it: after a failed reading the line may be filled only in part,
    // and comparing it would tell nothing.
    ASSERT_TRUE(TakeReplay(*line, error)) << c.record << ": " << error;
    EXPECT_EQ(Changes(*line), c.changes) << c.record;
  }
  // The readings of the time lines, in their runs.
  std::ofstream(path, std::ios::binary) << "time 10:00:00.00 *2\ntime 23:59:59.99\n";
  std::string error;
  auto line = ParseCommandLine({"--replay=" + path}, error);
  // The && keeps TakeReplay from being called on an empty optional when the line is refused.
  ASSERT_TRUE(line.has_value() && TakeReplay(*line, error)) << error;
  // Fatal, since the two elements are read by index next.
  ASSERT_EQ(line->settings.replayTimes.size(), 2u);
  // "time 10:00:00.00 *2" is one entry with the count 2, not two entries. A line without the star,
  // like the second, counts as 1.
  const TimeReadings& first = line->settings.replayTimes[0];
  const TimeReadings& second = line->settings.replayTimes[1];
  // The parts are gathered into one list so that a failure prints the whole reading at once. The
  // count is cast because the braces allow no narrowing to int.
  EXPECT_EQ(std::vector<int>({first.time.hours, first.time.minutes, first.time.seconds,
                              first.time.hundredths, static_cast<int>(first.count)}),
            std::vector<int>({10, 0, 0, 0, 2}));
  // The last hundredth of the day: every part of the time stands at its upper end.
  EXPECT_EQ(std::vector<int>({second.time.hours, second.time.minutes, second.time.seconds,
                              second.time.hundredths, static_cast<int>(second.count)}),
            std::vector<int>({23, 59, 59, 99, 1}));
}

// Tries the escapes on ParseKeyScript directly, without the rule of ParseCommandLine that keys
// need a headless display.
TEST(ParseKeyScriptTest, EscapesAndTheirFaults) {
  struct Case {
    std::string text;
    // Nothing when the text is refused. One bad escape refuses it all: "ok\" does not give "ok".
    std::optional<std::string> keys;
  };
  // \r and \n both give a CR, the byte of the Return key. \x takes exactly two hex digits in
  // either case: in a\x41b the b is a hex digit too, yet it stays a key of its own and the result
  // is "aAb". Characters are turned into Shift_JIS, while \xA5 puts in that very byte. The result
  // with a NUL is built with its length, 3, since a plain literal would end at the NUL.
  const Case cases[] = {
      {"", ""},
      {"abc", "abc"},
      {"\\r\\n", "\r\r"},
      {"\\e\\b\\t\\\\", "\x1B\x08\t\\"},
      {"\\x00\\x7f\\xA5", std::string("\0\x7F\xA5", 3)},
      {"a\\x41b", "aAb"},
      {"\xE3\x81\x82\\r\xE3\x81\x84", "\x82\xA0\r\x82\xA2"},
      {"\\", std::nullopt},
      {"\\a", std::nullopt},
      {"\\x", std::nullopt},
      {"\\x1", std::nullopt},
      {"\\x1g", std::nullopt},
      {"ok\\", std::nullopt},
  };
  for (const Case& c : cases) {
    const auto keys = ParseKeyScript(c.text);
    // Fatal, so that where keys holds a value below, the expected one does too and may be read.
    ASSERT_EQ(keys.has_value(), c.keys.has_value()) << c.text;
    if (keys) {
      // Compared through Visible so that a NUL, an Esc or a half of a Shift_JIS character can be
      // read in the failure message.
      EXPECT_EQ(Visible(*keys), Visible(*c.keys)) << c.text;
    }
  }
}

// The whole text as a player reads it: the options under their groups, each help at its
// column, then the keys of each display and the examples.
TEST(UsageTextTest, ListsEveryOptionByGroupThenTheKeys) {
  // The text is compared to the last byte, blanks and line ends included, so an option that is
  // added, moved or reworded needs the same change here. Adjacent literals join into one: a line
  // ends only where \n is written, as the --make usage line, split over two literals, shows.
  // Backslashes are doubled for C++, so "\\r Return" is read as \r Return.
  EXPECT_STREQ(
      UsageText(),
      "usage: velk [OPTION...] [CHARACTER [QUEST]]\n"
      "       velk --check QUEST.VLK...\n"
      "       velk --show CHARACTER.KMB\n"
      "       velk --outline [--format=text|json] QUEST.VLK\n"
      "       velk --convert [--to=utf-8] [--replace=CHAR] IN OUT\n"
      "       velk --make CHARACTER [--name=TEXT --techniques=FIRST,SECOND] "
      "[--portrait=IMAGE.png]\n"
      "Plays a quest: CHARACTER.KMB plays QUEST.VLK (asked for when not given).\n"
      "\n"
      "Playing:\n"
      "  --no-shell         do not run the quest's DOS lines\n"
      "  --practice         play without ever writing the character file\n"
      "  --clock=HH:MM:SS[.hh]  the time of day is always this\n"
      "  --fast             pauses and bells as short as possible\n"
      "  --calm             each hit flash as one steady frame of the same length\n"
      "  --mute             no sound\n"
      "\n"
      "Records of a play:\n"
      "  --trace=FILE       write a trace frame at every key wait and at the end\n"
      "  --snapshots=DIR    write a PNG of the screen at every trace frame\n"
      "  --record=FILE      write what replays this play: the command, every key and time\n"
      "  --replay=FILE      play a record headless: its keys and times in turn;\n"
      "                     with --display, watch it there (Space pause, . step, + -, q end)\n"
      "  --speed=N          a watched replay at N times its pace (default 1; 0: paused)\n"
      "  --transcript=FILE  write every text the screen shows, as UTF-8 lines\n"
      "\n"
      "Displays:\n"
      "  --display=auto|window|terminal|headless  where the screen goes (default auto)\n"
      "  --keys=TEXT        headless: the keys to type (\\r Return, \\e Esc, \\b Backspace,\n"
      "                     \\t Tab, \\\\, \\xHH a byte)\n"
      "  --keys-file=FILE   headless: the keys to type are the bytes of FILE\n"
      "  --scale=N          window: N window pixels per screen pixel (default 2)\n"
      "  --fullscreen       window: start in fullscreen\n"
      "  --ambiguous-width=auto|narrow|wide  terminal: width of ambiguous characters\n"
      "                     (auto, the default: the terminal is asked at the start)\n"
      "\n"
      "Tools for quest authors:\n"
      "  --check FILE...    report what a quest holds, without running it\n"
      "  --outline FILE     list a quest's commands as the run reads them, each\n"
      "                     with its line and its operands in short\n"
      "  --format=text|json  --check, --outline: the report as text (default)\n"
      "                     or as JSON Lines\n"
      "  --show FILE        show a character file\n"
      "  --convert IN OUT   UTF-8 IN to Shift_JIS (CP932) OUT with CR LF, refused when a\n"
      "                     character has no code\n"
      "  --to=utf-8         --convert: the other way, Shift_JIS to UTF-8 (LF)\n"
      "  --replace=CHAR     --convert: CHAR stands for what Shift_JIS cannot hold\n"
      "\n"
      "Making a character:\n"
      "  --make CHARACTER   make CHARACTER.KMB: asked on the screen, or from these:\n"
      "  --name=TEXT        --make: the character's name\n"
      "  --techniques=FIRST,SECOND  --make: the two techniques\n"
      "  --portrait=IMAGE.png  --make: the portrait from a PNG of any size\n"
      "  --seed=N           --make: draw the values from this seed\n"
      "  --force            --make: write over an existing file;\n"
      "                     --replay: play on other files than the record's\n"
      "\n"
      "The program:\n"
      "  -h, --help         show this help\n"
      "  -V, --version      show velk's version\n"
      "\n"
      "Keys in the window:\n"
      "  F2                      kana mode on and off: romaji typed becomes kana\n"
      "  F3                      kana mode in hiragana or katakana\n"
      "  Ctrl+V, Shift+Insert    type the clipboard's text\n"
      "  F12                     save a screenshot in the current folder\n"
      "  F11, Alt+Enter          fullscreen on and off\n"
      "  Ctrl+C                  end the run at once (status 130)\n"
      "\n"
      "Keys in the terminal:\n"
      "  Ctrl+K                  kana mode on and off: romaji typed becomes kana\n"
      "  Ctrl+L                  kana mode in hiragana or katakana\n"
      "  Ctrl+Z                  suspend the run\n"
      "  Ctrl+C                  end the run at once (status 130)\n"
      "\n"
      "Examples:\n"
      "  velk HERO SAMPLE        play SAMPLE.VLK with HERO.KMB\n"
      "  velk --check QUEST.VLK  check a quest without playing it\n");
}

}  // namespace
}  // namespace velk
