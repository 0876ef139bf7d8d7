#include "app/run.h"

#include <new>

#include "data/game.h"
#include "app/start_up.h"
#include "console/fatal_error_stop.h"
#include "console/files.h"
#include "console/frames.h"
#include "console/play_record.h"
#include "console/run_end.h"
#include "console/transcript.h"

namespace velk {

int RunGame(Display& display, const RunSettings& settings, const std::string& tail) {
  int status = 0;
  try {
    SetUpConsole(display, settings);  // a display may already end the run here (Ctrl+C)
    if (!OpenRecords() || !StartPlayRecord() || !OpenTranscript()) {
      throw RunEnded{kRecordFailedStatus};
    }
    game = Game{};
    try {
      StartUp(tail);
    } catch (const FatalError& error) {
      FatalErrorStop(error.number);
    } catch (const std::bad_alloc&) {
      FatalErrorStop(7);
    }
  } catch (const RunEnded& end) {
    status = end.status;
  }
  CloseAllFiles();
  // A trace or a snapshot that could not be written fails the run, whatever ended it.
  const bool endRecorded = RecordEndFrame(status);
  if (!CloseTrace() || !endRecorded) status = kRecordFailedStatus;
  // So do the transcript and the play record, which is closed last to hold the status.
  if (!CloseTranscript()) status = kRecordFailedStatus;
  if (!ClosePlayRecord(status)) status = kRecordFailedStatus;
  display.Finish(status);
  return status;
}

}  // namespace velk
