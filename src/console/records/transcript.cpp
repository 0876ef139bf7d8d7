#include "console/records/transcript.h"

#include <cerrno>
#include <cstdio>
#include <string>

#include "console/machine/console.h"
#include "console/services/encoding.h"
#include "console/records/frames.h"
#include "console/services/run_end.h"

namespace velk {

bool transcribing = false;

namespace {

// A line longer than this goes out in pieces as it is printed, so that a PRINT of any
// length takes no more memory with a transcript than without; only the piece still held
// can be taken back.
constexpr size_t kHeldLineBytes = 64 * 1024;

struct Transcript {
  std::FILE* file = nullptr;
  std::string path;
  int errorNumber = 0;  // the first write that failed, or 0
  std::string line;     // the line being printed, UTF-8
};
Transcript transcript;

void Write(const std::string& text) {
  if (transcript.file == nullptr || transcript.errorNumber != 0) return;
  errno = 0;
  if (std::fwrite(text.data(), 1, text.size(), transcript.file) != text.size()) {
    transcript.errorNumber = errno != 0 ? errno : EIO;
  }
}

// Flushes the file; false (said on stderr, the transcript ended) when anything written so
// far did not reach it.
bool Flushed() {
  errno = 0;
  if (transcript.errorNumber == 0 && std::fflush(transcript.file) != 0) {
    transcript.errorNumber = errno != 0 ? errno : EIO;
  }
  if (transcript.errorNumber == 0) return true;
  SayCannotWrite("transcript", transcript.path, transcript.errorNumber);
  std::fclose(transcript.file);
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
  transcript.file = std::fopen(path.c_str(), "wb");
  if (transcript.file == nullptr) {
    SayCannotWrite("transcript", path, errno);
    return false;
  }
  transcript.path = path;
  transcribing = true;
  return true;
}

void TranscribeText(const char* bytes, size_t size) {
  std::string& line = transcript.line;
  for (size_t i = 0; i < size; ++i) {
    const unsigned char byte = static_cast<unsigned char>(bytes[i]);
    if (byte >= 0x20 && byte < 0x7F) {
      line.push_back(static_cast<char>(byte));
    } else if (IsLeadByte(byte) && i + 1 < size) {
      line += Utf8FromCp932Character(byte, static_cast<unsigned char>(bytes[i + 1]));
      ++i;
    } else {
      line += Utf8FromCp932Character(byte);
    }
  }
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
  if (transcript.file == nullptr) return;
  if (!Flushed()) throw RunEnded{kRecordFailedStatus};
}

bool CloseTranscript() {
  if (transcript.file == nullptr) return true;
  if (!transcript.line.empty()) TranscribeLineEnd();
  if (!Flushed()) return false;
  errno = 0;
  const bool closed = std::fclose(transcript.file) == 0;
  const int errorNumber = errno != 0 ? errno : EIO;
  const std::string path = transcript.path;
  transcript = Transcript{};
  transcribing = false;
  if (!closed) SayCannotWrite("transcript", path, errorNumber);
  return closed;
}

}  // namespace velk
