#include "app/command_line.h"

#include <getopt.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <string_view>
#include <utility>

#include "console/services/clock.h"
#include "console/services/encoding.h"
#include "console/services/escaped_text.h"
#include "console/services/input_file.h"
#include "console/machine/key_text.h"
#include "console/records/play_record.h"

namespace velk {
namespace {

// What a bad option value gives: the error text; nothing when the value is taken.
using Refusal = std::optional<std::string>;

// The displays --display names, in the order the usage text lists them.
struct DisplayEntry {
  std::string_view name;
  DisplayChoice display;
  bool built;  // whether this build has it: the window needs SDL2 where velk is built
};
#ifdef VELK_HAVE_WINDOW
constexpr bool kWindowBuilt = true;
#else
constexpr bool kWindowBuilt = false;
#endif
constexpr DisplayEntry kDisplays[] = {{"auto", DisplayChoice::kAuto, true},
                                      {"window", DisplayChoice::kWindow, kWindowBuilt},
                                      {"terminal", DisplayChoice::kTerminal, true},
                                      {"headless", DisplayChoice::kHeadless, true}};

const DisplayEntry& EntryOf(DisplayChoice display) {
  for (const DisplayEntry& entry : kDisplays) {
    if (entry.display == display) return entry;
  }
  return kDisplays[0];
}

// The usage text's "auto|window|terminal|headless", made once from the table.
constexpr size_t kDisplayListSize = [] {
  size_t size = 0;
  for (const DisplayEntry& entry : kDisplays) size += entry.name.size() + 1;  // '|' or the end
  return size;
}();
constexpr std::array<char, kDisplayListSize> kDisplayList = [] {
  std::array<char, kDisplayListSize> text{};
  size_t at = 0;
  for (const DisplayEntry& entry : kDisplays) {
    if (at > 0) text[at++] = '|';
    for (char c : entry.name) text[at++] = c;
  }
  return text;
}();
constexpr std::string_view kDisplayArgument(kDisplayList.data(), kDisplayListSize - 1);

Refusal SetDisplay(CommandLine& line, const std::string& value) {
  std::string names;  // "auto, window, terminal or headless", for the error
  for (size_t i = 0; i < std::size(kDisplays); ++i) {
    if (value == kDisplays[i].name) {
      line.display = kDisplays[i].display;
      line.displayGiven = true;
      return std::nullopt;
    }
    if (i > 0) names += i + 1 < std::size(kDisplays) ? ", " : " or ";
    names += kDisplays[i].name;
  }
  return "unknown display '" + value + "' (" + names + ")";
}

// Scripted keys are typed by the headless display alone.
Refusal KeysNeedHeadless(const CommandLine& line) {
  if (!line.keys || line.display == DisplayChoice::kHeadless) return std::nullopt;
  return "--keys and --keys-file are for --display=" +
         std::string(EntryOf(DisplayChoice::kHeadless).name);
}

Refusal SetKeys(CommandLine& line, const std::string& value) {
  line.keys = ParseKeyScript(value);
  if (!line.keys) return "bad escape in --keys (use \\r \\n \\e \\b \\t \\\\ or \\xHH)";
  return std::nullopt;
}

// The file is read here, so that a missing one is refused with the rest of the line.
Refusal SetKeysFromFile(CommandLine& line, const std::string& path) {
  std::string keys;
  std::string reason;
  if (!ReadInputFile(path, keys, reason))
    return "cannot read the keys file " + path + ": " + reason;
  line.keys = std::move(keys);
  line.keysFile = path;
  return std::nullopt;
}

Refusal SetClock(CommandLine& line, const std::string& value) {
  line.settings.clock = ParseClock(value);
  if (!line.settings.clock) return "bad --clock '" + value + "' (HH:MM:SS or HH:MM:SS.hh)";
  return std::nullopt;
}

Refusal SetScale(CommandLine& line, const std::string& value) {
  int scale = 0;
  for (char c : value) {
    // A byte that is no digit, or a fourth digit, puts the number out of range for good.
    if (c < '0' || c > '9' || scale >= 100) {
      scale = -1;
      break;
    }
    scale = scale * 10 + (c - '0');
  }
  if (value.empty() || scale < 1 || scale > 16) return "bad --scale '" + value + "' (1 to 16)";
  line.displayOptions.scale = scale;
  return std::nullopt;
}

// A number in decimals ("10", "0.5") within the watch's speeds, or 0: paused at the start.
Refusal SetSpeed(CommandLine& line, const std::string& value) {
  double whole = 0, scale = 1;
  bool point = false, digits = false, good = value.size() <= 12;
  for (char c : value) {
    if (c == '.' && !point) {
      point = true;
    } else if (c >= '0' && c <= '9') {
      whole = whole * 10 + (c - '0');
      if (point) scale *= 10;
      digits = true;
    } else {
      good = false;
    }
  }
  const double speed = whole / scale;
  if (!good || !digits || (speed != 0 && speed < kSlowestWatch) || speed > kFastestWatch) {
    char range[80];
    std::snprintf(range, sizeof range, "0 to start paused, or a number from %g to %g",
                  kSlowestWatch, kFastestWatch);
    return "bad --speed '" + value + "' (" + range + ")";
  }
  line.speed = speed;
  return std::nullopt;
}

Refusal SetAmbiguousWidth(CommandLine& line, const std::string& value) {
  struct Choice {
    std::string_view name;
    int columns;  // 0: the terminal is asked
  };
  static constexpr Choice kChoices[] = {{"auto", 0}, {"narrow", 1}, {"wide", 2}};
  for (const Choice& choice : kChoices) {
    if (value == choice.name) {
      line.displayOptions.ambiguousWidth = choice.columns;
      return std::nullopt;
    }
  }
  return "bad --ambiguous-width '" + value + "' (auto, narrow or wide)";
}

// --techniques=FIRST,SECOND: the comma parts the two; neither may be left out here (an empty
// one is refused with the rest of the checks of a new character's texts).
Refusal SetTechniques(CommandLine& line, const std::string& value) {
  const size_t comma = value.find(',');
  if (comma == std::string::npos) return "bad --techniques '" + value + "' (FIRST,SECOND)";
  line.make.techniques = std::pair(value.substr(0, comma), value.substr(comma + 1));
  line.make.given = true;
  return std::nullopt;
}

Refusal SetSeed(CommandLine& line, const std::string& value) {
  uint32_t seed = 0;
  for (char c : value) {
    if (c < '0' || c > '9' || seed > 0xFFFFFFu) {
      seed = 0x1000000u;
      break;
    }
    seed = seed * 10 + static_cast<uint32_t>(c - '0');
  }
  if (value.empty() || seed > 0xFFFFFFu) return "bad --seed '" + value + "' (0 to 16777215)";
  line.make.seed = seed;
  line.make.given = true;
  return std::nullopt;
}

Refusal SetFormat(CommandLine& line, const std::string& value) {
  if (value == "text") {
    line.format = OutputFormat::kText;
  } else if (value == "json") {
    line.format = OutputFormat::kJson;
  } else {
    return "bad --format '" + value + "' (text or json)";
  }
  line.formatGiven = true;
  return std::nullopt;
}

// --to=utf-8 (or cp932, the way without it), in either case.
Refusal SetConvertTarget(CommandLine& line, const std::string& value) {
  std::string lower;
  for (char c : value) lower.push_back(c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c);
  if (lower != "utf-8" && lower != "cp932") return "bad --to '" + value + "' (utf-8 or cp932)";
  line.convert.toUtf8 = lower == "utf-8";
  line.convert.given = true;
  return std::nullopt;
}

// The replacement is one character that CP932 holds.
Refusal SetReplacement(CommandLine& line, const std::string& value) {
  const size_t length =
      value.empty() ? 0 : Utf8SequenceLength(static_cast<unsigned char>(value[0]));
  std::string cp932;
  if (length == 0 || length != value.size() || !Cp932FromUtf8Exactly(value, cp932) ||
      cp932.empty()) {
    return "bad --replace " + QuotedText(value) + " (one character that Shift_JIS (CP932) holds)";
  }
  line.convert.replacement = cp932;
  line.convert.given = true;
  return std::nullopt;
}

// --check, --show, --outline, --make, --convert, --help and --version: the last one given
// wins.
template <Tool kTool>
Refusal ChooseTool(CommandLine& line, const std::string&) {
  line.tool = kTool;
  return std::nullopt;
}

enum class Takes {
  kNothing,  // a flag: --name
  kValue,    // --name=VALUE
};

struct Option {
  std::string_view name;
  Takes takes;
  // For the usage text: what VALUE stands for, or what words a tool's flag wants.
  std::string_view argument;
  // For the usage text: each '\n' starts a line under the first. Options with none are
  // listed together on one line.
  std::string_view help;
  Refusal (*set)(CommandLine& line, const std::string& value);  // value: empty for a flag
  char shortName = 0;                                           // -h for --help, or none
  // Whether the option changes the play: a play record holds it as an option line, and a
  // replay takes it from there. (--clock changes it too; a record holds it as its clock.)
  bool changesPlay = false;
};

// In the order of the usage text.
constexpr Option kOptions[] = {
    {"--display", Takes::kValue, kDisplayArgument, "where the screen goes (default auto)",
     SetDisplay},
    {"--keys", Takes::kValue, "TEXT",
     "headless: the keys to type (\\r Return, \\e Esc, \\b Backspace,\n"
     "\\t Tab, \\\\, \\xHH a byte)",
     SetKeys},
    {"--keys-file", Takes::kValue, "FILE", "headless: the keys to type are the bytes of FILE",
     SetKeysFromFile},
    {"--clock", Takes::kValue, "HH:MM:SS[.hh]", "the time of day is always this", SetClock},
    {"--trace", Takes::kValue, "FILE", "write a trace frame at every key wait and at the end",
     [](CommandLine& line, const std::string& path) -> Refusal {
       line.settings.tracePath = path;
       return std::nullopt;
     }},
    {"--snapshots", Takes::kValue, "DIR", "write a PNG of the screen at every trace frame",
     [](CommandLine& line, const std::string& path) -> Refusal {
       line.settings.snapshotsDir = path;
       return std::nullopt;
     }},
    {"--record", Takes::kValue, "FILE",
     "write what replays this play: the command, every key and time",
     [](CommandLine& line, const std::string& path) -> Refusal {
       line.settings.record.path = path;
       return std::nullopt;
     }},
    {"--replay", Takes::kValue, "FILE",
     "play a record headless: its keys and times in turn;\n"
     "with --display, watch it there (Space pause, . step, + -, q end)",
     [](CommandLine& line, const std::string& path) -> Refusal {
       line.replayPath = path;
       return std::nullopt;
     }},
    {"--speed", Takes::kValue, "N", "a watched replay at N times its pace (default 1; 0: paused)",
     SetSpeed},
    {"--transcript", Takes::kValue, "FILE", "write every text the screen shows, as UTF-8 lines",
     [](CommandLine& line, const std::string& path) -> Refusal {
       line.settings.transcriptPath = path;
       return std::nullopt;
     }},
    {"--fast", Takes::kNothing, "", "pauses and bells as short as possible",
     [](CommandLine& line, const std::string&) -> Refusal {
       line.displayOptions.fast = true;
       return std::nullopt;
     }},
    {"--calm", Takes::kNothing, "", "each hit flash as one steady frame of the same length",
     [](CommandLine& line, const std::string&) -> Refusal {
       line.settings.calm = true;
       return std::nullopt;
     }},
    {"--mute", Takes::kNothing, "", "no sound",
     [](CommandLine& line, const std::string&) -> Refusal {
       line.displayOptions.mute = true;
       return std::nullopt;
     }},
    {"--no-shell", Takes::kNothing, "", "do not run the scenario's DOS lines",
     [](CommandLine& line, const std::string&) -> Refusal {
       line.settings.noShell = true;
       return std::nullopt;
     },
     /*shortName=*/0, /*changesPlay=*/true},
    {"--practice", Takes::kNothing, "", "play without ever writing the character file",
     [](CommandLine& line, const std::string&) -> Refusal {
       line.settings.practice = true;
       return std::nullopt;
     },
     /*shortName=*/0, /*changesPlay=*/true},
    {"--scale", Takes::kValue, "N", "window: N window pixels per screen pixel (default 2)",
     SetScale},
    {"--fullscreen", Takes::kNothing, "", "window: start in fullscreen",
     [](CommandLine& line, const std::string&) -> Refusal {
       line.displayOptions.fullscreen = true;
       return std::nullopt;
     }},
    {"--ambiguous-width", Takes::kValue, "auto|narrow|wide",
     "terminal: width of ambiguous characters\n"
     "(auto, the default: the terminal is asked at the start)",
     SetAmbiguousWidth},
    {"--check", Takes::kNothing, "FILE...", "report what a scenario holds, without running it",
     ChooseTool<Tool::kCheck>},
    {"--outline", Takes::kNothing, "FILE",
     "list a scenario's commands as the run reads them, each\n"
     "with its line and its operands in short",
     ChooseTool<Tool::kOutline>},
    {"--format", Takes::kValue, "text|json",
     "--check, --outline: the report as text (default) or JSON\n"
      "Lines", SetFormat},
    {"--show", Takes::kNothing, "FILE", "show a character file", ChooseTool<Tool::kShow>},
    {"--make", Takes::kNothing, "CHARACTER", "make CHARACTER.KMB: asked on the screen, or from these:",
     ChooseTool<Tool::kMake>},
    {"--name", Takes::kValue, "TEXT", "--make: the character's name",
     [](CommandLine& line, const std::string& value) -> Refusal {
       line.make.name = value;
       line.make.given = true;
       return std::nullopt;
     }},
    {"--techniques", Takes::kValue, "FIRST,SECOND", "--make: the two techniques", SetTechniques},
    {"--portrait", Takes::kValue, "IMAGE.png", "--make: the portrait from a PNG of any size",
     [](CommandLine& line, const std::string& value) -> Refusal {
       line.make.portrait = value;
       line.make.given = true;
       return std::nullopt;
     }},
    {"--seed", Takes::kValue, "N", "--make: draw the values from this seed", SetSeed},
    {"--force", Takes::kNothing, "",
     "--make: write over an existing file;\n--replay: play on other files than the record's",
     [](CommandLine& line, const std::string&) -> Refusal {
       line.make.force = true;
       return std::nullopt;
     }},
    {"--convert", Takes::kNothing, "IN OUT",
     "UTF-8 IN to Shift_JIS (CP932) OUT with CR LF, refused when a\n"
     "character has no code; e.g. velk --convert quest.txt QUEST.VLK",
     ChooseTool<Tool::kConvert>},
    {"--to", Takes::kValue, "utf-8", "--convert: the other way, Shift_JIS to UTF-8 (LF)",
     SetConvertTarget},
    {"--replace", Takes::kValue, "CHAR", "--convert: CHAR stands for what Shift_JIS cannot hold",
     SetReplacement},
    {"--help", Takes::kNothing, "", "", ChooseTool<Tool::kHelp>, 'h'},
    {"--version", Takes::kNothing, "", "", ChooseTool<Tool::kVersion>, 'V'},
};

// What getopt refused: a flag given a value, an unknown short option, or an unknown (or
// ambiguous) long one.
std::string UnknownOptionError(const std::string& given, bool knownFlag, int shortName) {
  if (knownFlag) return "the option '" + given.substr(0, given.find('=')) + "' takes no value";
  if (shortName != 0)
    return "unknown option '-" + std::string(1, static_cast<char>(shortName)) + "'";
  return "unknown option '" + given + "'";
}

// Reads the options wherever they stand among the words, as GNU programs do (getopt_long:
// "--name=VALUE" or "--name VALUE", unambiguous abbreviations, -h and -V, "--" ending the
// options). Gives the words in their order, or nothing (and the error) at the first bad
// option or value.
std::optional<std::vector<std::string>> TakeOptions(const std::vector<std::string>& arguments,
                                                    CommandLine& line, std::string& error) {
  constexpr size_t kOptionCount = std::size(kOptions);
  constexpr int kFirstLong = 256;  // getopt's code of kOptions[i] is kFirstLong + i
  std::vector<option> longOptions;
  for (size_t i = 0; i < kOptionCount; ++i) {
    const Option& entry = kOptions[i];
    longOptions.push_back(option{entry.name.data() + 2,
                                 entry.takes == Takes::kValue ? required_argument : no_argument,
                                 nullptr, kFirstLong + static_cast<int>(i)});
  }
  longOptions.push_back(option{nullptr, 0, nullptr, 0});
  std::string shortOptions = ":";  // ':' reports a missing value apart from an unknown option
  for (const Option& entry : kOptions) {
    if (entry.shortName != 0) shortOptions.push_back(entry.shortName);
  }

  std::vector<std::string> argvText = {"velk"};
  argvText.insert(argvText.end(), arguments.begin(), arguments.end());
  std::vector<char*> argv;
  for (std::string& text : argvText) argv.push_back(text.data());
  argv.push_back(nullptr);
  const int argc = static_cast<int>(argvText.size());

  optind = 0;  // a fresh scan, however often the command line is read
  opterr = 0;  // the errors are said here, one line each
  for (;;) {
    const int code =
        getopt_long(argc, argv.data(), shortOptions.c_str(), longOptions.data(), nullptr);
    if (code == -1) break;
    // The argument of a refused option: the last one getopt took.
    const std::string given =
        optind > 0 && optind <= argc ? argv[static_cast<size_t>(optind - 1)] : "";
    if (code == ':') {
      // A flag given a value ("--help=3") comes here from MinGW's getopt_long, as '?' from
      // glibc's: an option that needs a value cannot lack it after '='.
      const bool flagGivenAValue = given.rfind("--", 0) == 0 && given.find('=') != std::string::npos;
      error = flagGivenAValue ? UnknownOptionError(given, true, 0)
                              : "the option '" + given + "' needs a value";
      return std::nullopt;
    }
    if (code == '?') {
      error = UnknownOptionError(given, optopt >= kFirstLong, optopt);
      return std::nullopt;
    }
    const Option* entry = nullptr;
    for (size_t i = 0; i < kOptionCount; ++i) {
      if (code == kFirstLong + static_cast<int>(i) || code == kOptions[i].shortName) {
        entry = &kOptions[i];
      }
    }
    if (Refusal refusal = entry->set(line, optarg != nullptr ? optarg : "")) {
      error = *refusal;
      return std::nullopt;
    }
    if (entry->changesPlay) {
      std::string option(entry->name);
      if (entry->takes == Takes::kValue) option += std::string("=") + optarg;
      line.playOptions.push_back(option);
    }
  }
  return std::vector<std::string>(argv.begin() + optind, argv.end() - 1);
}

// A replay plays what its record holds: the words, the keys, the time and the options that
// change the play come from there alone. It plays headless, unless --display names where it
// is watched; --speed is for a watched one.
Refusal CheckReplay(const CommandLine& line, const std::vector<std::string>& words) {
  if (!words.empty()) return "--replay takes the words from the record";
  if (line.keys) return "--replay takes the keys from the record";
  if (line.settings.clock) return "--replay takes the time of day from the record";
  for (const std::string& option : line.playOptions) {
    // A practice replay is the player's to ask for: it saves nothing.
    if (option == "--practice") continue;
    return "--replay takes " + option.substr(0, option.find('=')) + " from the record";
  }
  if (line.speed && (!line.displayGiven || line.display == DisplayChoice::kHeadless)) {
    return "--speed is for a replay watched in a display (--display=window, terminal or auto)";
  }
  return std::nullopt;
}

// The command as given, for the first line of a record: each argument that a shell would
// not take as one word as it stands in single quotes.
std::string CommandText(const std::vector<std::string>& arguments) {
  constexpr std::string_view kPlainSigns = "-_./=:,+@%";
  auto plainByte = [&](char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
           static_cast<unsigned char>(c) >= 0x80 || kPlainSigns.find(c) != std::string_view::npos;
  };
  std::string text = "velk";
  for (const std::string& argument : arguments) {
    bool plain = !argument.empty();
    for (char c : argument) plain = plain && plainByte(c);
    text += ' ';
    if (plain) {
      text += argument;
      continue;
    }
    text += '\'';
    for (char c : argument) text += c == '\'' ? std::string("'\\''") : std::string(1, c);
    text += '\'';
  }
  return text;
}

// --check wants one file or more, --show, --outline and --make exactly one, --convert two.
Refusal CheckToolFiles(Tool tool, const std::vector<std::string>& words) {
  if (tool == Tool::kConvert && words.size() != 2) return "--convert needs IN and OUT";
  if (tool == Tool::kCheck && words.empty()) return "--check needs one or more scenario files";
  if (tool == Tool::kOutline && words.size() != 1) return "--outline needs one scenario file";
  if (tool == Tool::kShow && words.size() != 1) return "--show needs one character file";
  if (tool == Tool::kMake && words.size() != 1) return "--make needs one character name";
  return std::nullopt;
}

// --name, --techniques, --portrait, --seed and --force go with --make; the form for scripts
// gives both the name and the techniques.
Refusal CheckMakeOptions(const CommandLine& line) {
  if (line.tool != Tool::kMake) {
    if (line.make.given) return "--name, --techniques, --portrait and --seed go with --make";
    if (line.make.force && (line.tool != Tool::kRun || line.replayPath.empty())) {
      return "--force goes with --make or --replay";
    }
    return std::nullopt;
  }
  if (line.make.name.has_value() != line.make.techniques.has_value()) {
    return "--make takes --name and --techniques together (or neither, to ask on the screen)";
  }
  return std::nullopt;
}

std::string JoinedWithBlanks(const std::vector<std::string>& words) {
  std::string joined;
  for (size_t w = 0; w < words.size(); ++w) {
    if (w > 0) joined.push_back(' ');
    joined += words[w];
  }
  return joined;
}

// The program, and the character and scenario when the words name them.
std::string WindowTitle(const std::vector<std::string>& words) {
  std::string title = "velk";
  if (!words.empty()) title += " - " + words[0] + ".KMB";
  if (words.size() > 1) title += " / " + words[1] + ".VLK";
  return title;
}

// The usage text's column of the options: "--name=VALUE" or "--name WORDS".
std::string OptionSynopsis(const Option& option) {
  std::string synopsis;
  if (option.shortName != 0) synopsis = std::string("-") + option.shortName + ", ";
  synopsis += option.name;
  if (!option.argument.empty()) {
    synopsis += option.takes == Takes::kValue ? '=' : ' ';
    synopsis += option.argument;
  }
  return synopsis;
}

// A line per option, its help from column 21; an option too wide for the column keeps two
// blanks before its help.
std::string OptionLines() {
  constexpr size_t kHelpColumn = 21;
  constexpr size_t kOptionCount = std::size(kOptions);
  std::string text;
  for (size_t i = 0; i < kOptionCount; ++i) {
    std::string line = "  " + OptionSynopsis(kOptions[i]);
    while (kOptions[i].help.empty() && i + 1 < kOptionCount && kOptions[i + 1].help.empty()) {
      line += ", " + OptionSynopsis(kOptions[++i]);
    }
    const std::string_view help = kOptions[i].help;
    if (!help.empty()) {
      line.append(line.size() + 2 > kHelpColumn ? 2 : kHelpColumn - line.size(), ' ');
      for (char c : help) {
        line.push_back(c);
        if (c == '\n') line.append(kHelpColumn, ' ');
      }
    }
    text += line + "\n";
  }
  return text;
}

}  // namespace

std::string_view DisplayChoiceName(DisplayChoice display) { return EntryOf(display).name; }

bool BuildHasDisplay(DisplayChoice display) { return EntryOf(display).built; }

// One example for each of the tools and the records, after the options.
constexpr const char* kExamples =
    "Examples:\n"
    "  velk HERO SAMPLE                        play SAMPLE.VLK with HERO.KMB\n"
    "  velk --check --format=json QUEST.VLK    the check's findings as JSON Lines\n"
    "  velk --outline QUEST.VLK                the commands the run will read\n"
    "  velk --convert quest.txt QUEST.VLK      a UTF-8 quest into Shift_JIS\n"
    "  velk --record=PLAY.REC HERO SAMPLE      keep what replays this play\n"
    "  velk --replay=PLAY.REC --display=window --speed=4   watch it at 4 times its pace\n";

const char* UsageText() {
  static const std::string text =
      "usage: velk [OPTION...] [CHARACTER [SCENARIO]]\n"
      "       velk --check SCENARIO.VLK...\n"
      "       velk --show CHARACTER.KMB\n"
      "       velk --outline [--format=text|json] SCENARIO.VLK\n"
      "       velk --convert [--to=utf-8] [--replace=CHAR] IN OUT\n"
      "       velk --make CHARACTER [--name=TEXT --techniques=FIRST,SECOND] [--portrait=IMAGE.png]\n"
      "Runs a quest: CHARACTER.KMB plays SCENARIO.VLK (asked for when not given).\n" +
      OptionLines() + kExamples;
  return text.c_str();
}

std::optional<std::string> ParseKeyScript(const std::string& text) { return KeysFromText(text); }

std::optional<CommandLine> ParseCommandLine(const std::vector<std::string>& arguments,
                                            std::string& error) {
  CommandLine line;
  std::optional<std::vector<std::string>> taken = TakeOptions(arguments, line, error);
  if (!taken) return std::nullopt;
  std::vector<std::string> words = std::move(*taken);
  // --format says how a tool's report is written.
  if (line.formatGiven && line.tool != Tool::kCheck && line.tool != Tool::kOutline &&
      line.tool != Tool::kHelp && line.tool != Tool::kVersion) {
    error = "--format goes with --check or --outline";
    return std::nullopt;
  }
  if (Refusal refusal = CheckMakeOptions(line)) {
    error = *refusal;
    return std::nullopt;
  }
  if (line.speed && (line.tool != Tool::kRun || line.replayPath.empty())) {
    error = "--speed goes with --replay";
    return std::nullopt;
  }
  if (line.tool == Tool::kMake) {
    if (Refusal refusal = CheckToolFiles(line.tool, words)) {
      error = *refusal;
      return std::nullopt;
    }
    if (Refusal refusal = KeysNeedHeadless(line)) {
      error = *refusal;
      return std::nullopt;
    }
    line.files = std::move(words);
    line.displayOptions.title = "velk --make " + line.files.front();
    return line;
  }
  if (line.convert.given && line.tool != Tool::kConvert) {
    error = "--to and --replace go with --convert";
    return std::nullopt;
  }
  if (line.tool == Tool::kConvert && line.convert.toUtf8 && line.convert.replacement) {
    error = "--replace goes with --convert to Shift_JIS: every Shift_JIS character has a "
            "UTF-8 form";
    return std::nullopt;
  }
  if (line.tool == Tool::kCheck || line.tool == Tool::kShow || line.tool == Tool::kOutline ||
      line.tool == Tool::kConvert) {
    if (Refusal refusal = CheckToolFiles(line.tool, words)) {
      error = *refusal;
      return std::nullopt;
    }
    line.files = std::move(words);
    return line;
  }
  if (!line.replayPath.empty()) {
    if (Refusal refusal = CheckReplay(line, words)) {
      error = *refusal;
      return std::nullopt;
    }
  }
  if (Refusal refusal = KeysNeedHeadless(line)) {
    error = *refusal;
    return std::nullopt;
  }
  line.tail = Cp932FromUtf8(JoinedWithBlanks(words));
  line.displayOptions.title = WindowTitle(words);
  if (!line.settings.record.path.empty()) {
    line.settings.record.command = CommandText(arguments);
    line.settings.record.words = JoinedWithBlanks(words);
    line.settings.record.options = line.playOptions;
  }
  return line;
}

bool TakeReplay(CommandLine& line, std::string& error) {
  std::optional<PlayRecord> record = ReadPlayRecord(line.replayPath, error);
  if (!record) return false;
  const bool practice = line.settings.practice;
  line.playOptions.clear();
  for (const RecordedOption& option : record->options) {
    const std::string where = line.replayPath + ":" + std::to_string(option.line) + ": ";
    const size_t equals = option.text.find('=');
    const std::string name = option.text.substr(0, equals);
    const Option* entry = nullptr;
    std::string held;  // the options a record holds, for the error
    for (const Option& candidate : kOptions) {
      if (!candidate.changesPlay) continue;
      held += std::string(held.empty() ? "" : ", ") + std::string(candidate.name);
      if (candidate.name == name) entry = &candidate;
    }
    if (entry == nullptr) {
      error = where + QuotedText(name) + " is no option a record holds (" + held + ")";
      return false;
    }
    if ((entry->takes == Takes::kValue) != (equals != std::string::npos)) {
      error = where + "the option " + QuotedText(name) + " " +
              (entry->takes == Takes::kValue ? "needs a value" : "takes no value");
      return false;
    }
    if (Refusal refusal =
            entry->set(line, equals == std::string::npos ? "" : option.text.substr(equals + 1))) {
      error = where + *refusal;
      return false;
    }
    line.playOptions.push_back(option.text);
  }
  if (practice && std::find(line.playOptions.begin(), line.playOptions.end(), "--practice") ==
                      line.playOptions.end()) {
    line.playOptions.push_back("--practice");
  }
  if (!line.displayGiven) line.display = DisplayChoice::kHeadless;
  line.settings.replayPath = line.replayPath;
  line.settings.replayFiles = std::move(record->files);
  line.settings.replayOtherFiles = line.make.force;
  line.keys = record->keys;
  line.settings.clock = record->clock;
  line.settings.replayTimes = std::move(record->times);
  line.tail = Cp932FromUtf8(record->words);
  // A record made by a replay is a record of the same play.
  if (!line.settings.record.path.empty()) {
    line.settings.record.words = record->words;
    line.settings.record.options = line.playOptions;
  }
  return true;
}

}  // namespace velk
