// The record of a run: trace frames at every key wait and at the end, and snapshots.
#pragma once

#include <string>

namespace velk {

enum class FrameKind { kKey, kLine, kEnd };

// The exit status of a run whose trace, snapshots, play record or transcript could not be
// written.
constexpr int kRecordFailedStatus = 4;

// The one line on stderr for a record of the run that cannot be written: `message` is its
// format in the catalogs (N_), "velk: cannot write the trace %s: %s\n" with the path and
// the reason.
void SayCannotWrite(const char* message, const std::string& path, int errorNumber);

// Opens the trace and makes the snapshots' folder before the run starts, so that a record
// that cannot be written stops it before anything happens; false (said on stderr) then.
bool OpenRecords();

// Writes one frame of the trace (when --trace is set) and one snapshot (when --snapshots
// is set). When either cannot be written, says so on stderr and ends the run with
// kRecordFailedStatus.
void RecordFrame(FrameKind kind);

// The end frame, with the run's exit status; false (said on stderr) when it cannot be
// written.
bool RecordEndFrame(int status);

// The 64-bit FNV-1a hash of a graphics page's colour numbers.
std::string PageHash(int page);

// The trace's text of one screen row: decoded to UTF-8, trailing blanks removed.
std::string TraceRow(int row);

// Flushes and closes the trace file; false (said on stderr) when what was written did not
// reach it.
bool CloseTrace();

}  // namespace velk
