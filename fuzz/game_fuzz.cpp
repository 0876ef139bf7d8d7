// A whole headless run on an arbitrary character file, scenario and keys, with a fixed
// clock and no shell. The input is the three parts joined by "@@@" (a missing part is
// empty); each is bounded so that a run stays short. The run must end with one of its
// exit statuses, leave the screen well formed, and leave the character file whole: the
// bytes it had, or the 28 lines of a rewritten character.
#include <unistd.h>

#include <fstream>
#include <iterator>
#include <string>

#include "app/run.h"
#include "console/services/run_end.h"
#include "fuzz_support.h"

namespace velk::fuzz {
namespace {

constexpr size_t kMaxFile = 16384;
constexpr size_t kMaxKeys = 1024;

std::string ReadWhole(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

bool IsRewrittenCharacter(const std::string& bytes) {
  size_t lines = 0, start = 0, end;
  while ((end = bytes.find("\r\n", start)) != std::string::npos) {
    ++lines;
    start = end + 2;
  }
  // A name or technique line may itself hold CR LF (a CR that follows an LF is text).
  return lines >= 28 && start == bytes.size() && bytes.rfind("[KAMBO Ver1.5 DATE]\r\n", 0) == 0;
}

bool KnownStatus(int status) {
  switch (status) {
    case 0: case 3: case 5: case 6: case 7: case 14: case 53: case 61: case 62: case 64:
    case 67: case 70: case 71: case 72: case 75: case 76:
      return true;
    default:
      return false;
  }
}

int Run(const uint8_t* data, size_t size) {
  const std::string input(reinterpret_cast<const char*>(data), size);
  std::string parts[3];
  size_t start = 0;
  for (int i = 0; i < 3 && start <= input.size(); ++i) {
    size_t end = i < 2 ? input.find("@@@", start) : std::string::npos;
    if (end == std::string::npos) end = input.size();
    parts[i] = input.substr(start, end - start);
    start = end + 3;
  }
  if (parts[0].size() > kMaxFile || parts[1].size() > kMaxFile || parts[2].size() > kMaxKeys) {
    return -1;  // not added to the corpus
  }
  InScratchFolder inside;
  auto bytes = [](const std::string& s) { return reinterpret_cast<const uint8_t*>(s.data()); };
  WriteScratchFile("HERO.KMB", bytes(parts[0]), parts[0].size());
  WriteScratchFile("QUEST.VLK", bytes(parts[1]), parts[1].size());

  RunSettings settings;
  settings.noShell = true;
  settings.clock = TimeOfDay{12, 34, 56, 78};
  static std::unique_ptr<Display> display;
  display = MakeHeadlessDisplay(parts[2]);
  const int status = RunGame(*display, settings, "HERO QUEST");
  VELK_FUZZ_CHECK(KnownStatus(status));
  CheckScreen();
  const std::string character = ReadWhole("HERO.KMB");
  VELK_FUZZ_CHECK(character == parts[0] || IsRewrittenCharacter(character));
  return 0;
}

}  // namespace
}  // namespace velk::fuzz

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  return velk::fuzz::Run(data, size);
}
