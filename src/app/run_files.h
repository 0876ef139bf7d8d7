// The files a run reads and writes, made safe before the run begins and as it finds them:
// an output (trace, record, transcript, snapshots) never names a file the run reads or
// writes; the character file is held by this run alone (console/services/file_hold.h); a replay
// plays only on the files its record began with, and saves only beside its record.
#pragma once

#include <optional>
#include <string>

#include "app/command_line.h"
#include "console/machine/console.h"

namespace velk {

// Before a game run opens anything for writing: its outputs checked against its files, the
// character it names held, and in a replay the files it names checked against the record.
// The refusal, or nothing.
std::optional<std::string> PrepareGameFiles(const CommandLine& line);

// The same for the character maker, which writes the character file at the host path.
std::optional<std::string> PrepareMakerFiles(const CommandLine& line, const std::string& path);

// Start-up found the character file or the quest (Shift_JIS names as found): a refusal ends
// the run with status 2 and its line; a play record notes the file's digest.
void TakeCharacterFile(const std::string& found);
void TakeQuestFile(const std::string& found);

}  // namespace velk
