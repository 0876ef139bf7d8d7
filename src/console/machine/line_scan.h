// The one search of a text file's bytes that the reader makes: for the bytes
// that end or break the plain run of a line (CR, NUL and 0x1A) all at once, 64
// bytes at a time, with the widest vectors the processor has.
#pragma once

#include <cstddef>
#include <cstdint>

namespace velk {

// Bit i of a block's mask: the byte at the block's start + i is a CR, a NUL or
// a 0x1A.
inline constexpr size_t kScanBlock = 64;

// The first block from `from` (blocks at from, from + 64, ... up to `end`, the
// last one shorter when it reaches `end`) that holds any of those bytes, and
// its mask in `mask`; `end` and a mask of 0 when none does. Reads no byte at or
// after `end`.
size_t ScanLineBytes(const char *bytes, size_t from, size_t end, uint64_t &mask);

// The ways of scanning this build has, for the tests that hold each against the
// others; the one ScanLineBytes uses is chosen once, for the processor the
// program runs on.
using LineScan = size_t (*)(const char *bytes, size_t from, size_t end, uint64_t &mask);
struct LineScanWay {
  const char *name;
  LineScan scan;
};
// The ways this processor can run, the portable one first; `count` is set to
// how many.
const LineScanWay *LineScanWays(size_t &count);

// Whether the processor runs AVX2 (and POPCNT, which every such processor has): the
// scans of velk's text files choose their widest way by it.
bool ProcessorHasAvx2();

// The way ScanLineBytes uses, for a reader that keeps it at hand: a call through it skips
// the check that the choice has been made.
LineScan ChosenLineScan();

}  // namespace velk
