// Writing a run of text cells at once: the bytes of a run of text, all in one colour, as
// single-byte characters or as the lead and trail halves of double-byte ones in turn.
// Three bytes a cell, with the widest stores the processor has.
#pragma once

#include <cstddef>
#include <cstdint>

#include "console/machine/console.h"

namespace velk {

// What the cells of a run are: each a single-byte character, or halves in turn, a lead
// first (`count` is then even).
enum class RunKind { kSingles, kPairs };

// The ways of storing this build has, for the tests that hold each against the others; the
// one StoreCells uses is chosen once, for the processor the program runs on.
using CellStore = void (*)(TextCell* cells, const unsigned char* bytes, size_t count,
                           uint8_t colour, RunKind kind);
struct CellStoreWay {
  const char* name;
  CellStore store;
};
// The ways this processor can run, the portable one first; `count` is set to how many.
const CellStoreWay* CellStoreWays(size_t& count);

// The way StoreCells uses, chosen when the program starts.
extern const CellStore chosenCellStore;

// Writes cells[0] to cells[count - 1] from bytes[0] to bytes[count - 1], in the colour.
// Reads no byte at or after bytes + count and writes no cell at or after cells + count.
inline void StoreCells(TextCell* cells, const unsigned char* bytes, size_t count, uint8_t colour,
                       RunKind kind) {
  chosenCellStore(cells, bytes, count, colour, kind);
}

}  // namespace velk
