// The record of a run: trace frames at every key wait and at the end, and snapshots.
#pragma once

#include <string>

namespace velk {

enum class FrameKind { kKey, kLine, kEnd };

// Writes one frame of the trace (when --trace is set) and one snapshot (when --snapshots
// is set). The status is written for the end frame only.
void RecordFrame(FrameKind kind, int status = 0);

// The 64-bit FNV-1a hash of a graphics page's colour numbers.
std::string PageHash(int page);

// The trace's text of one screen row: decoded to UTF-8, trailing blanks removed.
std::string TraceRow(int row);

// Flushes and closes the trace file.
void CloseTrace();

}  // namespace velk
