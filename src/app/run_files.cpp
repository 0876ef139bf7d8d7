#include "app/run_files.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <string_view>
#include <vector>

#include "app/start_up.h"
#include "console/services/encoding.h"
#include "console/services/escaped_text.h"
#include "console/services/file_digest.h"
#include "console/services/file_hold.h"
#include "console/services/host_files.h"
#include "console/services/messages.h"
#include "console/records/play_record.h"
#include "console/services/run_end.h"

namespace velk {
namespace {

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

std::string RealPathOr(const std::string& path, const std::string& otherwise) {
  return RealPath(path).value_or(otherwise);
}

std::string NameOf(const std::string& path) {
  const size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Where a path leads: the real folder and the name there (a link followed when it leads to
// a file), and that file when there is one.
struct Place {
  std::string folder;
  std::string name;
  bool exists = false;
  struct stat file {};
};

// The place of the path's own entry, the last link not followed.
Place EntryPlace(const std::string& path) {
  Place place;
  place.folder = RealPathOr(DirectoryOf(path), DirectoryOf(path));
  place.name = NameOf(path);
  return place;
}

Place PlaceOf(const std::string& path) {
  Place place = EntryPlace(path);
  if (stat(path.c_str(), &place.file) == 0) {
    place.exists = true;
    const std::string real = RealPathOr(path, path);
    place.folder = DirectoryOf(real);
    place.name = NameOf(real);
  }
  return place;
}

// A name as a message shows it: in its own characters, with nothing that acts on a terminal.
std::string Shown(const std::string& path) { return EscapeControls(Utf8OfHostName(path)); }

bool SamePlace(const Place& a, const Place& b, bool ignoringCase) {
  if (a.exists && b.exists && a.file.st_dev == b.file.st_dev && a.file.st_ino == b.file.st_ino) {
    return true;
  }
  return a.folder == b.folder &&
         (ignoringCase ? SameIgnoringAsciiCase(a.name, b.name) : a.name == b.name);
}

// Whether an output at `output` would write the file: the same file by any path or link,
// or the same name (whatever the case of its letters, for a file found so).
bool Writes(const std::string& output, const RunFile& file) {
  const Place out = PlaceOf(output);
  if (SamePlace(out, PlaceOf(file.path), file.dosLookUp)) return true;
  return file.dosLookUp && SamePlace(out, EntryPlace(file.path), true);
}

// A snapshot's name in its folder: frame-NNNNNN.png.
bool IsSnapshotName(const std::string& name) {
  constexpr std::string_view kStart = "frame-", kEnd = ".png";
  if (name.size() <= kStart.size() + kEnd.size() || name.compare(0, kStart.size(), kStart) != 0 ||
      name.compare(name.size() - kEnd.size(), kEnd.size(), kEnd) != 0) {
    return false;
  }
  for (size_t i = kStart.size(); i < name.size() - kEnd.size(); ++i) {
    if (name[i] < '0' || name[i] > '9') return false;
  }
  return true;
}

// The snapshots' folder: where it is, and the files that have a snapshot's name in it.
struct SnapshotsFolder {
  std::string path;
  std::string real;  // empty: not there yet
  std::vector<Place> snapshots;
};

SnapshotsFolder SnapshotsFolderAt(const std::string& path) {
  SnapshotsFolder folder{path, RealPathOr(path, ""), {}};
  std::vector<std::string> names;
  if (folder.real.empty() || !ReadFolder(folder.real, names)) return folder;
  for (const std::string& name : names) {
    if (!IsSnapshotName(name)) continue;
    Place place = PlaceOf(folder.real + "/" + name);
    if (place.exists) folder.snapshots.push_back(place);
  }
  return folder;
}

// Whether the snapshots' folder is the file, or holds it (or a link to it) under a
// snapshot's name. (A snapshot replaces what has its name rather than writing through it;
// this says so before the run rather than after.)
bool SnapshotsWrite(const SnapshotsFolder& folder, const RunFile& file) {
  if (Writes(folder.path, file)) return true;
  if (folder.real.empty()) return false;
  const Place place = PlaceOf(file.path);
  if (place.folder == folder.real && IsSnapshotName(place.name)) return true;
  for (const Place& snapshot : folder.snapshots) {
    if (place.exists && SamePlace(snapshot, place, false)) return true;
  }
  return false;
}

struct Output {
  const char* option;
  const char* role;
  const std::string* path;
};

// The refusal of an output: "--trace=PATH WHY; name another file".
std::string Refusal(const Output& output, const std::string& why) {
  const std::string given = std::string(output.option) + "=" + Shown(*output.path);
  return FormatText(std::string_view(output.option) == "--snapshots"
                        ? _("%s %s; name another folder")
                        : _("%s %s; name another file"),
                    given.c_str(), why.c_str());
}

[[noreturn]] void EndRefused(const std::string& refusal) {
  throw RunEnded{2, "velk: " + refusal + "\n"};
}

// The record's line for the file of this role, if it has one.
const RecordedFile* Recorded(const RunSettings& settings, const std::string& role) {
  for (const RecordedFile& file : settings.replayFiles) {
    if (file.role == role) return &file;
  }
  return nullptr;
}

// In a replay: the file must be the one the record began with, byte for byte.
std::optional<std::string> RefusedAsRecorded(const RunSettings& settings, const std::string& role,
                                             const std::string& path) {
  if (settings.replayPath.empty() || settings.replayOtherFiles) return std::nullopt;
  const RecordedFile* recorded = Recorded(settings, role);
  if (recorded == nullptr) return std::nullopt;  // a record made before records held digests
  const std::optional<uint64_t> digest = DigestOfFile(path);
  if (digest && *digest == recorded->digest) return std::nullopt;
  const std::string where =
      Shown(settings.replayPath) + ":" + std::to_string(recorded->line) + ": ";
  return where + FormatText(role == "quest"
                                ? _("%s is not the quest this play began with (its bytes "
                                    "differ); --force replays it all the same")
                                : _("%s is not the character this play began with (its bytes "
                                    "differ); --force replays it all the same"),
                            Shown(path).c_str());
}

// A play record notes the digest of each file its play begins with.
void NoteInRecord(const std::string& role, const std::string& path) {
  if (console.settings.record.path.empty()) return;
  if (std::optional<uint64_t> digest = DigestOfFile(path)) RecordRunFile(role, *digest, path);
}

// The files of a game run with this command tail (Shift_JIS), keys file and record.
RunFiles FilesOfRun(const std::string& tail, const std::string& keysFile,
                    const std::string& replayPath) {
  RunFiles files;
  const auto words = ParseArgs(tail);
  const struct {
    std::string word;
    const char* extension;
    const char* role;
  } named[] = {{words[0], "KMB", N_("the character file")}, {words[1], "VLK", N_("the quest")}};
  for (const auto& file : named) {
    if (file.word.empty()) {
      files.askedExtensions.push_back(file.extension);
      for (const std::string& name : FilesWithExtension(file.extension)) {
        files.files.push_back(RunFile{file.role, name, true});
      }
    } else {
      const std::string path = HostPath(FileOfWord(file.word, file.extension));
      files.files.push_back(RunFile{file.role, path, true});
    }
  }
  if (!keysFile.empty()) files.files.push_back(RunFile{N_("the keys file"), keysFile});
  if (!replayPath.empty()) files.files.push_back(RunFile{N_("the record it replays"), replayPath});
  return files;
}

// Before anything is opened for writing: the refusal of an output that names one of the
// files, or of another output; nothing when all is well.
std::optional<std::string> RefusedOutputs(const RunSettings& settings, const RunFiles& files) {
  const Output outputs[] = {{"--trace", N_("the trace"), &settings.tracePath},
                            {"--record", N_("the record"), &settings.record.path},
                            {"--transcript", N_("the transcript"), &settings.transcriptPath}};
  const std::string& snapshots = settings.snapshotsDir;
  const SnapshotsFolder folder = SnapshotsFolderAt(snapshots);
  const std::string here = RealPathOr(".", ".");
  for (size_t i = 0; i < std::size(outputs); ++i) {
    const Output& output = outputs[i];
    if (output.path->empty()) continue;
    for (const RunFile& file : files.files) {
      if (Writes(*output.path, file)) {
        return Refusal(output, FormatText(_("names %s, %s of this run"), Shown(file.path).c_str(),
                                          Translated(file.role.c_str())));
      }
    }
    for (const std::string& extension : files.askedExtensions) {
      const Place place = EntryPlace(*output.path);
      if (place.folder == here && HasExtension(place.name, extension)) {
        return Refusal(output, FormatText(_("could be chosen at the prompt for a .%s file"),
                                          extension.c_str()));
      }
    }
    for (size_t j = 0; j < i; ++j) {
      const RunFile other{outputs[j].role, *outputs[j].path};
      if (!other.path.empty() && Writes(*output.path, other)) {
        return Refusal(output, FormatText(_("names the file of %s too"), outputs[j].option));
      }
    }
    if (!snapshots.empty() && SnapshotsWrite(folder, RunFile{output.role, *output.path})) {
      return Refusal(Output{"--snapshots", N_("the snapshots"), &snapshots},
                     FormatText(_("would write over %s"), Translated(output.role)));
    }
  }
  if (!snapshots.empty()) {
    for (const RunFile& file : files.files) {
      if (SnapshotsWrite(folder, file)) {
        return Refusal(Output{"--snapshots", N_("the snapshots"), &snapshots},
                       FormatText(_("would write over %s, %s of this run"),
                                  Shown(file.path).c_str(), Translated(file.role.c_str())));
      }
    }
  }
  return std::nullopt;
}

// In a replay, the character file (host path) must be the one its record began with and,
// unless the replay is a practice, lie beside the record, where the replay may save it.
std::optional<std::string> RefusedInReplay(const RunSettings& settings, const std::string& path) {
  if (std::optional<std::string> refusal = RefusedAsRecorded(settings, "character", path)) {
    return refusal;
  }
  if (settings.practice || settings.replayPath.empty()) return std::nullopt;
  if (DirectoryOf(RealPathOr(path, path)) ==
      RealPathOr(DirectoryOf(settings.replayPath), DirectoryOf(settings.replayPath))) {
    return std::nullopt;
  }
  return FormatText(_("the replay of %s would save %s, which is not in the record's folder; "
                      "replay it with --practice, or from a record beside the character"),
                    Shown(settings.replayPath).c_str(), Shown(path).c_str());
}

// Holds the character file for this run, outside a practice run; the refusal when another
// run holds it.
std::optional<std::string> RefusedHold(const RunSettings& settings, const std::string& path) {
  pid_t holder = 0;
  if (settings.practice || HoldFile(path, holder) != HoldResult::kHeldByOther) return std::nullopt;
  return HeldFileRefusal(path, holder);
}

}  // namespace

std::optional<std::string> PrepareGameFiles(const CommandLine& line) {
  if (std::optional<std::string> refusal =
          RefusedOutputs(line.settings, FilesOfRun(line.tail, line.keysFile, line.replayPath))) {
    return refusal;
  }
  const auto words = ParseArgs(line.tail);
  std::string found;
  if (!words[0].empty() && LookUpExisting(FileOfWord(words[0], "KMB"), found) == 0) {
    if (std::optional<std::string> refusal = RefusedInReplay(line.settings, found)) return refusal;
    std::optional<std::string> refusal = RefusedHold(line.settings, found);
    // Only asked here: the run holds its character when start-up opens it, so that the
    // descriptors of the run are as many as they were without holds until then (another
    // run that takes the character meanwhile is refused there).
    ReleaseHold();
    if (refusal) return refusal;
  }
  if (!words[1].empty() && LookUpExisting(FileOfWord(words[1], "VLK"), found) == 0) {
    if (std::optional<std::string> refusal = RefusedAsRecorded(line.settings, "quest", found)) {
      return refusal;
    }
  }
  return std::nullopt;
}

std::optional<std::string> PrepareMakerFiles(const CommandLine& line, const std::string& path) {
  RunFiles files;
  files.files.push_back(RunFile{N_("the character file it makes"), path, true});
  if (!line.keysFile.empty()) files.files.push_back(RunFile{N_("the keys file"), line.keysFile});
  if (std::optional<std::string> refusal = RefusedOutputs(line.settings, files)) return refusal;
  std::string found;
  if (LookUpHostPath(path, found) != 0) return std::nullopt;
  return RefusedHold(line.settings, found);
}

void TakeCharacterFile(const std::string& found) {
  const std::string path = HostPath(found);
  // Held already: OpenForReading holds a file that is written back.
  if (std::optional<std::string> refusal = RefusedInReplay(console.settings, path)) {
    EndRefused(*refusal);
  }
  NoteInRecord("character", path);
}

void TakeQuestFile(const std::string& found) {
  const std::string path = HostPath(found);
  if (std::optional<std::string> refusal = RefusedAsRecorded(console.settings, "quest", path)) {
    EndRefused(*refusal);
  }
  NoteInRecord("quest", path);
}

}  // namespace velk
