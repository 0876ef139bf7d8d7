#include "tools/line_ends.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>

#ifdef __SSE2__
#include <emmintrin.h>
#endif
#if defined(__x86_64__) && !defined(__EMSCRIPTEN__)
#define VELK_LINE_ENDS_AVX2 1
#include <immintrin.h>
#endif

#include "console/machine/line_scan.h"

namespace velk::tools {
namespace {

// Where the next CR or LF stands at or after `from`, or `end`: eight bytes at a time, as
// most of a line is text between them.
const char *NextLineEndByte(const char *from, const char *end) {
  constexpr uint64_t kOnes = 0x0101010101010101u, kHigh = 0x8080808080808080u;
  // The high bit of the first zero byte of `t` is set (and perhaps of bytes after it).
  const auto zeroes = [&](uint64_t t) { return (t - kOnes) & ~t & kHigh; };
  for (; end - from >= 8; from += 8) {
    uint64_t eight;
    std::memcpy(&eight, from, sizeof eight);
    if (zeroes(eight ^ ('\r' * kOnes)) != 0 || zeroes(eight ^ ('\n' * kOnes)) != 0) break;
  }
  while (from < end && *from != '\r' && *from != '\n') ++from;
  return from;
}

#ifdef __SSE2__
constexpr size_t kBlock = 64;

// The bits set, counted in the register: without a processor instruction for it, which
// x86-64 does not promise, the compiler would call a library function.
uint64_t Ones(uint64_t bits) {
  bits -= (bits >> 1) & 0x5555555555555555u;
  bits = (bits & 0x3333333333333333u) + ((bits >> 2) & 0x3333333333333333u);
  bits = (bits + (bits >> 4)) & 0x0F0F0F0F0F0F0F0Fu;
  return (bits * 0x0101010101010101u) >> 56;
}

// Whether a block holds a byte 0x1A, or one beyond ASCII unless they are allowed; bit i of
// `crs` and of `lfs`: the byte at block + i is a CR, an LF.
bool OddBytesIn(const char *block, bool beyondAscii, uint64_t &crs, uint64_t &lfs) {
  const __m128i cr = _mm_set1_epi8('\r');
  const __m128i lf = _mm_set1_epi8('\n');
  const __m128i mark = _mm_set1_epi8('\x1A');
  const __m128i high = beyondAscii ? _mm_setzero_si128() : _mm_set1_epi8('\x80');
  __m128i odd = _mm_setzero_si128();
  crs = lfs = 0;
  for (int part = 0; part < 4; ++part) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i *>(block + 16 * part));
    odd = _mm_or_si128(odd, _mm_or_si128(_mm_cmpeq_epi8(v, mark), _mm_and_si128(v, high)));
    crs |= uint64_t{static_cast<uint16_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(v, cr)))}
           << (16 * part);
    lfs |= uint64_t{static_cast<uint16_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(v, lf)))}
           << (16 * part);
  }
  return _mm_movemask_epi8(odd) != 0;
}

// The blocks from `at` that hold no odd byte and no line end but CR LF, their lines added
// to `lines`: where the first other block starts. A CR that ends a block pairs with an LF
// that starts the next; `crWaits`: the last block passed ends with a CR, whose LF the
// blocks did not hold.
const char *PlainBlocksSse2(const char *at, const char *end, bool beyondAscii,
                            uint64_t &lines, bool &crWaits) {
  uint64_t carried = 0;  // the CR at the end of the block before
  for (; end - at >= static_cast<std::ptrdiff_t>(kBlock); at += kBlock) {
    uint64_t crs, lfs;
    if (OddBytesIn(at, beyondAscii, crs, lfs) || lfs != ((crs << 1) | carried)) break;
    lines += Ones(lfs);
    carried = crs >> 63;
  }
  crWaits = carried != 0;
  return at;
}

#ifdef VELK_LINE_ENDS_AVX2
// The same with 32 bytes a compare, where the processor has them.
__attribute__((target("avx2,popcnt"))) const char *PlainBlocksAvx2(const char *at,
                                                                   const char *end,
                                                                   bool beyondAscii,
                                                                   uint64_t &lines,
                                                                   bool &crWaits) {
  uint64_t carried = 0;
  const __m256i cr = _mm256_set1_epi8('\r');
  const __m256i lf = _mm256_set1_epi8('\n');
  const __m256i mark = _mm256_set1_epi8('\x1A');
  const __m256i high = beyondAscii ? _mm256_setzero_si256() : _mm256_set1_epi8('\x80');
  for (; end - at >= static_cast<std::ptrdiff_t>(kBlock); at += kBlock) {
    const __m256i low = _mm256_loadu_si256(reinterpret_cast<const __m256i *>(at));
    const __m256i upper = _mm256_loadu_si256(reinterpret_cast<const __m256i *>(at + 32));
    const __m256i odd = _mm256_or_si256(
        _mm256_or_si256(_mm256_cmpeq_epi8(low, mark), _mm256_cmpeq_epi8(upper, mark)),
        _mm256_and_si256(_mm256_or_si256(low, upper), high));
    if (_mm256_movemask_epi8(odd) != 0) break;
    const uint64_t crs =
        uint64_t{static_cast<uint32_t>(_mm256_movemask_epi8(_mm256_cmpeq_epi8(low, cr)))} |
        uint64_t{static_cast<uint32_t>(_mm256_movemask_epi8(_mm256_cmpeq_epi8(upper, cr)))} << 32;
    const uint64_t lfs =
        uint64_t{static_cast<uint32_t>(_mm256_movemask_epi8(_mm256_cmpeq_epi8(low, lf)))} |
        uint64_t{static_cast<uint32_t>(_mm256_movemask_epi8(_mm256_cmpeq_epi8(upper, lf)))} << 32;
    if (lfs != ((crs << 1) | carried)) break;
    lines += static_cast<uint64_t>(__builtin_popcountll(lfs));
    carried = crs >> 63;
  }
  crWaits = carried != 0;
  return at;
}

#endif

using PlainBlocks = const char *(*)(const char *, const char *, bool, uint64_t &, bool &);

// The ways this processor can run, the portable one first.
struct PlainBlockWays {
  std::array<PlainBlocks, 2> ways{};
  size_t count = 0;
  PlainBlockWays() {
    ways[count++] = PlainBlocksSse2;
#ifdef VELK_LINE_ENDS_AVX2
    if (ProcessorHasAvx2()) ways[count++] = PlainBlocksAvx2;
#endif
  }
};
const PlainBlockWays &Ways() {
  static const PlainBlockWays ways;
  return ways;
}

// Bit i of `crs` and of `lfs`: the byte at block + i is a CR, an LF.
void MasksOf(const char *block, uint64_t &crs, uint64_t &lfs) {
  const __m128i cr = _mm_set1_epi8('\r');
  const __m128i lf = _mm_set1_epi8('\n');
  crs = lfs = 0;
  for (int part = 0; part < 4; ++part) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i *>(block + 16 * part));
    crs |= uint64_t{static_cast<uint16_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(v, cr)))}
           << (16 * part);
    lfs |= uint64_t{static_cast<uint16_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(v, lf)))}
           << (16 * part);
  }
}
#endif

}  // namespace

size_t LineEndCount::WayCount() {
#ifdef __SSE2__
  return Ways().count;
#else
  return 1;
#endif
}

LineEndCount::LineEndCount(size_t way) {
#ifdef __SSE2__
  const PlainBlockWays &ways = Ways();
  way_ = ways.ways[way < ways.count ? way : ways.count - 1];
#else
  (void)way;
#endif
}

// Where the count would only add CR LF after CR LF, blocks of 64 bytes in which every
// line end is CR LF are counted at once; the first other block is left to Pass byte by
// byte.
const char *LineEndCount::PassCrLfBlocks(const char *at, const char *end) {
#ifdef __SSE2__
  const Kind &crLf = ends_.kinds[static_cast<size_t>(LineEnd::kCrLf)];
  if (crs_ != 0 || last_ != LineEnd::kCrLf || crLf.firstLines.size() < LineEnds::kKeptLines) {
    return at;
  }
  uint64_t lines = 0;
  for (; end - at >= static_cast<std::ptrdiff_t>(kBlock); at += kBlock) {
    uint64_t crs, lfs;
    MasksOf(at, crs, lfs);
    if ((crs >> 63) != 0 || lfs != crs << 1) break;
    lines += Ones(crs);
  }
  ends_.kinds[static_cast<size_t>(LineEnd::kCrLf)].count += lines;
  line_ += static_cast<int64_t>(lines);
#else
  (void)end;
#endif
  return at;
}

size_t LineEndCount::PassPlainBlocks(std::string_view piece, bool beyondAscii) {
#ifdef __SSE2__
  const Kind &crLf = ends_.kinds[static_cast<size_t>(LineEnd::kCrLf)];
  if (crs_ != 0 || last_ != LineEnd::kCrLf || crLf.firstLines.size() < LineEnds::kKeptLines) {
    return 0;
  }
  uint64_t lines = 0;
  bool crWaits = false;
  const char *const at =
      way_(piece.data(), piece.data() + piece.size(), beyondAscii, lines, crWaits);
  ends_.kinds[static_cast<size_t>(LineEnd::kCrLf)].count += lines;
  line_ += static_cast<int64_t>(lines);
  if (crWaits) crs_ = 1;  // as Pass leaves a CR at the end of the bytes
  return static_cast<size_t>(at - piece.data());
#else
  (void)piece;
  (void)beyondAscii;
  (void)way_;  // no block count without vectors
  return 0;
#endif
}

void LineEndCount::Pass(std::string_view piece) {
  const char *at = piece.data();
  const char *const end = at + piece.size();
  while (at < end) {
    at = PassCrLfBlocks(at, end);
    if (at == end) break;
    const char *const stop = end - at > 64 ? at + 64 : end;
    PassBytes(at, stop);
    at = stop;
  }
}

void LineEndCount::PassBytes(const char *at, const char *end) {
  while (at < end) {
    const char *next = NextLineEndByte(at, end);
    if (next != at) {
      Settle();  // only the first byte between line ends matters
      at = next;
      if (at == end) break;
    }
    if (*at++ == '\r') {
      if (++crs_ == 3) {
        Count(LineEnd::kCr, 1);
        crs_ = 2;
      }
    } else {
      if (crs_ == 0) Count(LineEnd::kLineFeed, 1);
      if (crs_ == 1) Count(LineEnd::kCrLf, 1);
      if (crs_ == 2) Count(LineEnd::kCrCrLf, 2);  // an editor sees an empty line in it
      crs_ = 0;
    }
  }
}

void LineEndCount::Count(LineEnd end, int64_t lines) {
  LineEnds::Kind &kind = ends_.kinds[static_cast<size_t>(end)];
  ++kind.count;
  if (kind.firstLines.size() < LineEnds::kKeptLines) kind.firstLines.push_back(line_);
  if (end == LineEnd::kLineFeed && last_ != LineEnd::kLineFeed) ++ends_.lineFeedRuns;
  last_ = end;
  line_ += lines;
}

}  // namespace velk::tools
