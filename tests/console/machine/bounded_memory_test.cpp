// A quest with lines of any length plays in bounded memory: a comment line and a PRINT line
// of 1 GB each, and a shell line far over its limit. Each run is a child process whose
// address space is held to a little more than it uses already, so that holding any of
// those lines whole would stop it with ERR=7 or kill it.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <string>
#include <vector>

#include "support/game_harness.h"

namespace velk::testing {
namespace {

constexpr size_t kMegabyte = size_t{1} << 20;
constexpr rlim_t kRoomMegabytes = 48;  // the room a run may take beyond what it holds already

// Appends `megabytes` MB of the byte to the file.
void AppendRun(std::ofstream& out, char byte, size_t megabytes) {
  const std::string block(kMegabyte, byte);
  for (size_t i = 0; i < megabytes; ++i)
    out.write(block.data(), static_cast<std::streamsize>(kMegabyte));
}

// Runs the game in a child process held to its present size and a little room; gives the
// exit status (1000 + the signal when a signal ended it) and the screen of the last key wait.
int RunInLittleRoom(const std::vector<std::string>& arguments, std::string& endScreen) {
  pid_t child = fork();
  if (child == 0) {
    long pages = 0;
    std::ifstream("/proc/self/statm") >> pages;
    const rlim_t limit = static_cast<rlim_t>(pages) * static_cast<rlim_t>(sysconf(_SC_PAGESIZE)) +
                         (kRoomMegabytes << 20);
    rlimit memory{limit, limit};
    setrlimit(RLIMIT_AS, &memory);
    const GameRun run = RunGame(arguments);
    std::ofstream("end-screen.txt", std::ios::binary)
        << (run.frames.size() < 2 ? "" : run.frames[run.frames.size() - 2].Text());
    _exit(run.status);
  }
  int status = 0;
  waitpid(child, &status, 0);
  std::ifstream in("end-screen.txt", std::ios::binary);
  endScreen.assign(std::istreambuf_iterator<char>(in), {});
  return WIFEXITED(status) ? WEXITSTATUS(status) : 1000 + WTERMSIG(status);
}

class BoundedMemoryTest : public ::testing::Test {
 protected:
  void SetUp() override {
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "the address sanitizer needs more address space than the limit leaves";
#endif
    dir_.Write("HERO.KMB", CharacterBytes({}));
  }

  ScratchDir dir_;
};

TEST_F(BoundedMemoryTest, ACommentLineAndAPrintLineOfAGigabyteEach) {
  {
    std::ofstream out(dir_ / "HUGE.VLK", std::ios::binary);
    out << "PRINT\r\n";
    AppendRun(out, 'x', 1024);
    out << "\r\n";
    AppendRun(out, 'y', 1024);  // a comment line
    out << "\r\nPRINT\r\nthe end\r\nEND\r\n";
  }
  std::string screen;
  EXPECT_EQ(RunInLittleRoom({"--keys=\\r", "HERO", "HUGE"}, screen), 0);
  // 2^30 bytes are 13421772 rows of 80 and one of 64.
  const std::string full(80, 'x');
  EXPECT_TRUE(screen.ends_with(full + "\n" + std::string(64, 'x') + "\nthe end"))
      << "the last rows of the long PRINT, then the next PRINT: " << screen.substr(0, 200);
}

TEST_F(BoundedMemoryTest, AShellLineFarOverItsLimitIsRefusedWithoutBeingHeld) {
  {
    std::ofstream out(dir_ / "SHELL.VLK", std::ios::binary);
    out << "DOS\r\n";
    AppendRun(out, 'z', 512);
    out << "\r\nEND\r\n";
  }
  std::string screen;
  EXPECT_EQ(RunInLittleRoom({"--keys=\\r", "--no-shell", "HERO", "SHELL"}, screen), 5);
  EXPECT_NE(screen.find("引数が許される範囲ではありません(ERR=5)"), std::string::npos) << screen;
}

}  // namespace
}  // namespace velk::testing
