// The program's --check and --show run the tools: their output and exit status.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <string>
#include <vector>

#include "support/program_run.h"

namespace {

using velk::testing::ProgramRun;
using velk::testing::RunProgram;

const std::string kExamples = std::string(VELK_SOURCE_DIR) + "/examples/";

TEST(ToolCommandLineTest, ExitStatusAndOutput) {
  struct Case {
    std::vector<std::string> arguments;
    int status;
    std::string ending;  // how the output ends
  };
  // An unreadable file makes --check end with 2, even beside a file without errors, while --show
  // ends with 1. An empty ending matches any output, so those --show cases test the status alone.
  const Case cases[] = {
      {{"--check", kExamples + "SAMPLE.VLK"}, 0, "0 errors, 0 warnings\n"},
      {{"--check", kExamples + "SAMPLE.VLK", kExamples + "NO-SUCH.VLK"},
       2,
       "NO-SUCH.VLK: error: the file cannot be read: no such file\n1 error, 0 warnings\n"},
      {{"--check", kExamples + "HERO.KMB"}, 1, "1 error, 0 warnings\n"},
      {{"--show", kExamples + "HERO.KMB"}, 0, ""},
      {{"--show", kExamples + "NO-SUCH.KMB"},
       1,
       "NO-SUCH.KMB: error: the file cannot be read: no such file\n"},
      // Base names, as the runner takes them.
      {{"--check", kExamples + "SAMPLE"}, 0, "0 errors, 0 warnings\n"},
      {{"--check", kExamples + "sample"}, 0, "0 errors, 0 warnings\n"},
      {{"--show", kExamples + "hero"}, 0, ""},
      {{"--show", kExamples + "NO-SUCH"},
       1,
       "NO-SUCH: error: the file cannot be read: no such file\n"},
  };
  for (const Case& c : cases) {
    const ProgramRun outcome =
        RunProgram({.arguments = c.arguments, .environment = {"NO_COLOR=1"}});
    EXPECT_EQ(outcome.status, c.status) << ::testing::PrintToString(c.arguments) << "\n"
                                        << outcome.output;
    // The sizes are compared first because their difference is unsigned: with an output shorter
    // than the ending it would wrap to a huge position, and compare() would throw.
    EXPECT_TRUE(outcome.output.size() >= c.ending.size() &&
                outcome.output.compare(outcome.output.size() - c.ending.size(), c.ending.size(),
                                       c.ending) == 0)
        << ::testing::PrintToString(c.arguments) << "\n"
        << outcome.output;
  }
}

TEST(ToolCommandLineTest, ShowWarnsOfAFileThatWouldNotReadAsItLooks) {
  // The process id keeps apart the folders of test processes that run at the same time.
  const std::string folder = ::testing::TempDir() + "velk-show-" + std::to_string(getpid());
  mkdir(folder.c_str(), 0700);
  std::string lines = "[KAMBO Ver1.5 DATE]\r\n\xE3\x83\xA6\xE3\x82\xA6\xE3\x82\xAD\r\n"
                      "hundred\r\n";
  for (int line = 4; line <= 28; ++line) lines += " 1 \r\n";
  // The unnamed stream is closed at the end of this statement, so the bytes are in the file before
  // the program starts.
  std::ofstream(folder + "/UTF8.KMB", std::ios::binary) << lines;
  const ProgramRun outcome =
      RunProgram({.arguments = {"--show", folder + "/UTF8"}, .environment = {"NO_COLOR=1"}});
  // Warnings leave the status at 0.
  EXPECT_EQ(outcome.status, 0) << outcome.output;
  EXPECT_NE(outcome.output.find("UTF8.KMB:2: warning: the file looks like UTF-8 text"),
            std::string::npos)
      << outcome.output;
  EXPECT_NE(outcome.output.find("UTF8.KMB:3: warning: the line for the hit points (line 3 of 28), "
                                "'hundred', holds no number: it reads as 0"),
            std::string::npos)
      << outcome.output;
  // The file goes first, since rmdir removes only an empty folder.
  std::remove((folder + "/UTF8.KMB").c_str());
  rmdir(folder.c_str());
}

}  // namespace
