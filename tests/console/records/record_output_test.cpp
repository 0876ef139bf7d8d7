#include "console/records/record_output.h"

#include <gtest/gtest.h>
#include <sys/resource.h>

#include <csignal>
#include <string>

#include "support/test_files.h"

namespace velk {
namespace {

// A limit on the size of the files this process writes, for the lifetime of the object: a
// write past it fails with EFBIG ("File too large") instead of raising SIGXFSZ.
class FileSizeLimit {
 public:
  explicit FileSizeLimit(rlim_t bytes) {
    previousHandler_ = std::signal(SIGXFSZ, SIG_IGN);
    getrlimit(RLIMIT_FSIZE, &previous_);
    rlimit limit = previous_;
    limit.rlim_cur = bytes;
    setrlimit(RLIMIT_FSIZE, &limit);
  }
  ~FileSizeLimit() {
    setrlimit(RLIMIT_FSIZE, &previous_);
    std::signal(SIGXFSZ, previousHandler_);
  }
  FileSizeLimit(const FileSizeLimit&) = delete;
  FileSizeLimit& operator=(const FileSizeLimit&) = delete;

 private:
  rlimit previous_{};
  void (*previousHandler_)(int) = SIG_DFL;
};

TEST(RecordOutputTest, WritesTheTextsInTurnAndClosesSilently) {
  ScratchDirectory folder;
  RecordOutput output("velk: cannot write the transcript %s: %s\n");
  ASSERT_TRUE(output.Open(folder / "t.txt"));
  output.Write("one\n");
  output.Write("");
  output.Write(std::string("t\0o\n", 4));
  ::testing::internal::CaptureStderr();
  EXPECT_TRUE(output.Flush());
  EXPECT_TRUE(output.Close());
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
  EXPECT_FALSE(output.IsOpen());
  EXPECT_EQ(folder.Read("t.txt"), std::string("one\nt\0o\n", 8));
  EXPECT_TRUE(output.Close());  // nothing open: nothing to say
}

// The write that failed is the one said, though the writes after it would have passed, and
// it is said once: the file is closed then, and a record without a file has nothing to say.
TEST(RecordOutputTest, TheFirstWriteThatFailedIsSaidOnceAtTheNextFlush) {
  for (const bool closing : {false, true}) {
    SCOPED_TRACE(closing ? "closed" : "flushed");
    ScratchDirectory folder;
    RecordOutput output("velk: cannot write the record %s: %s\n");
    ASSERT_TRUE(output.Open(folder / "play.txt"));
    {
      const FileSizeLimit limit(100);
      output.Write(std::string(10000, 'x'));  // past stdio's buffer: written now, and cut
    }
    output.Write("a line the limit no longer stops\n");
    ::testing::internal::CaptureStderr();
    EXPECT_FALSE(closing ? output.Close() : output.Flush());
    EXPECT_FALSE(output.IsOpen());
    EXPECT_TRUE(output.Flush());
    EXPECT_TRUE(output.Close());
    EXPECT_EQ(::testing::internal::GetCapturedStderr(),
              "velk: cannot write the record " + (folder / "play.txt") + ": File too large\n");
  }
}

TEST(RecordOutputTest, AFileThatCannotBeMadeIsSaidAtOnce) {
  ScratchDirectory folder;
  RecordOutput output("velk: cannot write the transcript %s: %s\n");
  ::testing::internal::CaptureStderr();
  EXPECT_FALSE(output.Open(folder / "no-folder/t.txt"));
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "velk: cannot write the transcript " +
                                                          (folder / "no-folder/t.txt") +
                                                          ": No such file or directory\n");
  EXPECT_FALSE(output.IsOpen());
  output.Write("nothing");
  EXPECT_TRUE(output.Close());
}

}  // namespace
}  // namespace velk
