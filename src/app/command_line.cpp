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
#include "console/services/messages.h"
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
  for (const DisplayEntry& entry : kDisplays) {
    if (value == entry.name) {
      line.display = entry.display;
      line.displayGiven = true;
      return std::nullopt;
    }
  }
  return FormatText(_("unknown display '%s' (%s)"), value.c_str(),
                    std::string(kDisplayArgument).c_str());
}

// Scripted keys are typed by the headless display alone.
Refusal KeysNeedHeadless(const CommandLine& line) {
  if (!line.keys || line.display == DisplayChoice::kHeadless) return std::nullopt;
  return FormatText(_("--keys and --keys-file are for --display=%s"),
                    std::string(EntryOf(DisplayChoice::kHeadless).name).c_str());
}

Refusal SetKeys(CommandLine& line, const std::string& value) {
  line.keys = ParseKeyScript(value);
  if (!line.keys) return _("bad escape in --keys (use \\r \\n \\e \\b \\t \\\\ or \\xHH)");
  return std::nullopt;
}

// The file is read here, so that a missing one is refused with the rest of the line.
Refusal SetKeysFromFile(CommandLine& line, const std::string& path) {
  std::string keys;
  std::string reason;
  if (!ReadInputFile(path, keys, reason))
    return FormatText(_("cannot read the keys file %s: %s"), path.c_str(), reason.c_str());
  line.keys = std::move(keys);
  line.keysFile = path;
  return std::nullopt;
}

Refusal SetClock(CommandLine& line, const std::string& value) {
  line.settings.clock = ParseClock(value);
  if (!line.settings.clock)
    return FormatText(_("bad --clock '%s' (HH:MM:SS or HH:MM:SS.hh)"), value.c_str());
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
  if (value.empty() || scale < 1 || scale > 16)
    return FormatText(_("bad --scale '%s' (1 to 16)"), value.c_str());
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
    return FormatText(_("bad --speed '%s' (0 to start paused, or a number from %g to %g)"),
                      value.c_str(), kSlowestWatch, kFastestWatch);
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
  return FormatText(_("bad --ambiguous-width '%s' (auto, narrow or wide)"), value.c_str());
}

// --techniques=FIRST,SECOND: the comma parts the two; neither may be left out here (an empty
// one is refused with the rest of the checks of a new character's texts).
Refusal SetTechniques(CommandLine& line, const std::string& value) {
  const size_t comma = value.find(',');
  if (comma == std::string::npos)
    return FormatText(_("bad --techniques '%s' (FIRST,SECOND)"), value.c_str());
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
  if (value.empty() || seed > 0xFFFFFFu)
    return FormatText(_("bad --seed '%s' (0 to 16777215)"), value.c_str());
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
    return FormatText(_("bad --format '%s' (text or json)"), value.c_str());
  }
  line.formatGiven = true;
  return std::nullopt;
}

// --to=utf-8 (or cp932, the way without it), in either case.
Refusal SetConvertTarget(CommandLine& line, const std::string& value) {
  std::string lower;
  for (char c : value) lower.push_back(c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c);
  if (lower != "utf-8" && lower != "cp932")
    return FormatText(_("bad --to '%s' (utf-8 or cp932)"), value.c_str());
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
    return FormatText(_("bad --replace %s (one character that Shift_JIS (CP932) holds)"),
                      QuotedText(value).c_str());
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

// The usage text's groups, in its order; each option is listed under its own.
enum class Group { kPlaying, kRecords, kDisplayOptions, kTools, kMaker, kProgram };
constexpr const char* kGroupHeadings[] = {N_("Playing:"),
                                          N_("Records of a play:"),
                                          N_("Displays:"),
                                          N_("Tools for quest authors:"),
                                          N_("Making a character:"),
                                          N_("The program:")};

struct Option {
  std::string_view name;
  Takes takes;
  Group group;
  // For the usage text: what VALUE stands for, or what words a tool's flag wants.
  std::string_view argument;
  // For the usage text (N_, said in the player's language): each '\n' starts a line under
  // the first.
  const char* help;
  Refusal (*set)(CommandLine& line, const std::string& value);  // value: empty for a flag
  char shortName = 0;                                           // -h for --help, or none
  // Whether the option changes the play: a play record holds it as an option line, and a
  // replay takes it from there. (--clock changes it too; a record holds it as its clock.)
  bool changesPlay = false;
};

// Grouped as the usage text lists them.
constexpr Option kOptions[] = {
    {"--no-shell", Takes::kNothing, Group::kPlaying, "", N_("do not run the quest's DOS lines"),
     [](CommandLine& line, const std::string&) -> Refusal {
       line.settings.noShell = true;
       return std::nullopt;
     },
     /*shortName=*/0, /*changesPlay=*/true},
    {"--practice", Takes::kNothing, Group::kPlaying, "",
     N_("play without ever writing the character file"),
     [](CommandLine& line, const std::string&) -> Refusal {
       line.settings.practice = true;
       return std::nullopt;
     },
     /*shortName=*/0, /*changesPlay=*/true},
    {"--clock", Takes::kValue, Group::kPlaying, "HH:MM:SS[.hh]",
     N_("the time of day is always this"), SetClock},
    {"--fast", Takes::kNothing, Group::kPlaying, "", N_("pauses and bells as short as possible"),
     [](CommandLine& line, const std::string&) -> Refusal {
       line.displayOptions.fast = true;
       return std::nullopt;
     }},
    {"--calm", Takes::kNothing, Group::kPlaying, "",
     N_("each hit flash as one steady frame of the same length"),
     [](CommandLine& line, const std::string&) -> Refusal {
       line.settings.calm = true;
       return std::nullopt;
     }},
    {"--mute", Takes::kNothing, Group::kPlaying, "", N_("no sound"),
     [](CommandLine& line, const std::string&) -> Refusal {
       line.displayOptions.mute = true;
       return std::nullopt;
     }},
    {"--trace", Takes::kValue, Group::kRecords, "FILE",
     N_("write a trace frame at every key wait and at the end"),
     [](CommandLine& line, const std::string& path) -> Refusal {
       line.settings.tracePath = path;
       return std::nullopt;
     }},
    {"--snapshots", Takes::kValue, Group::kRecords, "DIR",
     N_("write a PNG of the screen at every trace frame"),
     [](CommandLine& line, const std::string& path) -> Refusal {
       line.settings.snapshotsDir = path;
       return std::nullopt;
     }},
    {"--record", Takes::kValue, Group::kRecords, "FILE",
     N_("write what replays this play: the command, every key and time"),
     [](CommandLine& line, const std::string& path) -> Refusal {
       line.settings.record.path = path;
       return std::nullopt;
     }},
    {"--replay", Takes::kValue, Group::kRecords, "FILE",
     N_("play a record headless: its keys and times in turn;\n"
        "with --display, watch it there (Space pause, . step, + -, q end)"),
     [](CommandLine& line, const std::string& path) -> Refusal {
       line.replayPath = path;
       return std::nullopt;
     }},
    {"--speed", Takes::kValue, Group::kRecords, "N",
     N_("a watched replay at N times its pace (default 1; 0: paused)"), SetSpeed},
    {"--transcript", Takes::kValue, Group::kRecords, "FILE",
     N_("write every text the screen shows, as UTF-8 lines"),
     [](CommandLine& line, const std::string& path) -> Refusal {
       line.settings.transcriptPath = path;
       return std::nullopt;
     }},
    {"--display", Takes::kValue, Group::kDisplayOptions, kDisplayArgument,
     N_("where the screen goes (default auto)"), SetDisplay},
    {"--keys", Takes::kValue, Group::kDisplayOptions, "TEXT",
     N_("headless: the keys to type (\\r Return, \\e Esc, \\b Backspace,\n"
        "\\t Tab, \\\\, \\xHH a byte)"),
     SetKeys},
    {"--keys-file", Takes::kValue, Group::kDisplayOptions, "FILE",
     N_("headless: the keys to type are the bytes of FILE"), SetKeysFromFile},
    {"--scale", Takes::kValue, Group::kDisplayOptions, "N",
     N_("window: N window pixels per screen pixel (default 2)"), SetScale},
    {"--fullscreen", Takes::kNothing, Group::kDisplayOptions, "", N_("window: start in fullscreen"),
     [](CommandLine& line, const std::string&) -> Refusal {
       line.displayOptions.fullscreen = true;
       return std::nullopt;
     }},
    {"--ambiguous-width", Takes::kValue, Group::kDisplayOptions, "auto|narrow|wide",
     N_("terminal: width of ambiguous characters\n"
        "(auto, the default: the terminal is asked at the start)"),
     SetAmbiguousWidth},
    {"--check", Takes::kNothing, Group::kTools, "FILE...",
     N_("report what a quest holds, without running it"), ChooseTool<Tool::kCheck>},
    {"--outline", Takes::kNothing, Group::kTools, "FILE",
     N_("list a quest's commands as the run reads them, each\n"
        "with its line and its operands in short"),
     ChooseTool<Tool::kOutline>},
    {"--format", Takes::kValue, Group::kTools, "text|json",
     N_("--check, --outline: the report as text (default)\n"
        "or as JSON Lines"),
     SetFormat},
    {"--show", Takes::kNothing, Group::kTools, "FILE", N_("show a character file"),
     ChooseTool<Tool::kShow>},
    {"--convert", Takes::kNothing, Group::kTools, "IN OUT",
     N_("UTF-8 IN to Shift_JIS (CP932) OUT with CR LF, refused when a\n"
        "character has no code"),
     ChooseTool<Tool::kConvert>},
    {"--to", Takes::kValue, Group::kTools, "utf-8",
     N_("--convert: the other way, Shift_JIS to UTF-8 (LF)"), SetConvertTarget},
    {"--replace", Takes::kValue, Group::kTools, "CHAR",
     N_("--convert: CHAR stands for what Shift_JIS cannot hold"), SetReplacement},
    {"--make", Takes::kNothing, Group::kMaker, "CHARACTER",
     N_("make CHARACTER.KMB: asked on the screen, or from these:"), ChooseTool<Tool::kMake>},
    {"--name", Takes::kValue, Group::kMaker, "TEXT", N_("--make: the character's name"),
     [](CommandLine& line, const std::string& value) -> Refusal {
       line.make.name = value;
       line.make.given = true;
       return std::nullopt;
     }},
    {"--techniques", Takes::kValue, Group::kMaker, "FIRST,SECOND", N_("--make: the two techniques"),
     SetTechniques},
    {"--portrait", Takes::kValue, Group::kMaker, "IMAGE.png",
     N_("--make: the portrait from a PNG of any size"),
     [](CommandLine& line, const std::string& value) -> Refusal {
       line.make.portrait = value;
       line.make.given = true;
       return std::nullopt;
     }},
    {"--seed", Takes::kValue, Group::kMaker, "N", N_("--make: draw the values from this seed"),
     SetSeed},
    {"--force", Takes::kNothing, Group::kMaker, "",
     N_("--make: write over an existing file;\n--replay: play on other files than the record's"),
     [](CommandLine& line, const std::string&) -> Refusal {
       line.make.force = true;
       return std::nullopt;
     }},
    {"--help", Takes::kNothing, Group::kProgram, "", N_("show this help"), ChooseTool<Tool::kHelp>,
     'h'},
    {"--version", Takes::kNothing, Group::kProgram, "", N_("show velk's version"),
     ChooseTool<Tool::kVersion>, 'V'},
};

// What getopt refused: a flag given a value, an unknown short option, or an unknown (or
// ambiguous) long one.
std::string UnknownOptionError(const std::string& given, bool knownFlag, int shortName) {
  if (knownFlag) {
    return FormatText(_("the option '%s' takes no value"),
                      given.substr(0, given.find('=')).c_str());
  }
  if (shortName != 0) {
    return FormatText(_("unknown option '%s'"),
                      ("-" + std::string(1, static_cast<char>(shortName))).c_str());
  }
  // A long option's start that more than one option begins with.
  const std::string name = given.substr(0, given.find('='));
  std::string candidates;
  int count = 0;
  for (const Option& option : kOptions) {
    if (name.size() > 2 && name.starts_with("--") && option.name.starts_with(name)) {
      candidates += std::string(count++ == 0 ? "" : ", ") + std::string(option.name);
    }
  }
  if (count > 1) {
    return FormatText(_("the option '%s' is ambiguous (%s)"), name.c_str(), candidates.c_str());
  }
  return FormatText(_("unknown option '%s'"), given.c_str());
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
                              : FormatText(_("the option '%s' needs a value"), given.c_str());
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
  if (!words.empty()) return _("--replay takes the words from the record");
  if (line.keys) return _("--replay takes the keys from the record");
  if (line.settings.clock) return _("--replay takes the time of day from the record");
  for (const std::string& option : line.playOptions) {
    // A practice replay is the player's to ask for: it saves nothing.
    if (option == "--practice") continue;
    return FormatText(_("--replay takes %s from the record"),
                      option.substr(0, option.find('=')).c_str());
  }
  if (line.speed && (!line.displayGiven || line.display == DisplayChoice::kHeadless)) {
    return _("--speed is for a replay watched in a display (--display=window, terminal or auto)");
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
  if (tool == Tool::kConvert && words.size() != 2) return _("--convert needs IN and OUT");
  if (tool == Tool::kCheck && words.empty()) return _("--check needs one or more quest files");
  if (tool == Tool::kOutline && words.size() != 1) return _("--outline needs one quest file");
  if (tool == Tool::kShow && words.size() != 1) return _("--show needs one character file");
  if (tool == Tool::kMake && words.size() != 1) return _("--make needs one character name");
  return std::nullopt;
}

// --name, --techniques, --portrait, --seed and --force go with --make; the form for scripts
// gives both the name and the techniques.
Refusal CheckMakeOptions(const CommandLine& line) {
  if (line.tool != Tool::kMake) {
    if (line.make.given) return _("--name, --techniques, --portrait and --seed go with --make");
    if (line.make.force && (line.tool != Tool::kRun || line.replayPath.empty())) {
      return _("--force goes with --make or --replay");
    }
    return std::nullopt;
  }
  if (line.make.name.has_value() != line.make.techniques.has_value()) {
    return _("--make takes --name and --techniques together (or neither, to ask on the screen)");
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

// A row of the usage text: its left column, its help from the column given (each '\n' of
// the help starts a line under the first); a left column too wide keeps two blanks before
// the help.
constexpr size_t kOptionHelpColumn = 21;
constexpr size_t kKeyHelpColumn = 26;  // the keys and the examples
std::string UsageRow(const std::string& left, std::string_view help, size_t column) {
  std::string line = "  " + left;
  line.append(line.size() + 2 > column ? 2 : column - line.size(), ' ');
  for (char c : help) {
    line.push_back(c);
    if (c == '\n') line.append(column, ' ');
  }
  return line + "\n";
}

// The options group by group, each under its heading.
std::string OptionLines() {
  constexpr size_t kOptionCount = std::size(kOptions);
  std::string text;
  for (size_t i = 0; i < kOptionCount; ++i) {
    if (i == 0 || kOptions[i].group != kOptions[i - 1].group) {
      text += std::string("\n") +
              Translated(kGroupHeadings[static_cast<size_t>(kOptions[i].group)]) + "\n";
    }
    text += UsageRow(OptionSynopsis(kOptions[i]), Translated(kOptions[i].help), kOptionHelpColumn);
  }
  return text;
}

// The keys each display takes beside those the quest reads (src/host: window_keys.cpp,
// terminal_keys.cpp, terminal_signals.cpp).
struct KeyRow {
  const char* keys;
  const char* help;  // N_
};
constexpr KeyRow kWindowKeys[] = {
    {"F2", N_("kana mode on and off: romaji typed becomes kana")},
    {"F3", N_("kana mode in hiragana or katakana")},
    {"Ctrl+V, Shift+Insert", N_("type the clipboard's text")},
    {"F12", N_("save a screenshot in the current folder")},
    {"F11, Alt+Enter", N_("fullscreen on and off")},
    {"Ctrl+C", N_("end the run at once (status 130)")},
};
constexpr KeyRow kTerminalKeys[] = {
    {"Ctrl+K", N_("kana mode on and off: romaji typed becomes kana")},
    {"Ctrl+L", N_("kana mode in hiragana or katakana")},
    {"Ctrl+Z", N_("suspend the run")},
    {"Ctrl+C", N_("end the run at once (status 130)")},
};

template <size_t kCount>
std::string KeyLines(const char* heading, const KeyRow (&rows)[kCount]) {
  std::string text = std::string("\n") + Translated(heading) + "\n";
  for (const KeyRow& row : rows) text += UsageRow(row.keys, Translated(row.help), kKeyHelpColumn);
  return text;
}

}  // namespace

std::string_view DisplayChoiceName(DisplayChoice display) { return EntryOf(display).name; }

bool BuildHasDisplay(DisplayChoice display) { return EntryOf(display).built; }

const char* UsageText() {
  // Made once, after the messages' language is known.
  static const std::string text =
      // TRANSLATORS: the helps of the options that follow start at column 21 (the keys' and
      // the examples' at 26): keep each of their lines within 80 columns, a Japanese
      // character taking two, and break a longer one with \n.
      std::string(_("usage: velk [OPTION...] [CHARACTER [QUEST]]\n"
                    "       velk --check QUEST.VLK...\n"
                    "       velk --show CHARACTER.KMB\n"
                    "       velk --outline [--format=text|json] QUEST.VLK\n"
                    "       velk --convert [--to=utf-8] [--replace=CHAR] IN OUT\n"
                    "       velk --make CHARACTER [--name=TEXT --techniques=FIRST,SECOND] "
                    "[--portrait=IMAGE.png]\n"
                    "Plays a quest: CHARACTER.KMB plays QUEST.VLK (asked for when not "
                    "given).\n")) +
      OptionLines() + KeyLines(N_("Keys in the window:"), kWindowKeys) +
      KeyLines(N_("Keys in the terminal:"), kTerminalKeys) + "\n" + _("Examples:") + "\n" +
      UsageRow("velk HERO SAMPLE", _("play SAMPLE.VLK with HERO.KMB"), kKeyHelpColumn) +
      UsageRow("velk --check QUEST.VLK", _("check a quest without playing it"), kKeyHelpColumn);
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
    error = _("--format goes with --check or --outline");
    return std::nullopt;
  }
  if (Refusal refusal = CheckMakeOptions(line)) {
    error = *refusal;
    return std::nullopt;
  }
  if (line.speed && (line.tool != Tool::kRun || line.replayPath.empty())) {
    error = _("--speed goes with --replay");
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
    error = _("--to and --replace go with --convert");
    return std::nullopt;
  }
  if (line.tool == Tool::kConvert && line.convert.toUtf8 && line.convert.replacement) {
    error =
        _("--replace goes with --convert to Shift_JIS: every Shift_JIS character has a "
          "UTF-8 form");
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
      error = where + FormatText(_("%s is no option a record holds (%s)"), QuotedText(name).c_str(),
                                 held.c_str());
      return false;
    }
    if ((entry->takes == Takes::kValue) != (equals != std::string::npos)) {
      error = where + FormatText(entry->takes == Takes::kValue ? _("the option %s needs a value")
                                                               : _("the option %s takes no value"),
                                 QuotedText(name).c_str());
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
