// What the line reader does for the tools: editor line numbers counted a piece at a time,
// reads that keep only the first bytes of a line or field, and a look at the rest of a
// line. A reader doing all of that goes in step with a plain reader over the same file,
// across the edges of its 1 MB window, and its line numbers are those of a model that
// counts the whole file at once.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "console/machine/line_reader.h"
#include "support/test_files.h"

namespace velk {
namespace {

constexpr size_t kWindow = size_t{1} << 20;

// The line of every offset from 0 to the size, as a text editor counts lines: CR LF, a
// lone LF and a lone CR each end one.
std::vector<uint64_t> ModelLines(const std::string& bytes) {
  std::vector<uint64_t> lines(bytes.size() + 1);
  uint64_t line = 1;
  for (size_t i = 0; i <= bytes.size(); ++i) {
    lines[i] = line;
    if (i < bytes.size() && (bytes[i] == '\n' || (bytes[i] == '\r' && (i + 1 == bytes.size() ||
                                                                       bytes[i + 1] != '\n')))) {
      ++line;
    }
  }
  return lines;
}

TEST(EditorLinesTest, CountsAlikeWhereverThePiecesAreCut) {
  const std::vector<std::string> inputs = {
      "one\r\ntwo\nthree\rfour\r\n", "\r", "\r\r\n\n", "\n\r", "a\r", "\r\n\r\n", "", "abc",
  };
  for (const std::string& bytes : inputs) {
    const std::vector<uint64_t> model = ModelLines(bytes);
    for (size_t cut = 0; cut <= bytes.size(); ++cut) {
      EditorLines lines;
      lines.Pass(bytes.data(), cut);
      EXPECT_EQ(lines.LineOfNext(cut < bytes.size() ? bytes[cut] : -1), model[cut])
          << "bytes \"" << bytes << "\" cut at " << cut;
      EXPECT_EQ(lines.LineOfLast(), cut == 0 ? 1 : model[cut - 1]) << bytes << " " << cut;
      lines.Pass(bytes.data() + cut, bytes.size() - cut);
      EXPECT_EQ(lines.LineOfNext(-1), model[bytes.size()]) << bytes << " " << cut;
      EXPECT_EQ(lines.Passed(), bytes.size());
    }
  }
}

// Two readers over one file: `plain` reads as the runner does, `tool` counts lines and
// keeps at most `keep` bytes of each read.
class LockstepTest : public ::testing::Test {
 protected:
  // Opens both readers at the start of a file of these bytes (written again only when they
  // differ from the last).
  void Open(const std::string& bytes) {
    Close();
    if (path_.empty() || bytes != bytes_) {
      bytes_ = bytes;
      model_ = ModelLines(bytes);
      path_ = dir_.Write("FILE.TXT", bytes);
    }
    plainFd_ = open(path_.c_str(), O_RDONLY);
    toolFd_ = open(path_.c_str(), O_RDONLY);
    ASSERT_GE(plainFd_, 0);
    ASSERT_GE(toolFd_, 0);
    plain_.ReadFrom(plainFd_);
    tool_.ReadFrom(toolFd_);
    tool_.CountLines();
    // Where every LF stands directly after a CR, the tool's reader is told so, as --check
    // tells it: it must read alike.
    bool loneLineFeeds = false;
    for (size_t i = 0; i < bytes.size(); ++i) {
      if (bytes[i] == '\n' && (i == 0 || bytes[i - 1] != '\r')) loneLineFeeds = true;
    }
    if (!loneLineFeeds) tool_.NoLoneLineFeeds();
    end_ = std::min(bytes.find('\x1A'), bytes.size());
  }
  void TearDown() override { Close(); }

  // One step, 'L' a line, 'F' a number field, 'P' a look at the rest of the line, 'S' a
  // pass over plain lines (empty, or of 2 bytes or more starting with 'a' or a blank);
  // false when the file has ended. `query` asks the line numbers after it.
  bool Step(char kind, size_t keep, bool query, const std::string& context) {
    if (kind == 'S') {
      bool passable[256] = {};
      passable[static_cast<unsigned char>('a')] = passable[static_cast<unsigned char>(' ')] = true;
      tool_.PassPlainLines(2, keep, passable);
      // The plain reader reads the lines passed over, each one such a line.
      std::string line;
      while (plain_.Offset() < tool_.Offset()) {
        EXPECT_TRUE(plain_.ReadLine(line)) << context;
        EXPECT_TRUE(line.empty() || (line.size() >= 2 && line.size() <= keep &&
                                     (line[0] == 'a' || line[0] == ' ')))
            << context << ": " << line;
        if (HasFailure()) return false;
      }
      EXPECT_EQ(plain_.Offset(), tool_.Offset()) << context;
      if (query) ExpectLines(context);
      return !plain_.AtEnd();
    }
    if (kind == 'P') {
      std::string ahead;
      tool_.PeekLine(ahead, keep);
      // At most half the window is looked at.
      const uint64_t from = tool_.Offset();
      size_t stop = std::min<size_t>(end_, from + std::min(keep, kWindow / 2));
      for (size_t i = from; i < stop; ++i) {
        if (bytes_[i] == '\r') stop = i;
      }
      EXPECT_EQ(ahead, bytes_.substr(from, stop - from)) << context;
      return true;
    }
    bool read;
    if (kind == 'L') {
      std::string line, kept;
      LineReader::LineExtent extent;
      read = plain_.ReadLine(line);
      EXPECT_EQ(tool_.ReadLineKeeping(kept, keep, extent), read) << context;
      if (!read) return false;
      EXPECT_EQ(kept, line.substr(0, keep)) << context;
      EXPECT_EQ(extent.length, line.size()) << context;
      EXPECT_EQ(extent.lineFeeds, line.find('\n') != std::string::npos) << context;
    } else {
      std::string field, kept;
      bool plainEnded = false, toolEnded = false;
      uint64_t length = 0;
      read = plain_.ReadField(field, plainEnded);
      EXPECT_EQ(tool_.ReadFieldKeeping(kept, keep, length, toolEnded), read) << context;
      if (!read) return false;
      EXPECT_EQ(kept, field.substr(0, keep)) << context;
      EXPECT_EQ(length, field.size()) << context;
      EXPECT_EQ(toolEnded, plainEnded) << context;
    }
    EXPECT_EQ(tool_.LastStart(), plain_.LastStart()) << context;
    EXPECT_EQ(tool_.Offset(), plain_.Offset()) << context;
    if (query) ExpectLines(context);
    return true;
  }

  void ExpectLines(const std::string& context) {
    const uint64_t offset = tool_.Offset();
    EXPECT_EQ(tool_.LastStartLine(), model_[tool_.LastStart()]) << context;
    EXPECT_EQ(tool_.LastByteLine(), offset == 0 ? 1 : model_[offset - 1]) << context;
    EXPECT_EQ(tool_.PositionLine(), model_[offset]) << context;
  }

  // Runs the kinds over and over until the file ends; the line numbers after every read.
  void ExpectInStep(const std::string& bytes, const std::string& kinds, size_t keep,
                    const std::string& name) {
    Open(bytes);
    for (size_t step = 0; step <= bytes.size() + 1; ++step) {
      const char kind = kinds[step % kinds.size()];
      if (!Step(kind, keep, true, name + ", reads " + kinds + ", step " + std::to_string(step)))
        break;
      if (::testing::Test::HasFailure()) return;
    }
    EXPECT_EQ(plain_.AtEnd(), true) << name;
    ExpectLines(name + " at the end");
  }

 private:
  void Close() {
    if (plainFd_ >= 0) close(plainFd_);
    if (toolFd_ >= 0) close(toolFd_);
    plainFd_ = toolFd_ = -1;
  }

 protected:
  std::string bytes_;
  std::vector<uint64_t> model_;
  size_t end_ = 0;
  LineReader plain_, tool_;

 private:
  ScratchDirectory dir_;
  std::string path_;
  int plainFd_ = -1, toolFd_ = -1;
};

TEST_F(LockstepTest, AtTheEdgesOfTheWindow) {
  // Each tail starts a few bytes before the window's edge, after a first line of filler.
  struct Tail {
    std::string name;
    std::string bytes;
  };
  const std::vector<Tail> tails = {
      {"CR LF", "ab\r\ncd\r\nef"},
      {"lone CR", "ab\rcd\r\r\nef"},
      {"lone LF", "ab\ncd\n\nef\r\n"},
      {"LF CR", "a\n\rb\r\nc"},
      {"NUL bytes", std::string("a\0\0\r\0\0\n\0b\0\r\n", 13)},
      {"number fields", "12 34,56\r\n7  ,8 \r\n 9"},
      {"a 0x1A", "ab\r\ncd\x1A\r\nef\r\n"},
      {"a CR before a 0x1A", "ab\r\x1A\nef"},
  };
  const std::vector<std::string> kinds = {"L", "F", "LF", "FFL", "LPF", "PLPF", "SL", "SFS"};
  for (const Tail& tail : tails) {
    for (size_t before : {0, 1, 2, 3, 5}) {
      // The filler line ends with its CR right where the tail is to begin.
      const std::string bytes = std::string(kWindow - before - 1, 'x') + "\r" + tail.bytes;
      for (const std::string& order : kinds) {
        for (size_t keep : {size_t{0}, size_t{1}, size_t{4}, kWindow * 2}) {
          ExpectInStep(bytes, order, keep,
                       tail.name + " " + std::to_string(before) + " bytes before the edge, keep " +
                           std::to_string(keep));
          if (HasFailure()) return;
        }
      }
    }
  }
}

TEST_F(LockstepTest, LinesLongerThanTheWindow) {
  const std::string longLine = std::string(kWindow + 10, 'a') + "\n" + std::string(kWindow, 'b');
  const std::vector<std::string> files = {
      longLine + "\r\nshort\r\n" + std::string(3 * kWindow, 'c') + "\r",
      std::string(2 * kWindow + 7, '5') + " 6\r\n",
      "x\r\n" + std::string(2 * kWindow, '\0') + "after\r\n",
      std::string(kWindow - 2, 'x') + "\n\n\r\n\r" + std::string(1000, '\r'),
  };
  for (size_t i = 0; i < files.size(); ++i) {
    for (const char* order : {"L", "F", "LF", "PL"}) {
      for (size_t keep : {size_t{3}, size_t{64 * 1024}}) {
        ExpectInStep(files[i], order, keep, "file " + std::to_string(i));
        if (HasFailure()) return;
      }
    }
  }
}

// Random files of a few windows and random reads, some without a look at the line
// numbers, so that the count is left to the window changes; fixed seeds.
TEST_F(LockstepTest, RandomFilesAndReads) {
  struct Alphabet {
    std::string bytes;  // picked from evenly: a byte more often where it stands more often
  };
  const std::vector<Alphabet> alphabets = {
      {std::string("aaaaaaaaaa  ,5\r\r\n\n\0", 19)},
      {std::string(60, 'a') + "\r\n"},
      {std::string("\r\n\r\n\r\n\0 a", 9)},
  };
  for (size_t a = 0; a < alphabets.size(); ++a) {
    for (unsigned seed = 1; seed <= 2; ++seed) {
      std::mt19937 random(seed * 7919 + static_cast<unsigned>(a));
      const std::string& alphabet = alphabets[a].bytes;
      std::string bytes(2 * kWindow + random() % 1000, ' ');
      for (char& c : bytes) c = alphabet[random() % alphabet.size()];
      if (seed == 2) bytes[bytes.size() - 100 + random() % 50] = '\x1A';
      Open(bytes);
      const std::string name = "alphabet " + std::to_string(a) + ", seed " + std::to_string(seed);
      for (size_t step = 0;; ++step) {
        const char kind = "LLFPS"[random() % 5];
        const size_t keep = random() % 2 == 0 ? random() % 8 : 100000;
        const bool query = random() % 3 == 0;
        if (!Step(kind, keep, query, name + ", step " + std::to_string(step))) break;
        if (HasFailure()) return;
      }
      ExpectLines(name + " at the end");
    }
  }
}

}  // namespace
}  // namespace velk
