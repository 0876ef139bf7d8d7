// The reader's one search for CR, NUL and 0x1A: each way of scanning this
// processor has finds every such byte wherever it stands in or across a 64-byte
// block, sees no byte at or after the end it is given, and the reader built on
// it reads every line as the reading rules say, wherever the block edges fall,
// passing over the lines it is told to.
#include "console/machine/line_scan.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "console/machine/line_reader.h"

namespace velk {
namespace {

using namespace std::string_literals;

constexpr char kLineBytes[] = {'\r', '\0', '\x1A'};
// Bytes next to those in value, and high bytes, which a signed or a masked
// compare would take for them.
constexpr char kFillers[] = {'a',    '\n',   '\x0C', '\x0E', '\x19', '\x1B',
                             '\x8D', '\x9A', '\x80', '\xFF', '\x01'};

// The first block with a line byte, worked out byte by byte.
size_t ModelScan(const std::string &bytes, size_t from, size_t end, uint64_t &mask) {
  for (size_t at = from; at < end; at += kScanBlock) {
    uint64_t found = 0;
    for (size_t i = 0; i < kScanBlock && at + i < end; ++i) {
      const char byte = bytes[at + i];
      if (byte == '\r' || byte == '\0' || byte == '\x1A') found |= uint64_t{1} << i;
    }
    if (found != 0) {
      mask = found;
      return at;
    }
  }
  mask = 0;
  return end;
}

std::vector<LineScanWay> Ways() {
  size_t count;
  const LineScanWay *ways = LineScanWays(count);
  return {ways, ways + count};
}

// Scans a copy of bytes [0, end) that ends where its allocation does, so that a
// read past the end is an error under the address sanitizer.
void ExpectScan(const LineScanWay &way, const std::string &bytes, size_t from, size_t end) {
  const std::unique_ptr<char[]> exact(new char[end == 0 ? 1 : end]);
  bytes.copy(exact.get(), end);
  uint64_t mask = ~uint64_t{0};
  uint64_t modelMask = ~uint64_t{0};
  const size_t base = way.scan(exact.get(), from, end, mask);
  const size_t modelBase = ModelScan(bytes, from, end, modelMask);
  EXPECT_EQ(base, modelBase) << way.name << " from " << from << " end " << end;
  EXPECT_EQ(mask, modelMask) << way.name << " from " << from << " end " << end;
}

TEST(LineScan, TheChosenWayIsTheWidestThisProcessorHas) {
  const std::vector<LineScanWay> ways = Ways();
  ASSERT_FALSE(ways.empty());
  EXPECT_STREQ(ways.front().name, "portable");
  const std::string bytes = std::string(100, 'a') + "\r" + std::string(50, 'b');
  uint64_t mask = 0;
  EXPECT_EQ(ScanLineBytes(bytes.data(), 3, bytes.size(), mask), 67u);
  EXPECT_EQ(mask, uint64_t{1} << 33);
#if defined(__x86_64__)
  EXPECT_GE(ways.size(), 2u) << "SSE2 is on every x86-64 processor";
#endif
}

// One line byte at every offset of three blocks and the bytes around them,
// scanned from starts before, at and after it and up to ends that cut it off or
// take it in.
TEST(LineScan, FindsEachLineByteAtEveryOffsetOfABlock) {
  constexpr size_t kLength = 3 * kScanBlock + 7;
  for (const LineScanWay &way : Ways()) {
    for (const char filler : kFillers) {
      for (const char special : kLineBytes) {
        for (size_t at = 0; at < kLength; ++at) {
          std::string bytes(kLength, filler);
          bytes[at] = special;
          for (const size_t from : {size_t{0}, at > 0 ? at - 1 : 0, at, at + 1, at % kScanBlock}) {
            if (from > kLength) continue;
            ExpectScan(way, bytes, from, kLength);
            ExpectScan(way, bytes, from, std::max(from, at));  // ends just before it
            if (at + 1 <= kLength) ExpectScan(way, bytes, std::min(from, at), at + 1);
          }
        }
      }
    }
  }
}

// Two line bytes in one block or in two: the block's mask holds both, or the
// first alone.
TEST(LineScan, TheMaskHoldsEveryLineByteOfItsBlock) {
  constexpr size_t kLength = 2 * kScanBlock + 5;
  for (const LineScanWay &way : Ways()) {
    for (size_t first = 0; first < kLength; ++first) {
      for (size_t second = first + 1; second < kLength; ++second) {
        std::string bytes(kLength, 'x');
        bytes[first] = kLineBytes[first % 3];
        bytes[second] = kLineBytes[second % 3];
        ExpectScan(way, bytes, 0, kLength);
        ExpectScan(way, bytes, first, kLength);
      }
    }
  }
}

// The reading rule for a line, byte by byte: NUL bytes dropped, a CR after an
// LF of the line is text, an LF after the ending CR (NUL bytes between them
// aside) is part of the end, 0x1A ends the file.
std::vector<std::string> ModelLines(std::string_view bytes) {
  bytes = bytes.substr(0, bytes.find('\x1A'));
  std::vector<std::string> lines;
  size_t at = 0;
  for (;;) {
    while (at < bytes.size() && bytes[at] == '\0') ++at;
    if (at >= bytes.size()) return lines;
    std::string line;
    for (;;) {
      if (at >= bytes.size()) break;
      const char byte = bytes[at++];
      if (byte == '\0') continue;
      if (byte != '\r') {
        line.push_back(byte);
      } else if (!line.empty() && line.back() == '\n') {
        line.push_back('\r');
      } else {
        while (at < bytes.size() && bytes[at] == '\0') ++at;
        if (at < bytes.size() && bytes[at] == '\n') ++at;
        break;
      }
    }
    lines.push_back(line);
  }
}

// What a reader gives of the lines, passing over before each read those shorter
// than `shortest` or longer than `longest` when asked to.
struct Read {
  std::vector<std::string> lines;
  std::vector<uint64_t> starts;
};
Read ReadAll(LineReader &reader, bool pass, size_t shortest, size_t longest) {
  Read read;
  std::string line;
  for (;;) {
    if (pass) reader.PassLinesOutside(shortest, longest);
    if (!reader.ReadLine(line)) return read;
    read.lines.push_back(line);
    read.starts.push_back(reader.LastStart());
  }
}

// Lines of lengths about a block, with a line byte, an LF or an LF then CR put
// at every offset of the first three blocks.
std::vector<std::string> BlockEdgeTexts() {
  const std::string base = std::string(60, 'a') + "\r\n" + std::string(3, 'b') + "\r" +
                           std::string(70, 'c') + "\r\n\r\n" + std::string(64, 'd') + "\r\nE\r\n";
  // Short lines, many to a block, some of them empty or ended by a lone CR.
  std::string shortLines;
  for (size_t length = 0; shortLines.size() < 3 * kScanBlock; length = (length + 3) % 11) {
    shortLines += std::string(length, static_cast<char>('f' + length));
    shortLines += length % 4 ? "\r\n" : "\r";
  }
  std::vector<std::string> texts;
  for (const std::string &text : {base, shortLines}) {
    for (const std::string &put : {"\r"s, "\0"s, "\x1A"s, "\n"s, "\n\r"s, "\r\0\n"s}) {
      for (size_t at = 0; at <= 3 * kScanBlock + 2 && at <= text.size(); ++at) {
        texts.push_back(text.substr(0, at) + put + text.substr(at));
      }
    }
  }
  return texts;
}

TEST(LineScan, TheReaderReadsEveryLineAsTheRulesSayAcrossBlockEdges) {
  for (const std::string &text : BlockEdgeTexts()) {
    LineReader reader;
    reader.ReadFrom(text);
    EXPECT_EQ(ReadAll(reader, false, 0, 0).lines, ModelLines(text));
  }
}

// Passing over the lines outside the lengths a reader wants leaves the lines it
// wants where reading every line finds them, with the same starts.
TEST(LineScan, PassingOverLinesLeavesTheOthersAsReadingEveryLine) {
  const std::pair<size_t, size_t> bounds[] = {{1, 6}, {0, 6}, {1, 200}, {61, 64}, {4, 5}, {1, 1}, {1, 30}};
  for (const std::string &text : BlockEdgeTexts()) {
    for (const auto &[shortest, longest] : bounds) {
      LineReader every;
      every.ReadFrom(text);
      const Read all = ReadAll(every, false, 0, 0);
      LineReader passing;
      passing.ReadFrom(text);
      const Read some = ReadAll(passing, true, shortest, longest);
      // Every line read is a line of the file at the same start, in order, and
      // every line left out is one outside the bounds.
      size_t next = 0;
      for (size_t i = 0; i < some.lines.size(); ++i) {
        while (next < all.lines.size() && all.starts[next] != some.starts[i]) {
          const size_t length = all.lines[next].size();
          EXPECT_TRUE(length < shortest || length > longest)
              << "a line of " << length << " bytes was passed over";
          ++next;
        }
        ASSERT_LT(next, all.lines.size()) << "a line read that reading every line has not";
        EXPECT_EQ(some.lines[i], all.lines[next]);
        ++next;
      }
      for (; next < all.lines.size(); ++next) {
        const size_t length = all.lines[next].size();
        EXPECT_TRUE(length < shortest || length > longest);
      }
      EXPECT_EQ(passing.LastStart(), every.LastStart());
      EXPECT_EQ(passing.Offset(), every.Offset());
    }
  }
}

// A file read through the reader's window, with a line byte at every offset
// about the window's edge, where the scan stops at what was read and starts
// again after a refill.
TEST(LineScan, TheReaderReadsLinesAtEveryOffsetAboutTheWindowEdge) {
  constexpr size_t kWindow = ReadWindow::kSize;
  char name[] = "/tmp/velk-line-scan-XXXXXX";
  const int fd = mkstemp(name);
  ASSERT_GE(fd, 0);
  unlink(name);
  const std::string lead = std::string(kWindow - 3 * kScanBlock, 'x') + "\r\n";
  for (const char special : {'\r', '\0', '\x1A'}) {
    for (size_t at = kWindow - 2 * kScanBlock; at < kWindow + kScanBlock; at += 3) {
      std::string text = lead + std::string(at + 80 - lead.size(), 'y') + "\r\nz\r\n";
      text[at] = special;
      ASSERT_EQ(ftruncate(fd, 0), 0);
      ASSERT_EQ(pwrite(fd, text.data(), text.size(), 0), static_cast<ssize_t>(text.size()));
      ASSERT_EQ(lseek(fd, 0, SEEK_SET), 0);
      LineReader reader;
      reader.ReadFrom(fd);
      const std::vector<std::string> expected = ModelLines(text);
      const std::vector<std::string> got = ReadAll(reader, true, 1, 6).lines;
      // The reader passed over the long lines; the model's short ones are what
      // is left.
      std::vector<std::string> wanted;
      for (const std::string &line : expected) {
        if (!line.empty() && line.size() <= 6) wanted.push_back(line);
      }
      std::vector<std::string> shortOnes;
      for (const std::string &line : got) {
        if (!line.empty() && line.size() <= 6) shortOnes.push_back(line);
      }
      EXPECT_EQ(shortOnes, wanted) << "special " << int{special} << " at " << at;
      EXPECT_TRUE(reader.AtEnd());
    }
  }
  close(fd);
}

}  // namespace
}  // namespace velk
