// The program's --check and --show run the tools: their output and exit status.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <array>
#include <cstdio>
#include <string>

namespace {

struct Outcome {
  // Stays -1, which no exit status can equal, when the pipe cannot be opened or the command does
  // not exit normally.
  int status = -1;
  std::string output;
};

// A shell splits `arguments`, so the caller must quote each path in it; standard error is dropped,
// leaving `output` with standard output alone.
Outcome RunVelk(const std::string& arguments) {
  const std::string command =
      std::string("NO_COLOR=1 '") + VELK_BINARY + "' " + arguments + " 2>/dev/null";
  Outcome outcome;
  FILE* pipe = popen(command.c_str(), "r");
  if (pipe == nullptr) return outcome;
  std::array<char, 4096> buffer;
  // Reads up to the end of the output before pclose waits, so a child that fills the pipe cannot
  // block for good.
  for (size_t got; (got = fread(buffer.data(), 1, buffer.size(), pipe)) > 0;) {
    outcome.output.append(buffer.data(), got);
  }
  const int status = pclose(pipe);
  outcome.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return outcome;
}

const std::string kExamples = std::string(VELK_SOURCE_DIR) + "/examples/";

TEST(ToolCommandLineTest, ExitStatusAndOutput) {
  struct Case {
    std::string arguments;
    int status;
    // Empty matches any output, leaving the status as the case's one check.
    std::string ending;  // how the output ends
  };
  // An unreadable file gives 2 from --check but 1 from --show.
  const Case cases[] = {
      {"--check '" + kExamples + "SAMPLE.VLK'", 0, "0 errors, 0 warnings\n"},
      {"--check '" + kExamples + "SAMPLE.VLK' '" + kExamples + "NO-SUCH.VLK'", 2,
       "NO-SUCH.VLK: error: the file cannot be read: no such file\n1 error, 0 warnings\n"},
      {"--check '" + kExamples + "HERO.KMB'", 1, "1 error, 0 warnings\n"},
      {"--show '" + kExamples + "HERO.KMB'", 0, ""},
      {"--show '" + kExamples + "NO-SUCH.KMB'", 1,
       "NO-SUCH.KMB: error: the file cannot be read: no such file\n"},
  };
  for (const Case& c : cases) {
    const Outcome outcome = RunVelk(c.arguments);
    EXPECT_EQ(outcome.status, c.status) << c.arguments << "\n" << outcome.output;
    // The size test must come first: on shorter output the subtraction would wrap round and
    // compare would throw.
    EXPECT_TRUE(outcome.output.size() >= c.ending.size() &&
                outcome.output.compare(outcome.output.size() - c.ending.size(), c.ending.size(),
                                       c.ending) == 0)
        << c.arguments << "\n"
        << outcome.output;
  }
}

}  // namespace
