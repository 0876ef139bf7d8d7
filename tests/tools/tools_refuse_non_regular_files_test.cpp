// --check and --show read only regular files: the real program, given a FIFO no one
// writes to, a link to /dev/zero or a folder, ends at once with a clear error and the
// status of a file that cannot be read, as it does for a file whose reads fail.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "support/program_run.h"
#include "support/test_files.h"

namespace velk::testing {
namespace {

TEST(NonRegularFilesTest, AreRefusedAtOnce) {
  ScratchDirectory dir;
  const std::string fifo = dir / "FIFO.VLK";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  const std::string zero = dir / "ZERO.VLK";
  ASSERT_EQ(symlink("/dev/zero", zero.c_str()), 0);
  const std::string folder = dir / "FOLDER.VLK";
  ASSERT_EQ(mkdir(folder.c_str(), 0700), 0);
  struct Case {
    std::string path;
    std::string reason;
  };
  const std::vector<Case> cases = {
      {fifo, "it is not a regular file"},
      {zero, "it is not a regular file"},
      {folder, "it is a directory"},
      {dir / "fifo.vlk", "it is not a regular file"},  // found whatever the case of its name
  };
  for (const Case& c : cases) {
    const std::string error = c.path + ": error: the file cannot be read: " + c.reason + "\n";
    const ProgramRun checked =
        RunProgram({.arguments = {"--check", c.path}, .environment = {"NO_COLOR=1"}});
    EXPECT_EQ(checked.status, 2) << c.path;
    EXPECT_EQ(checked.output, error + "1 error, 0 warnings\n");
    const ProgramRun shown =
        RunProgram({.arguments = {"--show", c.path}, .environment = {"NO_COLOR=1"}});
    EXPECT_EQ(shown.status, 1) << c.path;
    EXPECT_EQ(shown.output, error);
  }
}

// /proc/self/mem is a regular file of the program itself whose first bytes are never mapped:
// reading them fails.
TEST(NonRegularFilesTest, AFileWhoseReadsFailCannotBeRead) {
  const std::string mem = "/proc/self/mem";
  const std::string error = mem + ": error: the file cannot be read: ";
  const ProgramRun checked =
      RunProgram({.arguments = {"--check", mem}, .environment = {"NO_COLOR=1"}});
  EXPECT_EQ(checked.status, 2) << checked.output;
  EXPECT_EQ(checked.output.rfind(error, 0), 0u) << checked.output;
  EXPECT_TRUE(checked.output.ends_with("\n1 error, 0 warnings\n")) << checked.output;
  const ProgramRun shown =
      RunProgram({.arguments = {"--show", mem}, .environment = {"NO_COLOR=1"}});
  EXPECT_EQ(shown.status, 1) << shown.output;
  EXPECT_EQ(shown.output.rfind(error, 0), 0u) << shown.output;
}

}  // namespace
}  // namespace velk::testing
