#include "console/records/transcript.h"

#include <string>

#include "console/machine/console.h"
#include "console/machine/shown_text.h"
#include "console/services/messages.h"
#include "console/records/frames.h"
#include "console/services/run_end.h"
#include "console/records/record_output.h"

namespace velk {

bool transcribing = false;

namespace {

// A line longer than this goes out in pieces as it is printed, so that a PRINT of any
// length takes no more memory with a transcript than without; only the piece still held
// can be taken back.
constexpr size_t kHeldLineBytes = 64 * 1024;

struct Transcript {
  RecordOutput file{N_("velk: cannot write the transcript %s: %s\n")};
  std::string line;  // the line being printed, UTF-8
};
Transcript transcript;

void Write(const std::string& text) { transcript.file.Write(text); }

// Flushes the file; false (said on stderr, the transcript ended) when anything written so
// far did not reach it.
bool Flushed() {
  if (transcript.file.Flush()) return true;
  transcript = Transcript{};
  transcribing = false;
  return false;
}

}  // namespace

bool OpenTranscript() {
  transcript = Transcript{};
  transcribing = false;
  const std::string& path = console.settings.transcriptPath;
  if (path.empty()) return true;
  if (!transcript.file.Open(path)) return false;
  transcribing = true;
  return true;
}

void TranscribeText(const char* bytes, size_t size) {
  std::string& line = transcript.line;
  AppendShownText(line, bytes, size);
  if (line.size() > kHeldLineBytes) {
    Write(line);
    line.clear();
  }
}

void TranscribeBlanks(int count) { transcript.line.append(static_cast<size_t>(count), ' '); }

void TakeBackTranscribed() {
  std::string& line = transcript.line;
  while (!line.empty() && (static_cast<unsigned char>(line.back()) & 0xC0) == 0x80) {
    line.pop_back();
  }
  if (!line.empty()) line.pop_back();
}

void TranscribeLineEnd() {
  transcript.line.push_back('\n');
  Write(transcript.line);
  transcript.line.clear();
}

void FlushTranscript() {
  if (!transcript.file.IsOpen()) return;
  if (!Flushed()) throw RunEnded{kRecordFailedStatus};
}

bool CloseTranscript() {
  if (!transcript.file.IsOpen()) return true;
  if (!transcript.line.empty()) TranscribeLineEnd();
  const bool closed = transcript.file.Close();
  transcript = Transcript{};
  transcribing = false;
  return closed;
}

}  // namespace velk
