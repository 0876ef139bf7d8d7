/*
 * Numbers each frame and sends it to two independent outputs, a text block in the trace and a PNG
 * in the snapshots folder. RecordFrame takes everything from the console's state at that moment;
 * PageHash and TraceRow reduce it to text. The trace stays open between frames, held with the path
 * it was opened for. An output that cannot be opened or written clears its own setting, so later
 * frames skip it and the run goes on.
 */
#include "console/frames.h"

#include <sys/stat.h>

#include <cstdio>
#include <string>

#include "console/console.h"
#include "console/encoding.h"
#include "console/screen_image.h"

namespace velk {
namespace {

std::FILE* trace = nullptr;
std::string tracePathOpen;

std::FILE* TraceFile() {
  const std::string& path = console.settings.tracePath;
  if (path.empty()) return nullptr;
  // A changed path starts another trace. Opening with "wb" empties the file, so a frame recorded
  // after CloseTrace under the same path starts it over.
  if (trace == nullptr || tracePathOpen != path) {
    if (trace != nullptr) std::fclose(trace);
    trace = std::fopen(path.c_str(), "wb");
    tracePathOpen = path;
    if (trace == nullptr) {
      std::fprintf(stderr, "velk: cannot write the trace %s\n", path.c_str());
      console.settings.tracePath.clear();
    }
  }
  return trace;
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

std::string PageHash(int page) {
  uint64_t hash = 0xcbf29ce484222325ull;
  for (uint8_t colour : console.graphics.pages[page]) {
    hash ^= colour;
    hash *= 0x100000001b3ull;
  }
  char text[17];
  std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(hash));
  return text;
}

std::string TraceRow(int row) {
  std::string out;
  const auto& cells = console.text.cells[row - 1];
  for (int column = 0; column < kTextColumns; ++column) {
    const TextCell& cell = cells[column];
    // A pair is decoded together and takes two columns. A lead cell in the last column, or without
    // its trail, is decoded alone.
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

void RecordFrame(FrameKind kind, int status) {
  ++console.frames;
  if (std::FILE* file = TraceFile()) {
    std::string frame = "frame " + std::to_string(console.frames) + " " + KindName(kind);
    if (kind == FrameKind::kEnd) frame += " " + std::to_string(status);
    frame += "\ncursor " + std::to_string(console.text.row) + " " +
             std::to_string(console.text.column) + "\ncolour " +
             std::to_string(console.text.colour) + "\nbeeps " + std::to_string(console.beeps) +
             "\npage0 " + PageHash(0) + "\npage1 " + PageHash(1) + "\n";
    for (int row = 1; row <= kTextRows; ++row) frame += "|" + TraceRow(row) + "\n";
    std::fwrite(frame.data(), 1, frame.size(), file);
    // Earlier frames may wait in the stream's buffer until here.
    if (kind == FrameKind::kEnd) std::fflush(file);
  }
  if (!console.settings.snapshotsDir.empty()) {
    static std::string madeFolder;
    if (madeFolder != console.settings.snapshotsDir) {  // the folder may be new
      // The result is ignored: the folder may already exist, and a real failure shows when the PNG
      // is saved.
      mkdir(console.settings.snapshotsDir.c_str(), 0777);
      madeFolder = console.settings.snapshotsDir;
    }
    // Frame 7 gives "/frame-000007.png"; even a 20-digit number fits, with its terminator, in
    // exactly 32 bytes.
    char name[32];
    std::snprintf(name, sizeof name, "/frame-%06llu.png",
                  static_cast<unsigned long long>(console.frames));
    if (!SaveScreenPng(console, console.settings.snapshotsDir + name)) {
      std::fprintf(stderr, "velk: cannot write the snapshot %s%s\n",
                   console.settings.snapshotsDir.c_str(), name);
      console.settings.snapshotsDir.clear();
    }
  }
}

void CloseTrace() {
  if (trace != nullptr) std::fclose(trace);
  trace = nullptr;
  tracePathOpen.clear();
}

}  // namespace velk
