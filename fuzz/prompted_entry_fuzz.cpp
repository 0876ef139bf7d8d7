// PromptedEntry on arbitrary typed keys: the first byte picks the masked entry and the
// prompt's length, the rest are the keys, read entry after entry until they run out.
// Each item must be what the entry rules take from the line as typed (with Backspace
// applied, worked out here), and the screen stays well formed.
#include <algorithm>
#include <string>
#include <vector>

#include "console/services/encoding.h"
#include "console/machine/keyboard.h"
#include "console/services/run_end.h"
#include "console/machine/text_screen.h"
#include "fuzz_support.h"

namespace velk::fuzz {
namespace {

// The typed lines, edited as the line editor does: characters of one byte or a lead byte
// and the next byte, Backspace takes back the last character (or a pending lead byte),
// other bytes below 0x20 are ignored, Return ends a line. A line cut off by the end of the
// keys is dropped.
std::vector<std::string> TypedLines(std::string_view keys) {
  std::vector<std::string> lines;
  std::vector<std::string> characters;
  int lead = -1;
  for (unsigned char byte : keys) {
    if (byte == 0x0D) {
      std::string line;
      for (const std::string& character : characters) line += character;
      lines.push_back(line);
      characters.clear();
      lead = -1;
    } else if (byte == 0x08) {
      if (lead >= 0) {
        lead = -1;
      } else if (!characters.empty()) {
        characters.pop_back();
      }
    } else if (byte < 0x20) {
    } else if (lead >= 0) {
      characters.push_back({static_cast<char>(lead), static_cast<char>(byte)});
      lead = -1;
    } else if (IsLeadByte(byte)) {
      lead = byte;
    } else {
      characters.emplace_back(1, static_cast<char>(byte));
    }
  }
  return lines;
}

// The item rules: the item between double quotes, or up to a comma without trailing
// blanks; refused (false) when anything but blanks is left after it.
bool ReferenceItem(const std::string& line, std::string& item) {
  size_t i = line.find_first_not_of(' ');
  if (i == std::string::npos) {
    item.clear();
    return true;
  }
  size_t rest;
  if (line[i] == '"') {
    size_t close = line.find('"', i + 1);
    item = line.substr(i + 1, close == std::string::npos ? std::string::npos : close - i - 1);
    rest = close == std::string::npos ? line.size() : close + 1;
  } else {
    size_t comma = std::min(line.find(',', i), line.size());
    item = line.substr(i, comma - i);
    item.erase(item.find_last_not_of(' ') + 1);
    rest = comma;
  }
  return line.find_first_not_of(' ', rest) == std::string::npos;
}

int Run(const uint8_t* data, size_t size) {
  if (size < 1 || size > 4096) return 0;
  const bool masked = data[0] & 1;
  const std::string prompt = std::string("[PROMPT]").substr(0, (data[0] >> 1) % 9);
  const std::string keys(reinterpret_cast<const char*>(data + 1), size - 1);
  const std::vector<std::string> lines = TypedLines(keys);
  FreshConsole(keys);
  size_t line = 0;
  try {
    for (;;) {
      std::string item = PromptedEntry(prompt, masked);
      CheckScreen();
      // Refused lines come first, then the line that gave the item.
      std::string expected;
      while (line < lines.size() && !ReferenceItem(lines[line], expected)) ++line;
      VELK_FUZZ_CHECK(line < lines.size());
      VELK_FUZZ_CHECK(item == expected);
      ++line;
    }
  } catch (const RunEnded& end) {
    VELK_FUZZ_CHECK(end.status == 3);
  }
  CheckScreen();
  // Every line typed in full was read; only refused ones may be left.
  std::string ignored;
  while (line < lines.size()) VELK_FUZZ_CHECK(!ReferenceItem(lines[line++], ignored));
  return 0;
}

}  // namespace
}  // namespace velk::fuzz

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  return velk::fuzz::Run(data, size);
}
