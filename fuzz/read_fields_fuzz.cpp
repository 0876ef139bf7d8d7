// ReadLine and ReadNumberField on a file of arbitrary bytes, in an order the input picks,
// against a model of the two reading rules worked out here from the rules alone. The first
// two bytes choose the order (bits 0 to 13, repeated: set for a number field, clear for a
// line; bits 14 and 15: see kWindow), the third the filler's length, the rest is the file.
#include <cmath>
#include <cstring>
#include <string>

#include "console/files.h"
#include "console/number_form.h"
#include "console/run_end.h"
#include "fuzz_support.h"

namespace velk::fuzz {
namespace {

// The file as the reading rules see it: a byte 0x1A ends it.
class Model {
 public:
  explicit Model(std::string_view bytes) : bytes_(bytes.substr(0, bytes.find('\x1A'))) {}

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
        SkipNuls();
        if (at_ < bytes_.size() && bytes_[at_] == '\n') ++at_;
        return line;
      }
    }
    return line;
  }

  // The number field's text, or ERR=62 in `error`.
  std::string Field(int& error) {
    while (at_ < bytes_.size() && bytes_[at_] == ' ') ++at_;
    if (at_ >= bytes_.size()) {
      error = 62;
      return {};
    }
    size_t start = at_;
    while (at_ < bytes_.size() && bytes_[at_] != ' ' && bytes_[at_] != ',' && bytes_[at_] != '\r') ++at_;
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
  std::string_view bytes_;
  size_t at_ = 0;
};

// The reader takes the file a window of 1 MB at a time. With the two top bits of the order
// set (a quarter of the inputs: the filler makes them slow), a first line fills the file up
// to a few bytes before that edge, so that the bytes of the input straddle it.
constexpr size_t kWindow = size_t{1} << 20;

int Run(const uint8_t* data, size_t size) {
  if (size < 3) return 0;
  const unsigned order = data[0] | data[1] << 8;
  std::string file;
  if ((order & 0xC000) == 0xC000) file = std::string(kWindow - 1 - data[2] % 16, 'x') + "\r";
  file.append(reinterpret_cast<const char*>(data + 3), size - 3);
  const std::string_view bytes(file);
  const std::string path =
      WriteScratchFile("FIELDS.TXT", reinterpret_cast<const uint8_t*>(file.data()), file.size());
  FreshConsole("");
  OpenForReading(path, 2);
  Model model(bytes);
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
