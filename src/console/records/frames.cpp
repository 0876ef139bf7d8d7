/*
 * Appends numbered frames of the console's state (cursor, colour, beeps, page hashes, text rows)
 * to a trace file and saves the screen of each as a PNG. OpenRecords prepares both outputs before
 * the first frame, RecordFrame and RecordEndFrame go through WriteFrame, and CloseTrace ends the
 * file. They share the open stream and its path, while the console's settings say what is wanted:
 * an empty path turns that output off. A failure of either output goes through Failed, which turns
 * off both.
 */
#include "console/records/frames.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include "console/machine/console.h"
#include "console/services/encoding.h"
#include "console/services/file_digest.h"
#include "console/services/escaped_text.h"
#include "console/services/messages.h"
#include "console/services/host_files.h"
#include "console/services/run_end.h"
#include "console/machine/screen_image.h"

namespace velk {
namespace {

constexpr const char* kTraceFailed = N_("velk: cannot write the trace %s: %s\n");
constexpr const char* kSnapshotsFailed = N_("velk: cannot write the snapshots to %s: %s\n");

std::FILE* trace = nullptr;
std::string tracePathOpen;

// Says why the trace or a snapshot cannot be written, and writes no more of either.
bool Failed(const char* message, const std::string& path, int errorNumber) {
  // Said before the clearing below, since `path` may be a reference to one of the strings cleared,
  // such as snapshotsDir or tracePathOpen.
  SayCannotWrite(message, path, errorNumber);
  console.settings.tracePath.clear();
  console.settings.snapshotsDir.clear();
  if (trace != nullptr) std::fclose(trace);
  trace = nullptr;
  tracePathOpen.clear();
  return false;
}

// The trace file, opened at the first frame; nullptr when there is no trace. False when it
// cannot be opened.
bool OpenTrace(std::FILE*& file) {
  const std::string& path = console.settings.tracePath;
  file = nullptr;
  // True with a null file, so callers must test the pointer as well as the result.
  if (path.empty()) return true;
  // The open stream is reused while the path stays the same; a new path closes it and starts
  // another file, which "wb" empties if it exists.
  if (trace == nullptr || tracePathOpen != path) {
    if (trace != nullptr) std::fclose(trace);
    trace = std::fopen(path.c_str(), "wb");
    tracePathOpen = path;
    if (trace == nullptr) return Failed(kTraceFailed, path, errno);
  }
  file = trace;
  return true;
}

const char* KindName(FrameKind kind) {
  switch (kind) {
    case FrameKind::kKey:
      return "key";
    case FrameKind::kLine:
      return "line";
    case FrameKind::kEnd:
      return "end";
  }
  return "";
}

}  // namespace

void SayCannotWrite(const char* message, const std::string& path, int errorNumber) {
  std::fputs(LocaleFromUtf8(FormatText(Translated(message), EscapeControls(path).c_str(),
                                       std::strerror(errorNumber)))
                 .c_str(),
             stderr);
}

std::string PageHash(int page) {
  Fnv1a64 hash;
  const PlanePage& hashed = console.graphics.pages[page];  // read only: drawn nowhere
  hash.Pass(hashed.data(), hashed.size());
  return DigestText(hash.value());
}

std::string TraceRow(int row) {
  std::string out;
  const auto& cells = console.text.cells[row - 1];
  for (int column = 0; column < kTextColumns; ++column) {
    const TextCell& cell = cells[column];
    // A lead cell joins the next cell only when that one is its trail: with the pair in cells 0
    // and 1, one character is added and the loop goes on at cell 2. A lead without its trail is
    // converted alone.
    if (cell.kind == CellKind::kLead && column + 1 < kTextColumns &&
        cells[column + 1].kind == CellKind::kTrail) {
      out += Utf8FromCp932Character(cell.byte, cells[column + 1].byte);
      ++column;
    } else {
      out += Utf8FromCp932Character(cell.byte);
    }
  }
  while (!out.empty() && out.back() == ' ') out.pop_back();
  return out;
}

namespace {

std::string madeFolder;  // the snapshots' folder, once it is there

bool MakeSnapshotFolder() {
  const std::string& folder = console.settings.snapshotsDir;
  struct stat info;
  // A folder left by an earlier run is fine, but EEXIST also comes back for a plain file of that
  // name, hence the stat check below.
  if (MakeFolder(folder) != 0 && errno != EEXIST) {
    return Failed(kSnapshotsFailed, folder, errno);
  }
  if (stat(folder.c_str(), &info) != 0 || !S_ISDIR(info.st_mode)) {
    return Failed(kSnapshotsFailed, folder, ENOTDIR);
  }
  madeFolder = folder;
  return true;
}

// Writes the frame; false when the trace or the snapshot could not be written.
bool WriteFrame(FrameKind kind, int status) {
  // Counted even when neither output is set; the trace and the snapshot of one frame share this
  // number.
  ++console.frames;
  std::FILE* file;
  if (!OpenTrace(file)) return false;
  if (file != nullptr) {
    std::string frame = "frame " + std::to_string(console.frames) + " " + KindName(kind);
    if (kind == FrameKind::kEnd) frame += " " + std::to_string(status);
    frame += "\ncursor " + std::to_string(console.text.row) + " " +
             std::to_string(console.text.column) + "\ncolour " +
             std::to_string(console.text.colour) + "\nbeeps " + std::to_string(console.beeps) +
             "\npage0 " + PageHash(0) + "\npage1 " + PageHash(1) + "\n";
    for (int row = 1; row <= kTextRows; ++row) frame += "|" + TraceRow(row) + "\n";
    // A short fwrite need not set errno, so it is zeroed first and EIO stands in if it is still 0.
    // Only the end frame is flushed here.
    errno = 0;
    if (std::fwrite(frame.data(), 1, frame.size(), file) != frame.size() ||
        (kind == FrameKind::kEnd && std::fflush(file) != 0)) {
      return Failed(kTraceFailed, tracePathOpen, errno != 0 ? errno : EIO);
    }
  }
  const std::string& folder = console.settings.snapshotsDir;
  if (!folder.empty()) {
    if (madeFolder != folder && !MakeSnapshotFolder()) return false;
    // Just large enough for any 64-bit number: 7 characters, up to 20 digits, 4 for ".png" and the
    // final null make 32. Frame 12 gives "/frame-000012.png".
    char name[32];
    std::snprintf(name, sizeof name, "/frame-%06llu.png",
                  static_cast<unsigned long long>(console.frames));
    errno = 0;
    if (!SaveScreenPng(console, folder + name)) {
      return Failed(N_("velk: cannot write the snapshot %s: %s\n"), folder + name,
                    errno != 0 ? errno : EIO);
    }
  }
  return true;
}

}  // namespace

bool OpenRecords() {
  std::FILE* file;
  if (!OpenTrace(file)) return false;
  return console.settings.snapshotsDir.empty() || MakeSnapshotFolder();
}

void RecordFrame(FrameKind kind) {
  if (!WriteFrame(kind, 0)) throw RunEnded{kRecordFailedStatus};
}

bool RecordEndFrame(int status) { return WriteFrame(FrameKind::kEnd, status); }

bool CloseTrace() {
  if (trace == nullptr) return true;
  const bool closed = std::fclose(trace) == 0;
  const int errorNumber = errno;
  // fclose ends the stream even when it fails, so the pointer is dropped before Failed could close
  // it again.
  trace = nullptr;
  if (!closed) return Failed(kTraceFailed, tracePathOpen, errorNumber);
  tracePathOpen.clear();
  return true;
}

}  // namespace velk
