#include "console/machine/cell_stores.h"

#include <array>

#include "console/machine/line_scan.h"

#if defined(__x86_64__) && !defined(__EMSCRIPTEN__)
#define VELK_CELLS_X86 1
#include <immintrin.h>
#endif

namespace velk {
namespace {

static_assert(sizeof(TextCell) == 3, "a cell is its byte, its colour and its kind, packed");
static_assert(static_cast<uint8_t>(CellKind::kSingle) == 0);

void StorePortable(TextCell* cells, const unsigned char* bytes, size_t count, uint8_t colour,
                   RunKind kind) {
  if (kind == RunKind::kSingles) {
    for (size_t k = 0; k < count; ++k) cells[k] = TextCell{bytes[k], colour, CellKind::kSingle};
    return;
  }
  for (size_t k = 0; k + 1 < count; k += 2) {
    cells[k] = TextCell{bytes[k], colour, CellKind::kLead};
    cells[k + 1] = TextCell{bytes[k + 1], colour, CellKind::kTrail};
  }
}

#ifdef VELK_CELLS_X86

// The 48 bytes of 16 cells as three 16-byte parts: where each part's bytes come from
// (the character byte of a cell, or 0x80 for none: a colour or a kind), which of them
// are colours, and the kinds of a run of pairs (a lead on each even cell).
struct CellLayout {
  std::array<std::array<uint8_t, 16>, 3> shuffle{};
  std::array<std::array<uint8_t, 16>, 3> colours{};
  std::array<std::array<uint8_t, 16>, 3> pairKinds{};
};

constexpr CellLayout kLayout = [] {
  CellLayout layout;
  for (size_t part = 0; part < 3; ++part) {
    for (size_t at = 0; at < 16; ++at) {
      const size_t byte = 16 * part + at, cell = byte / 3, field = byte % 3;
      layout.shuffle[part][at] = field == 0 ? static_cast<uint8_t>(cell) : 0x80;
      layout.colours[part][at] = field == 1 ? 0xFF : 0;
      layout.pairKinds[part][at] =
          field == 2 ? static_cast<uint8_t>(cell % 2 == 0 ? CellKind::kLead : CellKind::kTrail) : 0;
    }
  }
  return layout;
}();

__m128i Load(const std::array<uint8_t, 16>& bytes) {
  return _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes.data()));
}

// Sixteen cells from sixteen bytes (or eight from the eight of `half`), each part its
// bytes put in place by one shuffle and the colours and kinds laid over them.
__attribute__((target("ssse3"))) inline void StoreSixteen(char* out, const unsigned char* bytes,
                                                          const __m128i* fill) {
  const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes));
  for (size_t part = 0; part < 3; ++part) {
    const __m128i cells =
        _mm_or_si128(_mm_shuffle_epi8(v, Load(kLayout.shuffle[part])), fill[part]);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 16 * part), cells);
  }
}

__attribute__((target("ssse3"))) inline void StoreEight(char* out, const unsigned char* bytes,
                                                        const __m128i* fill) {
  const __m128i v = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(bytes));
  const __m128i first = _mm_or_si128(_mm_shuffle_epi8(v, Load(kLayout.shuffle[0])), fill[0]);
  const __m128i second = _mm_or_si128(_mm_shuffle_epi8(v, Load(kLayout.shuffle[1])), fill[1]);
  _mm_storeu_si128(reinterpret_cast<__m128i*>(out), first);
  _mm_storel_epi64(reinterpret_cast<__m128i*>(out + 16), second);
}

// Sixteen cells a time, and the last sixteen (or eight) of the run again from where they
// start: cells written twice get the same values twice. A run of pairs keeps its halves
// in turn, as every start is even.
__attribute__((target("ssse3"))) void StoreSsse3(TextCell* cells, const unsigned char* bytes,
                                                 size_t count, uint8_t colour, RunKind kind) {
  if (count < 8) {
    StorePortable(cells, bytes, count, colour, kind);
    return;
  }
  const __m128i colours = _mm_set1_epi8(static_cast<char>(colour));
  __m128i fill[3];
  for (size_t part = 0; part < 3; ++part) {
    fill[part] = _mm_and_si128(colours, Load(kLayout.colours[part]));
    if (kind == RunKind::kPairs)
      fill[part] = _mm_or_si128(fill[part], Load(kLayout.pairKinds[part]));
  }
  char* out = reinterpret_cast<char*>(cells);
  if (count < 16) {
    StoreEight(out, bytes, fill);
    StoreEight(out + 3 * (count - 8), bytes + count - 8, fill);
    return;
  }
  size_t at = 0;
  for (; at + 16 <= count; at += 16) StoreSixteen(out + 3 * at, bytes + at, fill);
  if (at < count) StoreSixteen(out + 3 * (count - 16), bytes + count - 16, fill);
}

#endif

struct Ways {
  CellStoreWay ways[2];
  size_t count = 0;

  Ways() {
    ways[count++] = {"portable", StorePortable};
#ifdef VELK_CELLS_X86
    // Every processor with AVX2 has SSSE3's shuffle.
    if (ProcessorHasAvx2()) ways[count++] = {"ssse3", StoreSsse3};
#endif
  }
};

const Ways& AllWays() {
  static const Ways ways;
  return ways;
}

}  // namespace

const CellStore chosenCellStore = AllWays().ways[AllWays().count - 1].store;

const CellStoreWay* CellStoreWays(size_t& count) {
  count = AllWays().count;
  return AllWays().ways;
}

}  // namespace velk
