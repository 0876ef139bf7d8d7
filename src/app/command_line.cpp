#include "app/command_line.h"

#include <fstream>
#include <iterator>

#include "console/clock.h"
#include "console/encoding.h"

namespace velk {
namespace {

bool TakeValue(const std::string& argument, const std::string& name, std::string& value) {
  const std::string prefix = name + "=";
  if (argument.rfind(prefix, 0) != 0) return false;
  value = argument.substr(prefix.size());
  return true;
}

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace

const char* UsageText() {
  return "usage: velk [OPTION...] [CHARACTER [SCENARIO]]\n"
         "       velk --check SCENARIO.VLK...\n"
         "       velk --show CHARACTER.KMB\n"
         "Runs a quest: CHARACTER.KMB plays SCENARIO.VLK (asked for when not given).\n"
         "  --display=auto|window|terminal|headless  where the screen goes (default auto)\n"
         "  --keys=TEXT        headless: the keys to type (\\r Return, \\e Esc, \\b Backspace,\n"
         "                     \\t Tab, \\\\, \\xHH a byte)\n"
         "  --keys-file=FILE   headless: the keys to type are the bytes of FILE\n"
         "  --clock=HH:MM:SS.hh  the time of day is always this\n"
         "  --trace=FILE       write a trace frame at every key wait and at the end\n"
         "  --snapshots=DIR    write a PNG of the screen at every trace frame\n"
         "  --fast             pauses and bells as short as possible\n"
         "  --mute             no sound\n"
         "  --no-shell         do not run the scenario's DOS lines\n"
         "  --scale=N          window: N window pixels per screen pixel (default 2)\n"
         "  --fullscreen       window: start in fullscreen\n"
         "  --check FILE...    report what a scenario holds, without running it\n"
         "  --show FILE        show a character file\n"
         "  --help, --version\n";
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
  size_t i = 0;
  std::string value;
  for (; i < arguments.size(); ++i) {
    const std::string& argument = arguments[i];
    if (argument == "--") {
      ++i;
      break;
    }
    if (argument.rfind("--", 0) != 0) break;
    if (TakeValue(argument, "--display", value)) {
      if (value == "auto") {
        line.display = DisplayChoice::kAuto;
      } else if (value == "window") {
        line.display = DisplayChoice::kWindow;
      } else if (value == "terminal") {
        line.display = DisplayChoice::kTerminal;
      } else if (value == "headless") {
        line.display = DisplayChoice::kHeadless;
      } else {
        error = "unknown display '" + value + "' (auto, window, terminal or headless)";
        return std::nullopt;
      }
    } else if (TakeValue(argument, "--keys", value)) {
      line.keys = ParseKeyScript(value);
      if (!line.keys) {
        error = "bad escape in --keys (use \\r \\n \\e \\b \\t \\\\ or \\xHH)";
        return std::nullopt;
      }
    } else if (TakeValue(argument, "--keys-file", value)) {
      std::ifstream file(value, std::ios::binary);
      if (!file) {
        error = "cannot read the keys file " + value;
        return std::nullopt;
      }
      line.keys = std::string(std::istreambuf_iterator<char>(file), {});
    } else if (TakeValue(argument, "--clock", value)) {
      line.settings.clock = ParseClock(value);
      if (!line.settings.clock) {
        error = "bad --clock '" + value + "' (HH:MM:SS.hh)";
        return std::nullopt;
      }
    } else if (TakeValue(argument, "--trace", value)) {
      line.settings.tracePath = value;
    } else if (TakeValue(argument, "--snapshots", value)) {
      line.settings.snapshotsDir = value;
    } else if (TakeValue(argument, "--scale", value)) {
      int scale = 0;
      for (char c : value) scale = (c >= '0' && c <= '9' && scale < 100) ? scale * 10 + (c - '0') : -1000;
      if (value.empty() || scale < 1 || scale > 16) {
        error = "bad --scale '" + value + "' (1 to 16)";
        return std::nullopt;
      }
      line.displayOptions.scale = scale;
    } else if (argument == "--fullscreen") {
      line.displayOptions.fullscreen = true;
    } else if (argument == "--fast") {
      line.settings.fast = true;
    } else if (argument == "--mute") {
      line.settings.mute = true;
    } else if (argument == "--no-shell") {
      line.settings.noShell = true;
    } else if (argument == "--check") {
      line.tool = Tool::kCheck;
    } else if (argument == "--show") {
      line.tool = Tool::kShow;
    } else if (argument == "--help") {
      line.tool = Tool::kHelp;
    } else if (argument == "--version") {
      line.tool = Tool::kVersion;
    } else {
      error = "unknown option '" + argument + "'";
      return std::nullopt;
    }
  }
  std::vector<std::string> words(arguments.begin() + static_cast<long>(i), arguments.end());
  if (line.tool == Tool::kCheck || line.tool == Tool::kShow) {
    if (words.empty() || (line.tool == Tool::kShow && words.size() != 1)) {
      error = line.tool == Tool::kCheck ? "--check needs one or more scenario files"
                                        : "--show needs one character file";
      return std::nullopt;
    }
    line.files = words;
    return line;
  }
  if (line.keys && line.display != DisplayChoice::kHeadless) {
    error = "--keys and --keys-file are for --display=headless";
    return std::nullopt;
  }
  std::string joined;
  for (size_t w = 0; w < words.size(); ++w) {
    if (w > 0) joined.push_back(' ');
    joined += words[w];
  }
  line.tail = Cp932FromUtf8(joined);
  line.displayOptions.fast = line.settings.fast;
  line.displayOptions.mute = line.settings.mute;
  line.displayOptions.title = "velk";
  if (!words.empty()) line.displayOptions.title += " - " + words[0] + ".KMB";
  if (words.size() > 1) line.displayOptions.title += " / " + words[1] + ".VLK";
  return line;
}

}  // namespace velk
