// The program entry: reads the command line, picks the display and runs the game or one
// of the tools.
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/command_line.h"
#include "app/run.h"
#include "app/run_files.h"
#include "console/machine/end_signal_watch.h"
#include "console/services/encoding.h"
#include "console/services/escaped_text.h"
#include "console/services/host_files.h"
#include "console/services/messages.h"
#include "entry/displays.h"
#include "entry/maker_entry.h"
#include "host/headless/headless_display.h"
#include "host/kit/replay_watch.h"
#include "tools/tools.h"

namespace {

// A message of velk's own (UTF-8) in the locale's character set.
void Say(std::FILE* stream, const std::string& utf8) {
  std::fputs(velk::LocaleFromUtf8(utf8).c_str(), stream);
}

int MakeCharacter(const velk::CommandLine& line) {
  std::optional<velk::tools::MakerRequest> request = velk::MakerRequestOf(line);
  if (!request) return 2;
  if (std::optional<std::string> refusal =
          velk::PrepareMakerFiles(line, velk::HostPath(request->fileName))) {
    Say(stderr, "velk: " + *refusal + "\n");
    return 2;
  }
  // The form for scripts asks nothing: it runs on the headless display without keys.
  std::unique_ptr<velk::Display> display =
      request->Complete() ? velk::MakeHeadlessDisplay("") : velk::PickDisplay(line);
  if (!display) return 2;
  velk::EndSignalWatch watched(*display);
  return velk::RunMakerRequest(watched, line, *request);
}

}  // namespace

int main(int argc, char** argv) {
  velk::LetWritesPastTheSizeLimitFail();
  velk::StartMessages();
  std::vector<std::string> arguments(argv + 1, argv + argc);
  std::string error;
  auto line = velk::ParseCommandLine(arguments, error);
  if (!line) {
    Say(stderr,
        velk::FormatText(_("velk: %s; try 'velk --help'\n"), velk::EscapeControls(error).c_str()));
    return 2;
  }
  switch (line->tool) {
    case velk::Tool::kHelp:
      Say(stdout, velk::UsageText());
      return 0;
    case velk::Tool::kVersion:
      Say(stdout, velk::FormatText(_("velk %s\n"), VELK_VERSION));
      return 0;
    case velk::Tool::kCheck:
      return velk::CheckScenarios(line->files, line->format == velk::OutputFormat::kJson);
    case velk::Tool::kShow:
      return velk::ShowCharacter(line->files.front());
    case velk::Tool::kOutline:
      return velk::OutlineScenario(line->files.front(), line->format == velk::OutputFormat::kJson);
    case velk::Tool::kMake:
      return MakeCharacter(*line);
    case velk::Tool::kConvert:
      return velk::ConvertFile(line->files[0], line->files[1], line->convert.toUtf8,
                               line->convert.replacement);
    case velk::Tool::kRun:
      break;
  }
  // A replay plays its record's words, options, keys and times, headless or watched.
  if (!line->replayPath.empty() && !velk::TakeReplay(*line, error)) {
    Say(stderr, "velk: " + velk::EscapeControls(error) + "\n");
    return 2;
  }
  // Refused before anything is opened for writing: an output that names a file of the run,
  // a character that another run plays.
  if (std::optional<std::string> refusal = velk::PrepareGameFiles(*line)) {
    Say(stderr, "velk: " + *refusal + "\n");
    return 2;
  }
  auto display = velk::PickDisplay(*line);
  if (!display) return 2;
  if (!line->replayPath.empty() && line->display != velk::DisplayChoice::kHeadless) {
    display = velk::WatchReplay(std::move(display), line->keys.value_or(""),
                                line->speed.value_or(1), line->displayOptions.fast);
  }
  // SIGTERM, SIGHUP, SIGINT and SIGQUIT end the run in order where the display leaves them.
  velk::EndSignalWatch watched(*display);
  return velk::RunGame(watched, line->settings, line->tail);
}
