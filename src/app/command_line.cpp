#include "app/command_line.h"

#include <getopt.h>

#include <fstream>
#include <iterator>
#include <string_view>
#include <utility>

#include "console/clock.h"
#include "console/encoding.h"

namespace velk {
namespace {

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// What a bad option value gives: the error text; nothing when the value is taken.
using Refusal = std::optional<std::string>;

Refusal SetDisplay(CommandLine& line, const std::string& value) {
  struct Choice {
    std::string_view name;
    DisplayChoice display;
  };
  static constexpr Choice kChoices[] = {{"auto", DisplayChoice::kAuto},
                                        {"window", DisplayChoice::kWindow},
                                        {"terminal", DisplayChoice::kTerminal},
                                        {"headless", DisplayChoice::kHeadless}};
  for (const Choice& choice : kChoices) {
    if (value == choice.name) {
      line.display = choice.display;
      return std::nullopt;
    }
  }
  return "unknown display '" + value + "' (auto, window, terminal or headless)";
}

Refusal SetKeys(CommandLine& line, const std::string& value) {
  line.keys = ParseKeyScript(value);
  if (!line.keys) return "bad escape in --keys (use \\r \\n \\e \\b \\t \\\\ or \\xHH)";
  return std::nullopt;
}

// The file is read here, so that a missing one is refused with the rest of the line.
Refusal SetKeysFromFile(CommandLine& line, const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  if (!file) return "cannot read the keys file " + path;
  line.keys = std::string(std::istreambuf_iterator<char>(file), {});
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

// --check, --show, --help and --version: the last one given wins.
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
};

// In the order of the usage text.
constexpr Option kOptions[] = {
    {"--display", Takes::kValue, "auto|window|terminal|headless",
     "where the screen goes (default auto)", SetDisplay},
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
    {"--fast", Takes::kNothing, "", "pauses and bells as short as possible",
     [](CommandLine& line, const std::string&) -> Refusal {
       line.settings.fast = true;
       return std::nullopt;
     }},
    {"--mute", Takes::kNothing, "", "no sound",
     [](CommandLine& line, const std::string&) -> Refusal {
       line.settings.mute = true;
       return std::nullopt;
     }},
    {"--no-shell", Takes::kNothing, "", "do not run the scenario's DOS lines",
     [](CommandLine& line, const std::string&) -> Refusal {
       line.settings.noShell = true;
       return std::nullopt;
     }},
    {"--practice", Takes::kNothing, "", "play without ever writing the character file",
     [](CommandLine& line, const std::string&) -> Refusal {
       line.settings.practice = true;
       return std::nullopt;
     }},
    {"--scale", Takes::kValue, "N", "window: N window pixels per screen pixel (default 2)",
     SetScale},
    {"--fullscreen", Takes::kNothing, "", "window: start in fullscreen",
     [](CommandLine& line, const std::string&) -> Refusal {
       line.displayOptions.fullscreen = true;
       return std::nullopt;
     }},
    {"--check", Takes::kNothing, "FILE...", "report what a scenario holds, without running it",
     ChooseTool<Tool::kCheck>},
    {"--show", Takes::kNothing, "FILE", "show a character file", ChooseTool<Tool::kShow>},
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
      error = "the option '" + given + "' needs a value";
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
  }
  return std::vector<std::string>(argv.begin() + optind, argv.end() - 1);
}

// --check wants one file or more, --show exactly one.
Refusal CheckToolFiles(Tool tool, const std::vector<std::string>& words) {
  if (tool == Tool::kCheck && words.empty()) return "--check needs one or more scenario files";
  if (tool == Tool::kShow && words.size() != 1) return "--show needs one character file";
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

const char* UsageText() {
  static const std::string text =
      "usage: velk [OPTION...] [CHARACTER [SCENARIO]]\n"
      "       velk --check SCENARIO.VLK...\n"
      "       velk --show CHARACTER.KMB\n"
      "Runs a quest: CHARACTER.KMB plays SCENARIO.VLK (asked for when not given).\n" +
      OptionLines();
  return text.c_str();
}

std::optional<std::string> ParseKeyScript(const std::string& text) {
  std::string keys;
  std::string plain;  // UTF-8 text waiting for conversion
  auto flush = [&] {
    keys += Cp932FromUtf8(plain);
    plain.clear();
  };
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '\\') {
      plain.push_back(text[i]);
      continue;
    }
    if (i + 1 >= text.size()) return std::nullopt;
    flush();
    char escape = text[++i];
    switch (escape) {
      case 'r':
      case 'n':
        keys.push_back('\r');
        break;
      case 'e':
        keys.push_back('\x1B');
        break;
      case 'b':
        keys.push_back('\x08');
        break;
      case 't':
        keys.push_back('\t');
        break;
      case '\\':
        keys.push_back('\\');
        break;
      case 'x': {
        int high = i + 1 < text.size() ? HexDigit(text[i + 1]) : -1;
        int low = i + 2 < text.size() ? HexDigit(text[i + 2]) : -1;
        if (high < 0 || low < 0) return std::nullopt;
        keys.push_back(static_cast<char>(high * 16 + low));
        i += 2;
        break;
      }
      default:
        return std::nullopt;
    }
  }
  flush();
  return keys;
}

std::optional<CommandLine> ParseCommandLine(const std::vector<std::string>& arguments,
                                            std::string& error) {
  CommandLine line;
  std::optional<std::vector<std::string>> taken = TakeOptions(arguments, line, error);
  if (!taken) return std::nullopt;
  std::vector<std::string> words = std::move(*taken);
  if (line.tool == Tool::kCheck || line.tool == Tool::kShow) {
    if (Refusal refusal = CheckToolFiles(line.tool, words)) {
      error = *refusal;
      return std::nullopt;
    }
    line.files = std::move(words);
    return line;
  }
  if (line.keys && line.display != DisplayChoice::kHeadless) {
    error = "--keys and --keys-file are for --display=headless";
    return std::nullopt;
  }
  line.tail = Cp932FromUtf8(JoinedWithBlanks(words));
  line.displayOptions.fast = line.settings.fast;
  line.displayOptions.mute = line.settings.mute;
  line.displayOptions.title = WindowTitle(words);
  return line;
}

}  // namespace velk
