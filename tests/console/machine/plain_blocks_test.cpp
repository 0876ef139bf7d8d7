// The block pass over comment lines: each way of taking a block's masks tells
// the plain blocks (CR LF line ends only, no NUL, no 0x1A) as a byte-by-byte
// model does, and the reader passing lines a block at a time leaves every line
// it stops before where the line-by-line reading finds it, whatever breaks the
// plain run and wherever it stands about a 64-byte block's edge or the end of
// what a read brought into the window.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <memory>
#include <string>
#include <vector>

#include "console/machine/line_reader.h"
#include "console/machine/line_scan.h"

namespace velk {
namespace {

using namespace std::string_literals;

// A runner's bounds: a line of 1 to 6 bytes may be a command.
constexpr size_t kShortest = 1;
constexpr size_t kLongest = 6;

// What breaks the run of CR LF comment lines, put into it.
struct Put {
  const char *what;
  std::string bytes;
};
const Put kPuts[] = {
    {"a lone CR", "\r"},
    {"a lone LF", "\n"},
    {"LF then CR", "\n\r"},
    {"a NUL", "\0"s},
    {"a NUL between CR and LF", "\r\0\n"s},
    {"0x1A", "\x1A"},
    {"CR CR LF", "\r\r\n"},
    {"an empty line", "\r\n\r\n"},
    {"a command-length line", "\r\nKEY\r\n"},
    {"a line of the longest length", "\r\nSIXSIX\r\n"},
    {"a line one longer", "\r\nSEVENSE\r\n"},
    {"a line end", "\r\n"},
    {"a tab", "\t"},
    {"a high byte", "\x9A"},
};

// CR LF lines of `length` bytes of text each, `blocks` blocks of them at least.
std::string CommentLines(size_t length, size_t blocks) {
  std::string text;
  while (text.size() < blocks * kScanBlock)
    text += "; " + std::string(length - 2, 'c') + "\r\n";
  return text;
}

// What a reader gives: each line read with its start, and after each pass the
// last start and length it tells.
struct Read {
  std::vector<std::string> lines;
  std::vector<uint64_t> starts;
  std::vector<std::pair<uint64_t, size_t>> passed;
};
Read ReadAll(LineReader &reader, bool pass) {
  Read read;
  std::string line;
  for (;;) {
    if (pass) {
      reader.PassLinesOutside(kShortest, kLongest);
      read.passed.emplace_back(reader.LastStart(), reader.LastLineLength());
    }
    if (!reader.ReadLine(line))
      return read;
    read.lines.push_back(line);
    read.starts.push_back(reader.LastStart());
  }
}

// The passing reader reads the lines the line-by-line reading does, at the same
// starts, but for lines outside the bounds; what it says of the last line
// passed is that of a line of the file; it ends where the other ends.
void ExpectPassAsLineByLine(LineReader &every, LineReader &passing,
                            const std::string &about) {
  const Read all = ReadAll(every, false);
  const Read some = ReadAll(passing, true);
  const auto outside = [](size_t length) {
    return length < kShortest || length > kLongest;
  };
  size_t next = 0;
  for (size_t i = 0; i < some.lines.size(); ++i) {
    while (next < all.lines.size() && all.starts[next] != some.starts[i]) {
      EXPECT_TRUE(outside(all.lines[next].size()))
          << about << ": a line of " << all.lines[next].size() << " bytes at "
          << all.starts[next] << " was passed over";
      ++next;
    }
    ASSERT_LT(next, all.lines.size())
        << about << ": a line read at " << some.starts[i]
        << " that the line-by-line reading has not";
    EXPECT_EQ(some.lines[i], all.lines[next]) << about;
    ++next;
  }
  for (; next < all.lines.size(); ++next)
    EXPECT_TRUE(outside(all.lines[next].size())) << about;
  for (const auto &[start, length] : some.passed) {
    if (start == 0 && length == 0)
      continue; // nothing passed or read yet
    size_t at = 0;
    while (at < all.starts.size() && all.starts[at] != start)
      ++at;
    ASSERT_LT(at, all.starts.size())
        << about << ": the last start " << start << " is no line's";
    EXPECT_EQ(length, all.lines[at].size())
        << about << ": the line at " << start;
  }
  EXPECT_EQ(passing.LastStart(), every.LastStart()) << about;
  EXPECT_EQ(passing.Offset(), every.Offset()) << about;
}

// The masks of the plain blocks, worked out byte by byte.
size_t ModelPlain(const char *bytes, size_t count, bool carry,
                  std::vector<uint64_t> &masks) {
  for (size_t n = 0; n < count; ++n) {
    uint64_t crs = 0, lfs = 0, others = 0;
    for (size_t i = 0; i < kScanBlock; ++i) {
      const char byte = bytes[n * kScanBlock + i];
      crs |= uint64_t{byte == '\r'} << i;
      lfs |= uint64_t{byte == '\n'} << i;
      others |= uint64_t{byte >= '\0' && byte <= '\x1A' && byte != '\r' && byte != '\n'} << i;
    }
    if (others != 0 || lfs != ((crs << 1) | uint64_t{carry}))
      return n;
    masks.push_back(crs);
    carry = (crs >> 63) != 0;
  }
  return count;
}

// Each break of the plain run at every offset of five blocks of lines of
// several lengths, with and without a CR before them: every way finds the plain
// blocks the model does, with the same masks, reading no byte after the blocks
// it is given.
TEST(PlainBlocks, EveryWayTellsThePlainBlocksAsTheModel) {
  constexpr size_t kBlocks = 5;
  size_t count;
  const LineScanWay *ways = LineScanWays(count);
  for (const size_t length : {3, 18, 63, 64, 198}) {
    const std::string lines = CommentLines(length, kBlocks + 1);
    for (const Put &put : kPuts) {
      for (size_t at = 0; at < kBlocks * kScanBlock; ++at) {
        for (const bool startsWithLf : {false, true}) {
          std::string text = (startsWithLf ? "\n"s : ""s) + lines;
          text.insert(at, put.bytes);
          text.resize(kBlocks * kScanBlock);
          const std::unique_ptr<char[]> exact(new char[text.size()]);
          text.copy(exact.get(), text.size());
          std::vector<uint64_t> expected;
          const size_t plain =
              ModelPlain(exact.get(), kBlocks, startsWithLf, expected);
          for (size_t way = 0; way < count; ++way) {
            uint64_t masks[kBlocks];
            const size_t got =
                ways[way].plain(exact.get(), kBlocks, startsWithLf, masks);
            ASSERT_EQ(got, plain)
                << ways[way].name << ", " << put.what << " at " << at;
            EXPECT_EQ(std::vector<uint64_t>(masks, masks + got), expected)
                << ways[way].name << ", " << put.what << " at " << at;
          }
        }
      }
    }
  }
}

// Each break at every offset about the edges of blocks that the pass takes one,
// two and many at a time, in lines of lengths that put their ends at every
// place in a block.
TEST(PlainBlocks, PassingABlockAtATimeLeavesLinesAsTheLineByLineReading) {
  const size_t edges[] = {1, 2, 3, 6, 7, 14, 15, 30, 31, 40};
  for (const size_t length : {7, 18, 45, 62, 63, 64, 65, 198}) {
    const std::string lines = CommentLines(length, 44) + "END\r\n";
    for (const Put &put : kPuts) {
      for (const size_t edge : edges) {
        for (size_t at = edge * kScanBlock - 3; at <= edge * kScanBlock + 3;
             ++at) {
          std::string text = lines;
          text.insert(at, put.bytes);
          LineReader every;
          every.ReadFrom(text);
          LineReader passing;
          passing.ReadFrom(text);
          ExpectPassAsLineByLine(every, passing,
                                 std::to_string(length) + "-byte lines, " +
                                     put.what + " at " + std::to_string(at));
        }
      }
    }
  }
}

// The same about the end of the first read into the window, from a file: a line
// end, a NUL, a short line or the end of a block's last CR just before, at or
// after it.
TEST(PlainBlocks, PassingStopsAndGoesOnAcrossTheEndOfARead) {
  char name[] = "/tmp/velk-plain-blocks-XXXXXX";
  const int fd = mkstemp(name);
  ASSERT_GE(fd, 0);
  constexpr size_t kEnd = ReadWindow::kReadChunk;
  const Put *const puts[] = {nullptr,   &kPuts[3], &kPuts[2],
                             &kPuts[8], &kPuts[0], &kPuts[11]};
  for (const Put *put : puts) {
    for (size_t shift = 0; shift < kScanBlock; ++shift) {
      // One long line up to a few blocks before the end, then 20-byte lines
      // across it.
      std::string text =
          std::string(kEnd - 4 * kScanBlock + shift, 'x') + "\r\n";
      text += CommentLines(18, 8);
      if (put != nullptr)
        text.insert(kEnd - 3, put->bytes);
      text += "END\r\n";
      ASSERT_EQ(ftruncate(fd, 0), 0);
      ASSERT_EQ(pwrite(fd, text.data(), text.size(), 0),
                static_cast<ssize_t>(text.size()));
      // Each reader reads its own descriptor, from the start.
      const int everyFd = open(name, O_RDONLY);
      const int passingFd = open(name, O_RDONLY);
      ASSERT_GE(everyFd, 0);
      ASSERT_GE(passingFd, 0);
      LineReader every;
      every.ReadFrom(everyFd);
      LineReader passing;
      passing.ReadFrom(passingFd);
      ExpectPassAsLineByLine(
          every, passing,
          std::string(put != nullptr ? put->what : "nothing") + " put, shift " +
              std::to_string(shift));
      close(everyFd);
      close(passingFd);
    }
  }
  close(fd);
  unlink(name);
}

// The line of each offset as an editor counts them (CR LF, a lone CR and a lone LF each
// end one), and one more for the end.
std::vector<uint64_t> EditorLineOf(const std::string &bytes) {
  std::vector<uint64_t> lines;
  uint64_t line = 1;
  for (size_t i = 0; i < bytes.size(); ++i) {
    lines.push_back(line);
    if (bytes[i] == '\n' || (bytes[i] == '\r' && (i + 1 == bytes.size() || bytes[i + 1] != '\n'))) {
      ++line;
    }
  }
  lines.push_back(line);
  return lines;
}

// The tools' pass over plain lines (empty, or of 2 to 40 bytes starting with 'a' or a
// blank, as a tool passes comment lines), counting their lines: with each break of the
// plain run about the blocks' edges, it passes only such lines, stops before the first
// other line it could have taken whole, and counts the lines as an editor does.
TEST(PlainBlocks, ToolsPassPlainLinesAndCountThemAsAnEditor) {
  constexpr size_t kKeep = 40;
  bool passable[256] = {};
  passable[static_cast<unsigned char>('a')] = passable[static_cast<unsigned char>(' ')] = true;
  std::string lines;
  for (size_t i = 0; lines.size() < 44 * kScanBlock; ++i) {
    if (i % 7 != 3) lines += std::string(i % 2 ? "a" : " ") + std::string(3 + (i * 5) % 30, 'p');
    lines += "\r\n";
  }
  // Every offset of the first blocks and about the end of the first batch of blocks, so
  // that each break stands at every offset of the blocks the pass takes.
  std::vector<size_t> offsets;
  for (size_t at = 0; at <= 2 * kScanBlock; ++at) offsets.push_back(at);
  for (size_t at = 15 * kScanBlock; at <= 17 * kScanBlock + 3; ++at) offsets.push_back(at);
  for (const Put &put : kPuts) {
    for (const size_t at : offsets) {
      {
        std::string text = lines;
        text.insert(at, put.bytes);
        const std::string about = std::string(put.what) + " at " + std::to_string(at);
        const std::vector<uint64_t> lineOf = EditorLineOf(text);
        const size_t end = std::min(text.find('\x1A'), text.size());
        LineReader tool;
        tool.ReadFrom(text);
        tool.CountLines();
        bool loneLineFeeds = false;
        for (size_t i = 0; i < text.size(); ++i) {
          if (text[i] == '\n' && (i == 0 || text[i - 1] != '\r')) loneLineFeeds = true;
        }
        if (!loneLineFeeds) tool.NoLoneLineFeeds();
        std::string kept;
        LineReader::LineExtent extent;
        for (;;) {
          const uint64_t from = tool.Offset();
          tool.PassPlainLines(2, kKeep, passable);
          const uint64_t to = tool.Offset();
          // Every line passed is plain.
          for (uint64_t start = from; start < to;) {
            const size_t cr = text.find("\r\n", start);
            const std::string line = text.substr(start, cr - start);
            EXPECT_TRUE(line.empty() || (line.size() >= 2 && line.size() <= kKeep &&
                                         passable[static_cast<unsigned char>(line[0])] &&
                                         line.find_first_of("\n\r"s + '\0') == std::string::npos))
                << about << ": the line at " << start << " was passed";
            start = cr + 2;
          }
          // The next line is not one it could take whole.
          const size_t cr = text.find('\r', to);
          if (cr != std::string::npos && cr + 1 < end && text[cr + 1] == '\n') {
            const std::string line = text.substr(to, cr - to);
            const bool plain = line.find_first_of("\n"s + '\0' + '\x1A') == std::string::npos &&
                               (line.empty() || (line.size() >= 2 && line.size() <= kKeep &&
                                                 passable[static_cast<unsigned char>(line[0])]));
            EXPECT_FALSE(plain) << about << ": it stopped at " << to << " before a plain line";
          }
          if (to > 0) {
            EXPECT_EQ(tool.LastStartLine(), lineOf[tool.LastStart()]) << about;
            EXPECT_EQ(tool.LastByteLine(), lineOf[to - 1]) << about;
          }
          EXPECT_EQ(tool.PositionLine(), lineOf[to]) << about;
          if (HasFailure() || !tool.ReadLineKeeping(kept, kKeep, extent)) break;
        }
        if (HasFailure()) return;
      }
    }
  }
}

} // namespace
} // namespace velk
