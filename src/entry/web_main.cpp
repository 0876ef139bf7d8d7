// The browser's entry: the page calls velk_run with the words of a command line, and the
// run plays (or --make makes a character) on the browser display, a record is replayed
// there (--replay; watched with --display), or --check looks at a quest the page was
// given. Quest lines that run shell commands cannot run in a browser: every run is as with
// --no-shell, and a play's record says so.
#include <emscripten.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/command_line.h"
#include "app/run.h"
#include "console/services/input_file.h"
#include "entry/maker_entry.h"
#include "host/browser/browser_display.h"
#include "host/kit/replay_watch.h"
#include "tools/tools.h"

extern "C" {

// Runs the command line given as its words, one a line (UTF-8), and gives the exit status.
// --display=headless (with --keys) makes the scripted player of the headless display, which
// still draws the screen. The page awaits it: the run yields at every wait.
EMSCRIPTEN_KEEPALIVE int velk_run(const char* lines) {
  // Files saved get mode 0666 less the mask; the browser's process starts with 0777.
  umask(022);
  std::vector<std::string> arguments;
  std::string all(lines);
  size_t start = 0;
  while (start <= all.size() && !all.empty()) {
    const size_t end = all.find('\n', start);
    arguments.push_back(
        all.substr(start, end == std::string::npos ? std::string::npos : end - start));
    if (end == std::string::npos) break;
    start = end + 1;
  }
  std::string error;
  auto line = velk::ParseCommandLine(arguments, error);
  if (!line) {
    std::fprintf(stderr, "velk: %s\n", error.c_str());
    return 2;
  }
  if (line->tool == velk::Tool::kCheck) {
    return velk::CheckScenarios(line->files, line->format == velk::OutputFormat::kJson);
  }
  const bool making = line->tool == velk::Tool::kMake;
  if (line->tool != velk::Tool::kRun && !making) {
    std::fputs(
        "velk: the page plays quests, replays records, makes characters and checks quests; "
        "the other tools are the command line's\n",
        stderr);
    return 2;
  }
  if (!line->replayPath.empty() && !velk::TakeReplay(*line, error)) {
    std::fprintf(stderr, "velk: %s\n", error.c_str());
    return 2;
  }
  line->settings.noShell = true;
  std::vector<std::string>& recorded = line->settings.record.options;
  if (!line->settings.record.path.empty() &&
      std::find(recorded.begin(), recorded.end(), "--no-shell") == recorded.end()) {
    recorded.push_back("--no-shell");
  }
  // A watched replay lets its pace pass in the display's pauses, which --fast would make
  // too short to let the page run.
  const bool watched = !line->replayPath.empty() && line->display != velk::DisplayChoice::kHeadless;
  if (watched) line->displayOptions.fast = false;
  std::optional<velk::tools::MakerRequest> request;
  if (making && !(request = velk::MakerRequestOf(*line))) return 2;
  const bool scripted = line->display == velk::DisplayChoice::kHeadless;
  std::unique_ptr<velk::Display> display = velk::MakeBrowserDisplay(
      line->displayOptions,
      scripted ? std::optional<std::string>(line->keys.value_or("")) : std::nullopt);
  if (watched) {
    display = velk::WatchReplay(std::move(display), line->keys.value_or(""),
                                line->speed.value_or(1), false);
  }
  if (making) return velk::RunMakerRequest(*display, *line, *request);
  return velk::RunGame(*display, line->settings, line->tail);
}

// The most bytes the page takes of a file: what velk reads at most of a keys file or a
// record, files it holds whole as the page holds every file.
EMSCRIPTEN_KEEPALIVE double velk_largest_file() {
  return static_cast<double>(velk::kLargestInputFile);
}

}  // extern "C"
