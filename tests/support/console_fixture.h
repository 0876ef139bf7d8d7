// A fresh console on the headless display for each test, scripted keys and the text of the
// screen rows; the scratch directory of test_files.h for files.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "console/machine/console.h"
#include "console/machine/files.h"
#include "console/records/frames.h"
#include "console/services/run_end.h"
#include "host/headless/headless_display.h"
#include "support/test_files.h"

namespace velk {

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
