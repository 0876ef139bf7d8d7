// The CP932 tables of the page and of velk.exe, generated at build time from the host's
// iconv (tools/cp932gen): neither the browser's C library nor Windows' has the same CP932.
#pragma once

#include <cstddef>
#include <cstdint>

namespace velk::cp932 {

// No character: a byte or pair that decodes to nothing.
constexpr uint16_t kNone = 0xFFFF;

// The code point of each single byte (a lead byte alone is kNone).
extern const uint16_t kSingle[256];

// The code point of each pair, 256 second bytes for each lead byte in order (0x81 to 0x9F,
// then 0xE0 to 0xFC).
extern const uint16_t kPairs[60 * 256];

// Every code point with a CP932 form, in increasing order, and its bytes: one byte as it
// is, two as first << 8 | second, kNone for a code point taken without a byte written.
extern const size_t kEncodedCount;
extern const uint32_t kEncodedFrom[];
extern const uint16_t kEncodedTo[];

}  // namespace velk::cp932
