// The files a run reads and writes, made safe before the run begins and as it finds them:
// an output (trace, record, transcript, snapshots) never names a file the run reads or
// writes; the character file is held by this run alone (console/file_hold.h); a replay
// plays only on the files its record began with, and saves only beside its record.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "app/command_line.h"
#include "console/console.h"

namespace velk {

// A file the run reads or writes, named by the command line (a host path).
struct RunFile {
  std::string role;  // "the character file", "the quest", "the keys file", ...
  std::string path;
  bool dosLookUp = false;  // found whatever the case of its letters, as the character and quest
};

// What the outputs must never name: the files given, and, for a file the run will ask for at
// a prompt, every name in the current folder with that extension (in any case).
struct RunFiles {
  std::vector<RunFile> files;
  std::vector<std::string> askedExtensions;  // "KMB", "VLK"
};

// The files of a game run with this command tail (Shift_JIS), keys file and record.
RunFiles FilesOfRun(const std::string& tail, const std::string& keysFile,
                    const std::string& replayPath);

// Before anything is opened for writing: the refusal of an output that names one of the
// files, or of another output; nothing when all is well.
std::optional<std::string> RefusedOutputs(const RunSettings& settings, const RunFiles& files);

// The character file (host path) as the run takes it: held for this run (not in practice),
// and, in a replay, the one its record began with, beside the record. The refusal, or
// nothing.
std::optional<std::string> RefusedCharacter(const RunSettings& settings, const std::string& path);

// The quest (host path) as a replay takes it: the one its record began with.
std::optional<std::string> RefusedQuest(const RunSettings& settings, const std::string& path);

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
