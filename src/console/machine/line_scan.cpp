#include "console/machine/line_scan.h"

#include <utility>

#if defined(__x86_64__) && !defined(__EMSCRIPTEN__)
#define VELK_SCAN_X86 1
#include <immintrin.h>
// glibc has asked the processor already, at its own start: its answer costs no cpuid
// instruction, which a virtual machine makes slow, nor the compiler's start-up code for it.
// (clang does not take that header in C++: its C's _Bool; the fuzz targets' build asks
// the compiler's way.)
#if __has_include(<sys/platform/x86.h>) && !defined(__clang__)
#include <sys/platform/x86.h>
#define VELK_GLIBC_FEATURES 1
#endif
#endif

namespace velk {
namespace {

constexpr bool IsLineByte(unsigned char byte) { return byte == '\r' || byte == 0 || byte == 0x1A; }

// A block byte by byte: the portable way, and the short block at the end for
// the others.
uint64_t MaskOf(const char *bytes, size_t count) {
  uint64_t mask = 0;
  for (size_t i = 0; i < count; ++i) {
    mask |= uint64_t{IsLineByte(static_cast<unsigned char>(bytes[i]))} << i;
  }
  return mask;
}

size_t ScanRest(const char *bytes, size_t at, size_t end, uint64_t &mask) {
  for (; at < end; at += kScanBlock) {
    const size_t count = end - at < kScanBlock ? end - at : kScanBlock;
    if (const uint64_t found = MaskOf(bytes + at, count)) {
      mask = found;
      return at;
    }
  }
  mask = 0;
  return end;
}

size_t ScanPortable(const char *bytes, size_t from, size_t end, uint64_t &mask) {
  return ScanRest(bytes, from, end, mask);
}

// The bytes up to 0x1A, among them CR, LF, NUL and 0x1A: a block without one is plain
// unless a CR ends the block before (its LF is missing), and the CRs and LFs of the others
// need to be looked at.
constexpr unsigned char kHighestControl = 0x1A;

// Whether a block of these masks (`controls`: its bytes up to 0x1A) is plain, after a CR
// at the end of the block before when `carry`.
constexpr bool IsPlain(uint64_t crs, uint64_t lfs, uint64_t controls, bool carry) {
  return ((controls ^ crs ^ lfs) | (lfs ^ ((crs << 1) | uint64_t{carry}))) == 0;
}

// Bit i of the CRs returned, of `lfs` and of `controls`: the byte at block + i is a CR, an
// LF, a byte up to 0x1A; byte by byte, the portable way.
uint64_t PlainMasksPortable(const char *block, uint64_t &lfs, uint64_t &controls) {
  uint64_t crs = 0;
  lfs = controls = 0;
  for (size_t i = 0; i < kScanBlock; ++i) {
    const auto byte = static_cast<unsigned char>(block[i]);
    crs |= uint64_t{byte == '\r'} << i;
    lfs |= uint64_t{byte == '\n'} << i;
    controls |= uint64_t{byte <= kHighestControl} << i;
  }
  return crs;
}

// Each way runs over the plain blocks in order, handing the CRs of each to `take` (a copy,
// its state held in registers), up to the first block that is not plain or that `take`
// does not take.
struct PortableWay {
  template <class Take> static size_t Run(const char *bytes, size_t count, bool carry, Take take) {
    for (size_t n = 0; n < count; ++n) {
      uint64_t lfs, controls;
      const uint64_t crs = PlainMasksPortable(bytes + n * kScanBlock, lfs, controls);
      if (!IsPlain(crs, lfs, controls, carry) || !take(n, crs)) return n;
      carry = (crs >> 63) != 0;
    }
    return count;
  }
};

#ifdef VELK_SCAN_X86

// SSE2 is part of every x86-64 processor.
uint64_t MaskSse2(const char *block) {
  const __m128i cr = _mm_set1_epi8('\r');
  const __m128i eof = _mm_set1_epi8(0x1A);
  const __m128i nul = _mm_setzero_si128();
  uint64_t mask = 0;
  for (int part = 0; part < 4; ++part) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i *>(block + 16 * part));
    const __m128i hit = _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(v, cr), _mm_cmpeq_epi8(v, nul)),
                                     _mm_cmpeq_epi8(v, eof));
    mask |= uint64_t{static_cast<uint16_t>(_mm_movemask_epi8(hit))} << (16 * part);
  }
  return mask;
}

size_t ScanSse2(const char *bytes, size_t from, size_t end, uint64_t &mask) {
  size_t at = from;
  for (; end - at >= kScanBlock && at < end; at += kScanBlock) {
    if (const uint64_t found = MaskSse2(bytes + at)) {
      mask = found;
      return at;
    }
  }
  return ScanRest(bytes, at, end, mask);
}

struct Sse2Way {
  template <class Take> static size_t Run(const char *bytes, size_t count, bool carry, Take take) {
    const __m128i cr = _mm_set1_epi8('\r');
    const __m128i lf = _mm_set1_epi8('\n');
    const __m128i control = _mm_set1_epi8(static_cast<char>(kHighestControl));
    for (size_t n = 0; n < count; ++n) {
      const char *const block = bytes + n * kScanBlock;
      uint64_t crs = 0, lfs = 0, controls = 0;
      for (int part = 0; part < 4; ++part) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i *>(block + 16 * part));
        const int shift = 16 * part;
        crs |= uint64_t{static_cast<uint16_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(v, cr)))} << shift;
        lfs |= uint64_t{static_cast<uint16_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(v, lf)))} << shift;
        controls |= uint64_t{static_cast<uint16_t>(
                        _mm_movemask_epi8(_mm_cmpeq_epi8(_mm_min_epu8(v, control), v)))}
                    << shift;
      }
      if (!IsPlain(crs, lfs, controls, carry) || !take(n, crs)) return n;
      carry = (crs >> 63) != 0;
    }
    return count;
  }
};

__attribute__((target("avx2"))) uint64_t MaskAvx2(const char *block) {
  const __m256i cr = _mm256_set1_epi8('\r');
  const __m256i eof = _mm256_set1_epi8(0x1A);
  const __m256i nul = _mm256_setzero_si256();
  const __m256i low = _mm256_loadu_si256(reinterpret_cast<const __m256i *>(block));
  const __m256i high = _mm256_loadu_si256(reinterpret_cast<const __m256i *>(block + 32));
  const __m256i hitLow =
      _mm256_or_si256(_mm256_or_si256(_mm256_cmpeq_epi8(low, cr), _mm256_cmpeq_epi8(low, nul)),
                      _mm256_cmpeq_epi8(low, eof));
  const __m256i hitHigh =
      _mm256_or_si256(_mm256_or_si256(_mm256_cmpeq_epi8(high, cr), _mm256_cmpeq_epi8(high, nul)),
                      _mm256_cmpeq_epi8(high, eof));
  return uint64_t{static_cast<uint32_t>(_mm256_movemask_epi8(hitLow))} |
         uint64_t{static_cast<uint32_t>(_mm256_movemask_epi8(hitHigh))} << 32;
}

__attribute__((target("avx2"))) size_t ScanAvx2(const char *bytes, size_t from, size_t end,
                                                uint64_t &mask) {
  size_t at = from;
  for (; end - at >= kScanBlock && at < end; at += kScanBlock) {
    if (const uint64_t found = MaskAvx2(bytes + at)) {
      mask = found;
      return at;
    }
  }
  return ScanRest(bytes, at, end, mask);
}

// The 32-byte halves' compares, as one mask of 64 bits.
__attribute__((target("avx2"))) inline uint64_t Avx2Mask(__m256i low, __m256i high) {
  return uint64_t{static_cast<uint32_t>(_mm256_movemask_epi8(low))} |
         uint64_t{static_cast<uint32_t>(_mm256_movemask_epi8(high))} << 32;
}

struct Avx2Way {
  template <class Take>
  __attribute__((target("avx2"))) static size_t Run(const char *bytes, size_t count, bool carry,
                                                    Take take) {
    const __m256i cr = _mm256_set1_epi8('\r');
    const __m256i lf = _mm256_set1_epi8('\n');
    const __m256i control = _mm256_set1_epi8(static_cast<char>(kHighestControl));
    for (size_t n = 0; n < count; ++n) {
      const char *const block = bytes + n * kScanBlock;
      const __m256i low = _mm256_loadu_si256(reinterpret_cast<const __m256i *>(block));
      const __m256i high = _mm256_loadu_si256(reinterpret_cast<const __m256i *>(block + 32));
      // A block of text alone (most of a long line) takes one compare.
      const uint64_t controls = Avx2Mask(_mm256_cmpeq_epi8(_mm256_min_epu8(low, control), low),
                                         _mm256_cmpeq_epi8(_mm256_min_epu8(high, control), high));
      if (controls == 0) {
        if (carry || !take(n, 0)) return n;
        continue;
      }
      const uint64_t crs = Avx2Mask(_mm256_cmpeq_epi8(low, cr), _mm256_cmpeq_epi8(high, cr));
      const uint64_t lfs = Avx2Mask(_mm256_cmpeq_epi8(low, lf), _mm256_cmpeq_epi8(high, lf));
      if (!IsPlain(crs, lfs, controls, carry) || !take(n, crs)) return n;
      carry = (crs >> 63) != 0;
    }
    return count;
  }
};

// AVX-512BW compares the whole block at once, each compare straight into a mask: the
// block pass's way where the processor has it. The scan for a line's end keeps AVX2's: it
// stops at the first block with a line byte, mostly the first one, where a load of 64
// bytes (across two cache lines unless aligned) costs more than two of 32.
struct Avx512Way {
  template <class Take>
  __attribute__((target("avx512bw,bmi2"))) static size_t Run(const char *bytes, size_t count,
                                                             bool carry, Take take) {
    const __m512i cr = _mm512_set1_epi8('\r');
    const __m512i lf = _mm512_set1_epi8('\n');
    const __m512i control = _mm512_set1_epi8(static_cast<char>(kHighestControl));
    for (size_t n = 0; n < count; ++n) {
      const __m512i v = _mm512_loadu_si512(bytes + n * kScanBlock);
      // A block of text alone (most of a long line) takes one compare.
      const uint64_t controls = _mm512_cmple_epu8_mask(v, control);
      if (controls == 0) {
        if (carry || !take(n, 0)) return n;
        continue;
      }
      const uint64_t crs = _mm512_cmpeq_epi8_mask(v, cr);
      const uint64_t lfs = _mm512_cmpeq_epi8_mask(v, lf);
      if (!IsPlain(crs, lfs, controls, carry) || !take(n, crs)) return n;
      carry = (crs >> 63) != 0;
    }
    return count;
  }
};

#endif

// The CRs of the plain blocks, kept.
template <class Way>
size_t PlainMasks(const char *bytes, size_t count, bool carry, uint64_t *masks) {
  const auto keep = [masks](size_t n, uint64_t crs) {
    masks[n] = crs;
    return true;
  };
  return Way::Run(bytes, count, carry, keep);
}

// The widths (of the distances between two CRs that tell a line to stop before) that a
// pass has shifts by constants for: the runner's, and others as short.
constexpr size_t kFixedWidths = 8;

// The width of the distances from 2 + `shortest` to 2 + `longest`, up to a block's.
constexpr size_t WidthOf(size_t shortest, size_t longest) {
  return (longest - shortest < kScanBlock ? longest - shortest : kScanBlock) + 1;
}

// Each bit of `bits` and the bits below it, to `width` in all: by shifts that double what
// is covered, the last one short of doubling.
template <size_t kWidth, size_t kCovered = 1> uint64_t Smear(uint64_t bits) {
  if constexpr (kCovered >= kWidth) {
    return bits;
  } else {
    constexpr size_t kShift = kCovered < kWidth - kCovered ? kCovered : kWidth - kCovered;
    return Smear<kWidth, kCovered + kShift>(bits | (bits >> kShift));
  }
}

uint64_t Smear(uint64_t bits, size_t width) {
  for (size_t covered = 1; covered < width;) {
    const size_t shift = covered < width - covered ? covered : width - covered;
    bits |= bits >> shift;
    covered += shift;
  }
  return bits;
}

// The CRs of a plain block that stand 2 + `shortest` to 2 + `longest` bytes after another
// CR of it (and perhaps others: a line end after empty lines), found by shifts and ORs of
// the block's CRs; kWidth is their width when it is one of the fixed ones, else 0.
template <size_t kWidth> class NearCrs {
public:
  NearCrs(size_t shortest, size_t longest)
      : nearest_(shortest + 2), width_(WidthOf(shortest, longest)) {}

  // Whether two of the CRs stand so; when they do not, no line between two of them is
  // one of those lengths.
  bool Any(uint64_t crs) const {
    if (nearest_ >= kScanBlock) return false;
    const uint64_t near = crs >> nearest_;
    if constexpr (kWidth != 0) {
      return (crs & Smear<kWidth>(near)) != 0;
    } else {
      return (crs & Smear(near, width_)) != 0;
    }
  }

private:
  size_t nearest_;
  size_t width_;  // of the distances from nearest_ on
};

// In a plain block every line end is CR LF, so that the CRs alone tell the lines: a line
// that ends at a CR starts two bytes after the CR before it (or at the position, for the
// first), and is text without a CR, an LF or a NUL. A block is passed whole when no line
// of it is one to stop before, which the lengths from the position to its first CR and
// between its CRs tell.
template <size_t kWidth> class LinePass {
public:
  LinePass(size_t from, size_t shortest, size_t longest)
      : from_(from), shortest_(shortest), span_(longest - shortest), nearCrs_(shortest, longest),
        position_(from) {}

  bool operator()(size_t n, uint64_t crs) {
    if (crs == 0) return true;
    const size_t base = from_ + n * kScanBlock;
    if (base + static_cast<size_t>(__builtin_ctzll(crs)) - position_ - shortest_ <= span_ ||
        nearCrs_.Any(crs)) {
      return false;
    }
    position_ = base + 65 - static_cast<size_t>(__builtin_clzll(crs));
    return true;
  }

private:
  size_t from_;
  size_t shortest_;
  size_t span_;  // a line stops the pass when its length - shortest_ <= span_
  NearCrs<kWidth> nearCrs_;
  size_t position_;
};

template <class Way, size_t kWidth>
size_t PassLinesOf(const char *bytes, size_t from, size_t end, size_t shortest, size_t longest) {
  const LinePass<kWidth> pass(from, shortest, longest);
  return from + Way::Run(bytes + from, (end - from) / kScanBlock, false, pass) * kScanBlock;
}

// The pass for the width of the lengths, chosen once a pass.
template <class Way, size_t... kWidths>
size_t PassLinesOfWidth(const char *bytes, size_t from, size_t end, size_t shortest, size_t longest,
                        std::index_sequence<kWidths...>) {
  size_t passed = 0;
  const size_t width = WidthOf(shortest, longest);
  const bool fixed =
      ((width == kWidths + 1 &&
        (passed = PassLinesOf<Way, kWidths + 1>(bytes, from, end, shortest, longest), true)) ||
       ...);
  return fixed ? passed : PassLinesOf<Way, 0>(bytes, from, end, shortest, longest);
}

template <class Way>
size_t PassLines(const char *bytes, size_t from, size_t end, size_t shortest, size_t longest) {
  return PassLinesOfWidth<Way>(bytes, from, end, shortest, longest,
                               std::make_index_sequence<kFixedWidths>());
}

struct Ways {
  LineScanWay ways[4];
  size_t count = 0;

  Ways() {
    ways[count++] = {"portable", ScanPortable, PlainMasks<PortableWay>, PassLines<PortableWay>};
#ifdef VELK_SCAN_X86
    ways[count++] = {"sse2", ScanSse2, PlainMasks<Sse2Way>, PassLines<Sse2Way>};
    if (ProcessorHasAvx2()) {
      ways[count++] = {"avx2", ScanAvx2, PlainMasks<Avx2Way>, PassLines<Avx2Way>};
    }
    if (ProcessorHasAvx512Bw()) {
      ways[count++] = {"avx512bw", ScanAvx2, PlainMasks<Avx512Way>, PassLines<Avx512Way>};
    }
#endif
  }
};

const Ways &AllWays() {
  static const Ways ways;
  return ways;
}

// The widest way, chosen at the first scan.
LineScan ChosenScan() {
  static const LineScan chosen = AllWays().ways[AllWays().count - 1].scan;
  return chosen;
}

PlainScan ChosenPlain() {
  static const PlainScan chosen = AllWays().ways[AllWays().count - 1].plain;
  return chosen;
}

PlainPass ChosenPass() {
  static const PlainPass chosen = AllWays().ways[AllWays().count - 1].pass;
  return chosen;
}

}  // namespace

LineScan ChosenLineScan() { return ChosenScan(); }
PlainScan ChosenPlainScan() { return ChosenPlain(); }
PlainPass ChosenPlainPass() { return ChosenPass(); }

size_t PlainBlockMasks(const char *bytes, size_t count, bool carry, uint64_t *masks) {
  return ChosenPlain()(bytes, count, carry, masks);
}

size_t ScanLineBytes(const char *bytes, size_t from, size_t end, uint64_t &mask) {
  return ChosenScan()(bytes, from, end, mask);
}

const LineScanWay *LineScanWays(size_t &count) {
  count = AllWays().count;
  return AllWays().ways;
}

bool ProcessorHasAvx2() {
#if defined(VELK_SCAN_X86) && defined(VELK_GLIBC_FEATURES)
  return CPU_FEATURE_ACTIVE(AVX2) && CPU_FEATURE_ACTIVE(POPCNT);
#elif defined(VELK_SCAN_X86)
  __builtin_cpu_init();
  return __builtin_cpu_supports("avx2") && __builtin_cpu_supports("popcnt");
#else
  return false;
#endif
}

bool ProcessorHasAvx512Bw() {
#if defined(VELK_SCAN_X86) && defined(VELK_GLIBC_FEATURES)
  return CPU_FEATURE_ACTIVE(AVX512BW) && CPU_FEATURE_ACTIVE(BMI2) && ProcessorHasAvx2();
#elif defined(VELK_SCAN_X86)
  __builtin_cpu_init();
  return __builtin_cpu_supports("avx512bw") && __builtin_cpu_supports("bmi2") && ProcessorHasAvx2();
#else
  return false;
#endif
}

}  // namespace velk
