// A fresh console on the headless display for each test, scripted keys, the text of the
// screen rows, and a scratch directory for files.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "console/console.h"
#include "console/files.h"
#include "console/frames.h"
#include "console/run_end.h"
#include "host/headless/headless_display.h"

namespace velk {

// A directory of its own under the system's temporary directory, removed afterwards.
class ScratchDirectory {
 public:
  ScratchDirectory() {
    std::string pattern = (std::filesystem::temp_directory_path() / "velk-test-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
    path_ = pattern;
  }
  ~ScratchDirectory() {
    std::error_code ignored;
    std::filesystem::permissions(path_, std::filesystem::perms::owner_all, ignored);
    std::filesystem::remove_all(path_, ignored);
  }
  ScratchDirectory(const ScratchDirectory&) = delete;
  ScratchDirectory& operator=(const ScratchDirectory&) = delete;

  // The full name of a file in the directory.
  std::string operator/(const std::string& name) const { return path_ + "/" + name; }
  const std::string& path() const { return path_; }

  // Writes the bytes as the named file and gives its full name.
  std::string Write(const std::string& name, const std::string& bytes) const {
    std::string full = *this / name;
    std::ofstream out(full, std::ios::binary);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    return full;
  }

  std::string Read(const std::string& name) const {
    std::ifstream in(*this / name, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }

 private:
  std::string path_;
};

class ConsoleTest : public ::testing::Test {
 protected:
  void SetUp() override { Start(""); }
  void TearDown() override { CloseAllFiles(); }

  // Starts the console afresh with these scripted keys.
  void Start(const std::string& keys, const RunSettings& settings = {}) {
    display_ = MakeHeadlessDisplay(keys);
    SetUpConsole(*display_, settings);
  }

  // The row as the trace shows it: UTF-8, trailing blanks removed.
  static std::string Row(int row) { return TraceRow(row); }

  static int CursorRow() { return console.text.row; }
  static int CursorColumn() { return console.text.column; }

 private:
  std::unique_ptr<Display> display_;
};

// Expects the statement to stop the run with this fatal error number.
#define EXPECT_FATAL(statement, expected)                                     \
  do {                                                                        \
    try {                                                                     \
      statement;                                                              \
      ADD_FAILURE() << #statement " ended without a fatal error";             \
    } catch (const ::velk::FatalError& fatal_) {                              \
      EXPECT_EQ(fatal_.number, expected) << #statement;                       \
    }                                                                         \
  } while (false)

}  // namespace velk
