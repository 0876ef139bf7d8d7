// The program entry: reads the command line, picks the display and runs the game or one
// of the tools.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/command_line.h"
#include "app/run.h"
#include "app/start_up.h"
#include "console/end_signals.h"
#include "host/headless/headless_display.h"
#include "host/terminal/terminal_display.h"
#ifdef VELK_HAVE_WINDOW
#include "host/window/window_display.h"
#endif
#include "console/encoding.h"
#include "console/host_files.h"
#include "tools/make_character.h"
#include "tools/tools.h"

namespace {

std::unique_ptr<velk::Display> PickDisplay(const velk::CommandLine& line) {
  using velk::DisplayChoice;
#ifdef VELK_HAVE_WINDOW
  // A run's window is titled "velk" until start-up has found the files and names them as
  // they are on disk; the words typed ("hero", "HERO.KMB") are not yet the files' names.
  velk::DisplayOptions windowOptions = line.displayOptions;
  if (line.tool == velk::Tool::kRun) windowOptions.title = "velk";
#endif
  switch (line.display) {
    case DisplayChoice::kHeadless:
      return velk::MakeHeadlessDisplay(line.keys.value_or(""));
    case DisplayChoice::kTerminal: {
      std::string refusal;
      auto display = velk::MakeTerminalDisplay(line.displayOptions, &refusal);
      if (!display) {
        std::fprintf(stderr, "%s\n",
                     refusal.empty() ? "velk: standard input and output are not a terminal"
                                     : refusal.c_str());
      }
      return display;
    }
    case DisplayChoice::kWindow: {
#ifdef VELK_HAVE_WINDOW
      std::string why;
      auto display = velk::MakeWindowDisplay(windowOptions, &why);
      if (!display) {
        if (why.empty()) {
          std::fputs("velk: no window can be opened here\n", stderr);
        } else {
          std::fprintf(stderr, "velk: no window can be opened here (%s)\n", why.c_str());
        }
      }
      return display;
#else
      std::fputs("velk: this build has no window display\n", stderr);
      return nullptr;
#endif
    }
    case DisplayChoice::kAuto:
      break;
  }
#ifdef VELK_HAVE_WINDOW
  if (std::getenv("DISPLAY") != nullptr || std::getenv("WAYLAND_DISPLAY") != nullptr) {
    if (auto display = velk::MakeWindowDisplay(windowOptions)) return display;
  }
#endif
  if (isatty(STDIN_FILENO) && isatty(STDOUT_FILENO)) {
    std::string refusal;
    if (auto display = velk::MakeTerminalDisplay(line.displayOptions, &refusal)) return display;
    if (!refusal.empty()) {
      std::fprintf(stderr, "%s\n", refusal.c_str());
      return nullptr;
    }
  }
  std::fputs("velk: no window or terminal to show the screen; use --display=headless\n", stderr);
  return nullptr;
}

// What --make asks for, from its options: the texts converted to CP932 and checked, the
// portrait read. Nothing, with the error, when a value is refused.
std::optional<velk::tools::MakerRequest> MakerRequestOf(const velk::CommandLine& line,
                                                        std::string& error) {
  namespace tools = velk::tools;
  tools::MakerRequest request;
  // The base name as the runner takes a word (upper case, .KMB added); a folder before it
  // is the host's, kept as given.
  const std::string word = velk::Cp932FromUtf8(line.files.front());
  const size_t slash = word.rfind('/');
  const std::string folder = slash == std::string::npos ? "" : word.substr(0, slash + 1);
  request.fileName = folder + velk::ParseArgs(word.substr(folder.size()))[0] + ".KMB";
  request.force = line.make.force;
  auto text = [&](const std::string& utf8, const char* what,
                  size_t limit) -> std::optional<std::string> {
    std::string why;
    std::optional<std::string> cp932 = tools::StrictCp932(utf8, why);
    if (!cp932) {
      error = std::string("bad ") + what + ": " + why;
      return std::nullopt;
    }
    if (std::optional<std::string> refused = tools::RefusedText(*cp932, limit)) {
      error = std::string("bad ") + what + " '" + utf8 + "': " + *refused;
      return std::nullopt;
    }
    return cp932;
  };
  if (line.make.name) {
    request.name = text(*line.make.name, "--name", tools::kNameLimit);
    if (!request.name) return std::nullopt;
  }
  if (line.make.techniques) {
    request.firstTechnique =
        text(line.make.techniques->first, "first technique", tools::kTechniqueLimit);
    if (!request.firstTechnique) return std::nullopt;
    request.secondTechnique =
        text(line.make.techniques->second, "second technique", tools::kTechniqueLimit);
    if (!request.secondTechnique) return std::nullopt;
  }
  if (line.make.portrait) {
    request.portrait = tools::PortraitFromPng(*line.make.portrait, error);
    if (!request.portrait) return std::nullopt;
  }
  // On the screen the player is asked before an existing file is written over.
  if (request.Complete() && !request.force && tools::FileExists(velk::HostPath(request.fileName))) {
    error = velk::Utf8FromCp932(request.fileName) + " is there already (--force writes over it)";
    return std::nullopt;
  }
  return request;
}

int MakeCharacter(const velk::CommandLine& line) {
  std::string error;
  std::optional<velk::tools::MakerRequest> request = MakerRequestOf(line, error);
  if (!request) {
    std::fprintf(stderr, "velk: %s\n", velk::LocaleFromUtf8(error).c_str());
    return 2;
  }
  // The form for scripts asks nothing: it runs on the headless display without keys.
  const bool onScreen = !request->Complete();
  std::unique_ptr<velk::Display> display =
      onScreen ? PickDisplay(line) : velk::MakeHeadlessDisplay("");
  if (!display) return 2;
  velk::EndSignalWatch watched(*display);
  return velk::RunMaker(watched, line.settings, line.make.seed, onScreen,
                        [&](const std::function<float()>& random) {
                          velk::tools::MakeCharacter(*request, random);
                        });
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> arguments(argv + 1, argv + argc);
  std::string error;
  auto line = velk::ParseCommandLine(arguments, error);
  if (!line) {
    std::fprintf(stderr, "velk: %s; try 'velk --help'\n", error.c_str());
    return 2;
  }
  switch (line->tool) {
    case velk::Tool::kHelp:
      std::fputs(velk::UsageText(), stdout);
      return 0;
    case velk::Tool::kVersion:
      std::printf("velk %s\n", VELK_VERSION);
      return 0;
    case velk::Tool::kCheck:
      return velk::CheckScenarios(line->files);
    case velk::Tool::kShow:
      return velk::ShowCharacter(line->files.front());
    case velk::Tool::kMake:
      return MakeCharacter(*line);
    case velk::Tool::kRun:
      break;
  }
  // A replay plays its record's words, options, keys and times, headless.
  if (!line->replayPath.empty() && !velk::TakeReplay(*line, error)) {
    std::fprintf(stderr, "velk: %s\n", error.c_str());
    return 2;
  }
  auto display = PickDisplay(*line);
  if (!display) return 2;
  // SIGTERM, SIGHUP, SIGINT and SIGQUIT end the run in order where the display leaves them.
  velk::EndSignalWatch watched(*display);
  return velk::RunGame(watched, line->settings, line->tail);
}
