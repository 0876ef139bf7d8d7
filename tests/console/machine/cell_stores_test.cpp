// Runs of text cells written at once: each way of storing this processor has writes every
// cell of a run of any length as the portable way does, in any colour, singles and pairs
// alike, and reads no byte past the run nor writes a cell past it.
#include "console/machine/cell_stores.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace velk {
namespace {

constexpr TextCell kUntouched{0xEE, 0xEE, static_cast<CellKind>(0xEE)};

TEST(CellStoresTest, EveryWayWritesTheRunAndNothingBeyondIt) {
  size_t count = 0;
  const CellStoreWay* ways = CellStoreWays(count);
  ASSERT_GE(count, 1u);
  EXPECT_STREQ(ways[0].name, "portable");
  for (size_t way = 0; way < count; ++way) {
    for (RunKind kind : {RunKind::kSingles, RunKind::kPairs}) {
      for (uint8_t colour : {uint8_t{0}, uint8_t{7}, uint8_t{18}, uint8_t{31}}) {
        for (size_t length = 0; length <= kTextColumns; ++length) {
          if (kind == RunKind::kPairs && length % 2 != 0) continue;
          // Bytes of their own at exactly their length, so that a read past them is seen
          // by the sanitizers, and any value a byte may have.
          std::unique_ptr<unsigned char[]> bytes(new unsigned char[length + 1]);
          for (size_t k = 0; k < length; ++k) bytes[k] = static_cast<unsigned char>(0x21 + 37 * k);
          TextCell cells[kTextColumns + 2];
          for (TextCell& cell : cells) cell = kUntouched;
          ways[way].store(cells + 1, bytes.get(), length, colour, kind);
          const std::string context = std::string(ways[way].name) + " length " +
                                      std::to_string(length) + " colour " + std::to_string(colour);
          for (size_t k = 0; k < length; ++k) {
            const CellKind expected = kind == RunKind::kSingles ? CellKind::kSingle
                                      : k % 2 == 0              ? CellKind::kLead
                                                                : CellKind::kTrail;
            ASSERT_EQ(cells[k + 1].byte, bytes[k]) << context << " cell " << k;
            ASSERT_EQ(cells[k + 1].colour, colour) << context << " cell " << k;
            ASSERT_EQ(cells[k + 1].kind, expected) << context << " cell " << k;
          }
          for (size_t k = length + 1; k <= kTextColumns + 2; ++k) {
            const size_t at = k % (kTextColumns + 2);  // and cell 0, before the run
            ASSERT_EQ(cells[at].byte, kUntouched.byte) << context << " outside, cell " << at;
            ASSERT_EQ(cells[at].colour, kUntouched.colour) << context << " outside, cell " << at;
            ASSERT_EQ(cells[at].kind, kUntouched.kind) << context << " outside, cell " << at;
          }
        }
      }
    }
  }
}

}  // namespace
}  // namespace velk
