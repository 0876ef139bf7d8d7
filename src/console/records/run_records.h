// The records of a run together: the trace and the snapshots (frames.h), the play record
// (play_record.h) and the transcript (transcript.h), which watch the console as it goes.
#pragma once

namespace velk {

// Opens the records that the run's settings ask for and makes them the console's watch;
// false (said on stderr) when one of them cannot be written. After SetUpConsole.
bool OpenRunRecords();

}  // namespace velk
