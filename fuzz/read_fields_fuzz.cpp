// ReadLine, ReadNumberField and PassLinesOutside on a file of arbitrary bytes, in an order
// the input picks, against a model of the two reading rules worked out here from the rules
// alone. The first two bytes choose the order (bits 0 to 13, repeated: set for a number
// field, clear for a line, which the bit seven steps on makes a pass over the lines of no
// command and the line after it) and the file's source (bits 14 and 15: see SourceOf), the
// third the filler's length (its low four bits) and the longest command line of a pass
// (1 to 8, from its high bits), the rest is the file.
#include <cmath>
#include <cstring>
#include <string>

#include "console/machine/files.h"
#include "console/machine/number_form.h"
#include "console/services/run_end.h"
#include "fuzz_support.h"

namespace velk::fuzz {
namespace {

// The file as the reading rules see it: a byte 0x1A ends it.
class Model {
 public:
  explicit Model(std::string_view bytes) : bytes_(bytes.substr(0, bytes.find('\x1A'))) {}

  // The bytes as they follow the CR that ends a line.
  static Model AfterLineEnd(std::string_view bytes) {
    Model model(bytes);
    model.EndLine();
    return model;
  }

  // The line, or -1 in `error` for ERR=62.
  std::string Line(int& error) {
    SkipNuls();
    if (at_ >= bytes_.size()) {
      error = 62;
      return {};
    }
    std::string line;
    while (at_ < bytes_.size()) {
      char byte = bytes_[at_++];
      if (byte == '\0') continue;
      if (byte != '\r') {
        line.push_back(byte);
      } else if (!line.empty() && line.back() == '\n') {
        line.push_back('\r');
      } else {
        EndLine();
        return line;
      }
    }
    return line;
  }

  // Where the next line starts: its first byte after the NUL bytes before it.
  size_t NextStart() {
    SkipNuls();
    return at_;
  }

  // The number field's text, or ERR=62 in `error`.
  std::string Field(int& error) {
    while (at_ < bytes_.size() && bytes_[at_] == ' ') ++at_;
    if (at_ >= bytes_.size()) {
      error = 62;
      return {};
    }
    size_t start = at_;
    while (at_ < bytes_.size() && bytes_[at_] != ' ' && bytes_[at_] != ',' && bytes_[at_] != '\r')
      ++at_;
    std::string field(bytes_.substr(start, at_ - start));
    if (at_ < bytes_.size() && bytes_[at_] == ' ') {
      while (at_ < bytes_.size() && bytes_[at_] == ' ') ++at_;
    }
    if (at_ < bytes_.size() && bytes_[at_] == ',') {
      ++at_;
    } else if (at_ < bytes_.size() && bytes_[at_] == '\r') {
      ++at_;
      if (at_ < bytes_.size() && bytes_[at_] == '\n') ++at_;
    }
    return field;
  }

 private:
  void SkipNuls() {
    while (at_ < bytes_.size() && bytes_[at_] == '\0') ++at_;
  }
  // After a line's CR: an LF after it, NUL bytes between them aside, is part of the end.
  void EndLine() {
    SkipNuls();
    if (at_ < bytes_.size() && bytes_[at_] == '\n') ++at_;
  }
  std::string_view bytes_;
  size_t at_ = 0;
};

// Where the reader takes the file from, as bits 14 and 15 of the order tell.
enum class Source {
  kFile,  // the bytes as a file
  // The bytes as a file, after a first line that fills it up to a few bytes before the edge
  // of the reader's 1 MB window, so that they straddle the edge.
  kWindowEdge,
  // The bytes saved by a practice run as one line (they and a CR LF), read from memory.
  kPracticeSave,
};

Source SourceOf(unsigned order) {
  switch (order >> 14) {
    case 3:
      return Source::kWindowEdge;
    case 1:
      return Source::kPracticeSave;
    default:
      return Source::kFile;
  }
}

constexpr size_t kWindow = size_t{1} << 20;

// A pass over the lines ahead that are no command line (empty, or longer than `longest`),
// then a line read: the pass may stop before any line, but never after one that could be a
// command, and says where the last line it passed started. `base`: the file's bytes before
// the model's. False when the file has run out.
bool PassThenReadLine(Model& model, size_t longest, unsigned long long base) {
  PassLinesOutside(2, 1, longest);
  const unsigned long long passedStart = LastReadStart(2);
  std::string got;
  int gotError = 0;
  try {
    got = ReadLine(2);
  } catch (const FatalError& error) {
    gotError = error.number;
  }
  const unsigned long long gotStart = gotError == 0 ? LastReadStart(2) : 0;
  bool passedAny = false;
  unsigned long long lastPassed = 0;
  for (;;) {
    const unsigned long long start = base + model.NextStart();
    int expectedError = 0;
    std::string line = model.Line(expectedError);
    if (expectedError != 0) {
      VELK_FUZZ_CHECK(gotError == expectedError);
      break;
    }
    if (gotError == 0 && start == gotStart) {
      VELK_FUZZ_CHECK(got == line);
      break;
    }
    // A line the pass went over: one of no command, before the line read.
    VELK_FUZZ_CHECK(gotError != 0 || start < gotStart);
    VELK_FUZZ_CHECK(line.empty() || line.size() > longest);
    passedAny = true;
    lastPassed = start;
  }
  if (passedAny) VELK_FUZZ_CHECK(passedStart == lastPassed);
  return gotError == 0;
}

int Run(const uint8_t* data, size_t size) {
  if (size < 3) return 0;
  const unsigned order = data[0] | data[1] << 8;
  const Source source = SourceOf(order);
  const std::string_view input(reinterpret_cast<const char*>(data + 3), size - 3);
  RunSettings settings;
  settings.practice = source == Source::kPracticeSave;
  FreshConsole("", settings);
  std::string saved;  // what the practice run saved
  std::string_view bytes = input;
  unsigned long long base = 0;  // the file's bytes before those of the model
  const size_t longest = 1 + (data[2] >> 4) % 8;
  if (source == Source::kWindowEdge) {
    // The first line is checked here, and the model starts after it: reading it byte by
    // byte would take most of the time.
    static const std::string filler(kWindow, 'x');
    const std::string_view firstLine =
        std::string_view(filler).substr(0, kWindow - 1 - data[2] % 16);
    OpenForReading(WriteScratchFile("FIELDS.TXT", {firstLine, "\r", input}), 2);
    static std::string line;  // its room is used again for the 1 MB line
    VELK_FUZZ_CHECK(ReadLineInto(2, line));
    VELK_FUZZ_CHECK(line == firstLine);
    base = firstLine.size() + 1;
  } else if (source == Source::kPracticeSave) {
    // A practice run saves only over a file that is there, and the save is read instead.
    const std::string path = WriteScratchFile("FIELDS.TXT", {"the file before the save\r\n"});
    OpenForWriting(path, 1);
    WriteTextLine(1, std::string(input));
    CloseFile(1);
    OpenForReading(path, 2);
    saved = std::string(input) + "\r\n";
    bytes = saved;
  } else {
    OpenForReading(WriteScratchFile("FIELDS.TXT", {input}), 2);
  }
  Model model = source == Source::kWindowEdge ? Model::AfterLineEnd(bytes) : Model(bytes);
  // Every read takes at least one byte, so the file runs out after at most its size.
  for (size_t step = 0; step <= bytes.size() + 1; ++step) {
    const bool number = (order >> (step % 14)) & 1;
    int expectedError = 0;
    if (number) {
      std::string field = model.Field(expectedError);
      size_t taken;
      float expected = expectedError ? 0.0f : ReferenceNumber(field, taken);
      if (!expectedError && std::isinf(expected)) expectedError = 6;
      try {
        float got = ReadNumberField(2);
        VELK_FUZZ_CHECK(expectedError == 0);
        VELK_FUZZ_CHECK(std::memcmp(&got, &expected, sizeof got) == 0);
      } catch (const FatalError& error) {
        VELK_FUZZ_CHECK(error.number == expectedError);
        if (error.number == 62) break;
      }
    } else if ((order >> ((step + 7) % 14)) & 1) {
      if (!PassThenReadLine(model, longest, base)) break;
    } else {
      std::string expected = model.Line(expectedError);
      try {
        std::string got = ReadLine(2);
        VELK_FUZZ_CHECK(expectedError == 0);
        VELK_FUZZ_CHECK(got == expected);
      } catch (const FatalError& error) {
        VELK_FUZZ_CHECK(error.number == expectedError);
        break;
      }
    }
  }
  CloseAllFiles();
  return 0;
}

}  // namespace
}  // namespace velk::fuzz

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  return velk::fuzz::Run(data, size);
}
