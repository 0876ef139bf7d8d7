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

// The CR masks of the plain blocks of 64 bytes from `bytes` on, of `count`
// blocks at most: a plain block holds no byte up to 0x1A but CR and LF (no NUL,
// no 0x1A; the other such bytes, rare in a text, leave their block to be read
// byte by byte), and every LF in it stands directly after a CR and every CR has
// an LF directly after it (for a CR that is the block's last byte, the next
// block's first byte). `carry`: the byte
// before `bytes` is such a CR. Fills masks[0, n) and returns n, the blocks up to
// the first that is not plain. Reads the count blocks' bytes and no others.
size_t PlainBlockMasks(const char *bytes, size_t count, bool carry, uint64_t *masks);

// The ways of scanning this build has, for the tests that hold each against the
// others; the one ScanLineBytes uses is chosen once, for the processor the
// program runs on.
using LineScan = size_t (*)(const char *bytes, size_t from, size_t end, uint64_t &mask);
using PlainScan = size_t (*)(const char *bytes, size_t count, bool carry, uint64_t *masks);
// Passes the plain blocks from `from`, a line's start, up to `end`, while none holds a
// line from `shortest` to `longest` bytes long: returns the start of the first block not
// passed (one not plain or that may hold such a line, or the bytes short of a block
// before `end`). Every line that ends before it is outside those lengths; a CR that is
// its last byte may end a line of them, its LF being the next block's first byte.
using PlainPass = size_t (*)(const char *bytes, size_t from, size_t end, size_t shortest,
                             size_t longest);
struct LineScanWay {
  const char *name;
  LineScan scan;
  PlainScan plain;
  PlainPass pass;
};
// The ways this processor can run, the portable one first; `count` is set to
// how many.
const LineScanWay *LineScanWays(size_t &count);

// Whether the processor runs AVX2 (and POPCNT, which every such processor has): the
// scans of velk's text files choose their widest way by it.
bool ProcessorHasAvx2();
// Whether it runs AVX-512BW, which compares 64 bytes at once into a mask (and BMI2, whose
// shifts by any register the block pass uses; every such processor has both).
bool ProcessorHasAvx512Bw();

// The way ScanLineBytes uses, for a reader that keeps it at hand: a call through it skips
// the check that the choice has been made.
LineScan ChosenLineScan();
PlainScan ChosenPlainScan();
PlainPass ChosenPlainPass();

}  // namespace velk
