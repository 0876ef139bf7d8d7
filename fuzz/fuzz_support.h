// What the fuzz targets share: a scratch folder of their own, files written into it, a
// fresh console on the headless display, and checks that the text screen is well formed.
#pragma once

#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <initializer_list>
#include <memory>
#include <string>
#include <string_view>

#include "console/machine/console.h"
#include "host/headless/headless_display.h"

namespace velk::fuzz {

// Stops the fuzzer with a message: libFuzzer reports the abort with the input.
[[noreturn]] inline void Fail(const char* what) {
  std::fprintf(stderr, "velk fuzz check failed: %s\n", what);
  std::abort();
}

#define VELK_FUZZ_CHECK(condition)                    \
  do {                                                \
    if (!(condition)) ::velk::fuzz::Fail(#condition); \
  } while (false)

// A folder under /dev/shm (or the temporary directory), made once and removed at exit.
inline const std::string& ScratchFolder() {
  // Never destroyed, so that the removal at exit can still name it.
  static const std::string* folder = [] {
    std::string base = access("/dev/shm", W_OK) == 0
                           ? "/dev/shm"
                           : std::filesystem::temp_directory_path().string();
    auto* made = new std::string(base + "/velk-fuzz-XXXXXX");
    if (mkdtemp(made->data()) == nullptr) Fail("mkdtemp");
    std::atexit([] {
      std::error_code ignored;
      std::filesystem::remove_all(*folder, ignored);
    });
    return made;
  }();
  return *folder;
}

// The scratch folder is the current directory while this lives.
class InScratchFolder {
 public:
  InScratchFolder() : previous_(std::filesystem::current_path()) {
    if (chdir(ScratchFolder().c_str()) != 0) Fail("chdir");
  }
  ~InScratchFolder() {
    if (chdir(previous_.c_str()) != 0) Fail("chdir back");
  }
  InScratchFolder(const InScratchFolder&) = delete;
  InScratchFolder& operator=(const InScratchFolder&) = delete;

 private:
  std::filesystem::path previous_;
};

// Writes the pieces one after the other as the named file of the scratch folder and gives
// its full name. The old file is written over and then cut to the new length, rather than
// emptied first, so that writing a big file again and again keeps its pages in place.
inline std::string WriteScratchFile(const std::string& name,
                                    std::initializer_list<std::string_view> pieces) {
  std::string path = ScratchFolder() + "/" + name;
  int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
  if (fd < 0) Fail("open for writing");
  off_t length = 0;
  for (std::string_view piece : pieces) {
    while (!piece.empty()) {
      ssize_t wrote = write(fd, piece.data(), piece.size());
      if (wrote <= 0) Fail("write");
      piece.remove_prefix(static_cast<size_t>(wrote));
      length += wrote;
    }
  }
  if (ftruncate(fd, length) != 0) Fail("ftruncate");
  close(fd);
  return path;
}

inline std::string WriteScratchFile(const std::string& name, const uint8_t* data, size_t size) {
  return WriteScratchFile(name, {std::string_view(reinterpret_cast<const char*>(data), size)});
}

// A fresh console on the headless display with these keys; the display lives until the
// next call.
inline void FreshConsole(const std::string& keys, const RunSettings& settings = {}) {
  static std::unique_ptr<Display> display;
  display = MakeHeadlessDisplay(keys);
  SetUpConsole(*display, settings);
}

// The cursor stays inside rows 1 to 24 and columns 1 to 81, the colour code in 0 to 31,
// and every double-byte character on the screen has both its halves side by side.
inline void CheckScreen() {
  const TextScreen& text = console.text;
  VELK_FUZZ_CHECK(text.row >= 1 && text.row <= kWindowRows);
  VELK_FUZZ_CHECK(text.column >= 1 && text.column <= kTextColumns + 1);
  VELK_FUZZ_CHECK(text.colour >= 0 && text.colour <= 31);
  for (int row = 0; row < kTextRows; ++row) {
    const auto& cells = text.cells[row];
    for (int column = 0; column < kTextColumns; ++column) {
      const TextCell& cell = cells[column];
      if (cell.kind == CellKind::kLead) {
        VELK_FUZZ_CHECK(column + 1 < kTextColumns && cells[column + 1].kind == CellKind::kTrail);
      } else if (cell.kind == CellKind::kTrail) {
        VELK_FUZZ_CHECK(column > 0 && cells[column - 1].kind == CellKind::kLead);
      }
    }
  }
  for (const TextCell& cell : text.cells[kTextRows - 1]) {
    VELK_FUZZ_CHECK(cell.byte == ' ' && cell.kind == CellKind::kSingle);  // row 25 is never written
  }
}

}  // namespace velk::fuzz

namespace velk::fuzz {

// The number at the start of the text by the reading rule, worked out independently: the
// longest prefix of the form [+-]digits[.[digits]][(E|e)[+-]digits] or
// [+-].digits[(E|e)[+-]digits], converted by the C library (correctly rounded). Gives the
// bytes taken (0 when the text does not start with a number, and then the value 0).
inline float ReferenceNumber(std::string_view text, size_t& taken) {
  auto digit = [&](size_t at) { return at < text.size() && text[at] >= '0' && text[at] <= '9'; };
  size_t i = 0;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
  size_t digits = 0;
  while (digit(i)) ++i, ++digits;
  if (i < text.size() && text[i] == '.' && (digits > 0 || digit(i + 1))) {
    ++i;
    while (digit(i)) ++i, ++digits;
  }
  if (digits == 0) {
    taken = 0;
    return 0.0f;
  }
  if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
    size_t j = i + 1;
    if (j < text.size() && (text[j] == '+' || text[j] == '-')) ++j;
    if (digit(j)) {
      while (digit(j)) ++j;
      i = j;
    }
  }
  taken = i;
  return std::strtof(std::string(text.substr(0, i)).c_str(), nullptr);
}

}  // namespace velk::fuzz
