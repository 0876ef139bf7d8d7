// The command line: options first, then the words of the command tail.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "console/machine/console.h"
#include "console/machine/display.h"

namespace velk {

enum class DisplayChoice { kAuto, kWindow, kTerminal, kHeadless };
enum class Tool { kRun, kCheck, kShow, kMake, kHelp, kVersion, kOutline, kConvert };
// How a tool writes what it finds: lines for a person, or JSON Lines for a program.
enum class OutputFormat { kText, kJson };

// --make and the options that go with it alone. The texts are as given (UTF-8).
struct MakeOptions {
  std::optional<std::string> name;                          // --name
  std::optional<std::pair<std::string, std::string>> techniques;  // --techniques=FIRST,SECOND
  std::optional<std::string> portrait;                      // --portrait: a PNG
  std::optional<uint32_t> seed;                             // --seed
  bool force = false;                                       // --force
  bool given = false;  // any of them was given
};

// --convert and the options that go with it alone.
struct ConvertOptions {
  bool toUtf8 = false;                     // --to=utf-8
  std::optional<std::string> replacement;  // --replace: its CP932 bytes
  bool given = false;                      // --to or --replace was given
};

struct CommandLine {
  Tool tool = Tool::kRun;
  DisplayChoice display = DisplayChoice::kAuto;
  bool displayGiven = false;  // --display was given: a replay is watched there
  RunSettings settings;
  DisplayOptions displayOptions;
  std::optional<std::string> keys;  // the scripted keys, as bytes
  std::string keysFile;             // --keys-file: where they were read from
  std::string tail;                 // the words joined with one blank, Shift_JIS
  std::vector<std::string> files;   // --check, --show, --outline; --make: the character;
                                    // --convert: IN, OUT
  OutputFormat format = OutputFormat::kText;  // --format
  bool formatGiven = false;                  // whether --format was given
  MakeOptions make;
  ConvertOptions convert;
  std::string replayPath;           // --replay: the record to play
  std::optional<double> speed;      // --speed: a watched replay's pace, times the record's
  // The options given that change the play, as "--name[=VALUE]", for a play record.
  std::vector<std::string> playOptions;
};

// Reads the arguments (after the program name). On a bad command line gives nothing and
// sets the error text.
std::optional<CommandLine> ParseCommandLine(const std::vector<std::string>& arguments,
                                            std::string& error);

// --replay: reads the record and takes from it the words, the options that change the play,
// the keys and the time of day, for a headless run, or one watched in the display given.
// False, with the error that names the record's file and line, when the record cannot be read
// or is malformed.
bool TakeReplay(CommandLine& line, std::string& error);

// The --keys text: UTF-8 converted to CP932, with the escapes \r \n \e \b \t \\ \xHH.
std::optional<std::string> ParseKeyScript(const std::string& text);

// The --help text in the player's language (made at its first call, after StartMessages):
// the options by group, the keys of each display and examples.
const char* UsageText();

// The display's name on the command line: "window" for --display=window.
std::string_view DisplayChoiceName(DisplayChoice display);

// Whether this build has the display (the window is built only where SDL2 is).
bool BuildHasDisplay(DisplayChoice display);

}  // namespace velk
