#include "app/run.h"

#include <cstdio>
#include <functional>
#include <new>
#include <optional>
#include <string>

#include "data/game.h"
#include "app/start_up.h"
#include "app/stop_hint.h"
#include "battle/random.h"
#include "console/services/command_groups.h"
#include "console/services/encoding.h"
#include "console/services/escaped_text.h"
#include "console/machine/fatal_error_stop.h"
#include "console/services/file_hold.h"
#include "console/machine/files.h"
#include "console/records/frames.h"
#include "console/services/host_files.h"
#include "console/records/play_record.h"
#include "console/records/run_records.h"
#include "console/services/run_end.h"
#include "console/records/transcript.h"

namespace velk {
namespace {

// The line an error stop also writes to standard error, after the game's own screen: where
// the run stood in its files (the quest and the line last read from it, the character
// file, a file that was not found, or start-up) and the stop's message.
std::string ErrorStopLine(int number) {
  std::string where = "start-up";
  if (const std::optional<FileInUse> file = RecentFile()) {
    where = EscapeControls(Utf8OfHostName(file->name));
    if (file->number == kScenarioFile && file->line > 0) where += ":" + std::to_string(file->line);
  }
  return "velk: " + where + ": " + Utf8FromCp932(FatalErrorMessage(number)) + "\n";
}

// The console on the display, the body, and the end every run takes: the files closed, the
// records finished, the display told. A fatal error of the body is shown by the game's
// error stop, or (without `waitOnError`) only written to standard error.
int RunOnConsole(Display& display, const RunSettings& settings, bool waitOnError,
                 const std::function<void()>& body) {
  int status = 0;
  std::string errorLine;
  TakeStopHint();  // none from an earlier run
  auto stop = [&](int number) {
    errorLine = ErrorStopLine(number);
    if (!waitOnError) throw RunEnded{number};
    FatalErrorStop(number, errorLine.substr(0, errorLine.size() - 1));  // without its line end
  };
  try {
    SetUpConsole(display, settings);  // a display may already end the run here (Ctrl+C)
    if (!OpenRunRecords()) {
      throw RunEnded{kRecordFailedStatus};
    }
    game = Game{};
    try {
      body();
    } catch (const FatalError& error) {
      stop(error.number);
    } catch (const std::bad_alloc&) {
      stop(7);
    }
  } catch (const RunEnded& end) {
    status = end.status;
    if (!end.message.empty()) errorLine = end.message;
  }
  CloseAllFiles();
  ReleaseHold();
  EndCommandGroups();  // and with them whatever the shell commands left running
  // A trace or a snapshot that could not be written fails the run, whatever ended it.
  const bool endRecorded = RecordEndFrame(status);
  if (!CloseTrace() || !endRecorded) status = kRecordFailedStatus;
  // So do the transcript and the play record, which is closed last to hold the status.
  if (!CloseTranscript()) status = kRecordFailedStatus;
  if (!ClosePlayRecord(status)) status = kRecordFailedStatus;
  display.Finish(status);
  if (!errorLine.empty()) {
    std::fputs(LocaleFromUtf8(errorLine).c_str(), stderr);
    const std::string hint = TakeStopHint();
    if (!hint.empty()) std::fputs(LocaleFromUtf8(hint + "\n").c_str(), stderr);
  }
  return status;
}

}  // namespace

int RunGame(Display& display, const RunSettings& settings, const std::string& tail) {
  return RunOnConsole(display, settings, true, [&] { StartUp(tail); });
}

int RunMaker(Display& display, const RunSettings& settings, std::optional<uint32_t> seed,
             bool waitOnError, const MakerBody& make) {
  return RunOnConsole(display, settings, waitOnError, [&] {
    if (seed) {
      game.randomState = *seed & 0xFFFFFFu;
    } else {
      ReseedFromClock();
    }
    make(NextRandom);
  });
}

}  // namespace velk
