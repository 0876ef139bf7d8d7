// The line ends a file's pass counts: each kind with its first lines, and the runs of lone
// LFs, the same wherever the pieces the bytes come in are cut.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "tools/line_ends.h"

namespace velk::tools {
namespace {

struct Counted {
  std::vector<uint64_t> counts;
  std::vector<std::vector<int64_t>> firstLines;
  uint64_t lineFeedRuns;
  bool operator==(const Counted&) const = default;
};

Counted Of(const LineEnds& ends) {
  Counted counted{{}, {}, ends.lineFeedRuns};
  for (const LineEnds::Kind& kind : ends.kinds) {
    counted.counts.push_back(kind.count);
    counted.firstLines.push_back(kind.firstLines);
  }
  return counted;
}

Counted Whole(const std::string& bytes) {
  LineEndCount count;
  count.Pass(bytes);
  return Of(count.Finish());
}

TEST(LineEndCountTest, EachKindWithItsFirstLines) {
  struct Case {
    std::string bytes;
    std::vector<uint64_t> counts;  // CR LF, LF, CR CR LF, CR
    uint64_t lineFeedRuns;
    std::vector<int64_t> firstCrLines;
  };
  const std::vector<Case> cases = {
      {"", {0, 0, 0, 0}, 0, {}},
      {"text", {0, 0, 0, 0}, 0, {}},
      {"a\r\nb\r\n", {2, 0, 0, 0}, 0, {}},
      {"a\nb\nc\r\nd\ne\n", {1, 4, 0, 0}, 2, {}},
      {"a\r\r\nb\r\n", {1, 0, 1, 0}, 0, {}},
      {"a\rb\r", {0, 0, 0, 2}, 0, {1, 2}},
      {"\r\r\r\r\n", {0, 0, 1, 2}, 0, {1, 2}},
      {"a\r\r\rb", {0, 0, 0, 3}, 0, {1, 2, 3}},
      {"a\n\r\n", {1, 1, 0, 0}, 1, {}},
      {"\r\x1A\r\n", {1, 0, 0, 1}, 0, {1}},
      {"1\r2\r3\r4\r5\r6\r7\r\n", {1, 0, 0, 6}, 0, {1, 2, 3, 4, 5}},
  };
  for (const Case& c : cases) {
    const Counted counted = Whole(c.bytes);
    EXPECT_EQ(counted.counts, c.counts) << c.bytes;
    EXPECT_EQ(counted.lineFeedRuns, c.lineFeedRuns) << c.bytes;
    EXPECT_EQ(counted.firstLines[static_cast<size_t>(LineEnd::kCr)], c.firstCrLines) << c.bytes;
  }
}

TEST(LineEndCountTest, AlikeWhereverThePiecesAreCut) {
  const std::string bytes = "ab\r\ncd\r\r\n\r\re\nf\n\r\n\r\r\r\ng\rh\r\n\n\r";
  const Counted whole = Whole(bytes);
  for (size_t a = 0; a <= bytes.size(); ++a) {
    for (size_t b = a; b <= bytes.size(); ++b) {
      LineEndCount count;
      count.Pass(std::string_view(bytes).substr(0, a));
      count.Pass(std::string_view(bytes).substr(a, b - a));
      count.Pass(std::string_view(bytes).substr(b));
      EXPECT_EQ(Of(count.Finish()), whole) << a << " " << b;
    }
  }
}

// Line ends told byte by byte, the plain way: a CR waits for what follows it.
Counted Model(const std::string& bytes) {
  LineEnds ends;
  int64_t line = 1;
  LineEnd last = LineEnd::kCrLf;
  const auto count = [&](LineEnd end, int64_t lines) {
    LineEnds::Kind& kind = ends.kinds[static_cast<size_t>(end)];
    ++kind.count;
    if (kind.firstLines.size() < LineEnds::kKeptLines) kind.firstLines.push_back(line);
    if (end == LineEnd::kLineFeed && last != LineEnd::kLineFeed) ++ends.lineFeedRuns;
    last = end;
    line += lines;
  };
  for (size_t i = 0; i < bytes.size(); ++i) {
    if (bytes.compare(i, 3, "\r\r\n") == 0) {
      count(LineEnd::kCrCrLf, 2);
      i += 2;
    } else if (bytes.compare(i, 2, "\r\n") == 0) {
      count(LineEnd::kCrLf, 1);
      ++i;
    } else if (bytes[i] == '\r') {
      count(LineEnd::kCr, 1);
    } else if (bytes[i] == '\n') {
      count(LineEnd::kLineFeed, 1);
    }
  }
  return Of(ends);
}

// Runs of text of every length between line ends, so that each end falls at every place
// among the bytes looked at together.
TEST(LineEndCountTest, AsTheBytesTellThemOneByOne) {
  std::mt19937 random(25);
  const std::string pieces[] = {"\r", "\n", "\r\n", "x", "\x81", "\0", "\x1A", " "};
  for (int file = 0; file < 300; ++file) {
    std::string bytes;
    while (bytes.size() < 200) {
      bytes.append(random() % 20, 'a');
      bytes += pieces[random() % std::size(pieces)];
    }
    EXPECT_EQ(Whole(bytes), Model(bytes)) << file;
  }
}

// A file of CR LF lines, counted many bytes at a time, with one other line end put at
// every place among them: the count is the plain one however the bytes around it fall.
TEST(LineEndCountTest, OtherEndsAmongManyCrLfLines) {
  std::string lines;
  for (int i = 0; i < 40; ++i) lines += std::string(i % 7, 'a') + "\r\n";
  for (const std::string odd : {"\r", "\n", "\r\r\n", "\n\r", "\r\r", "\n\n"}) {
    for (size_t at = 0; at <= lines.size(); ++at) {
      const std::string bytes = lines.substr(0, at) + odd + lines.substr(at) + lines;
      EXPECT_EQ(Whole(bytes), Model(bytes)) << at;
      LineEndCount count;  // cut where the odd end begins
      count.Pass(std::string_view(bytes).substr(0, at));
      count.Pass(std::string_view(bytes).substr(at));
      EXPECT_EQ(Of(count.Finish()), Model(bytes)) << at;
    }
  }
}

// The file's pass counts the plain blocks at once and hands the rest to Pass: the count is
// the plain one, and no block it passes holds a byte 0x1A, nor one beyond ASCII unless
// they are allowed, wherever such a byte or another line end falls among the blocks; each
// way the processor has alike.
TEST(LineEndCountTest, PlainBlocksCountedAtOnceAsByteByByte) {
  std::string lines;
  for (int i = 0; i < 60; ++i) lines += std::string(i % 9, 'a') + "\r\n";
  for (size_t way = 0; way < LineEndCount::WayCount(); ++way) {
    for (const std::string odd : {"\r", "\n", "\r\r\n", "\x1A", "\x82\xA0", "\r\n"}) {
      for (const bool beyondAscii : {false, true}) {
        for (size_t at = 0; at <= lines.size(); at += 3) {
          const std::string bytes = lines + lines.substr(0, at) + odd + lines.substr(at) + lines;
          LineEndCount count(way);
          size_t plainBytes = 0;
          for (size_t done = 0; done < bytes.size();) {
            const size_t plain =
                count.PassPlainBlocks(std::string_view(bytes).substr(done), beyondAscii);
            const std::string_view passed = std::string_view(bytes).substr(done, plain);
            EXPECT_EQ(passed.find('\x1A'), std::string_view::npos) << at;
            if (!beyondAscii) {
              EXPECT_EQ(passed.find('\x82'), std::string_view::npos) << at;
            }
            done += plain;
            plainBytes += plain;
            const std::string_view next = std::string_view(bytes).substr(done, 64);
            count.Pass(next);
            done += next.size();
          }
          EXPECT_EQ(Of(count.Finish()), Model(bytes)) << at << " " << beyondAscii << " " << way;
          EXPECT_GT(plainBytes, bytes.size() / 4) << at;  // many blocks are plain
        }
      }
    }
  }
}

}  // namespace
}  // namespace velk::tools
