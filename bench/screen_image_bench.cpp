// Composing the screen: the work of one window frame or one snapshot, on a battle-like
// screen (two portraits, a status table and menu lines, some double-byte text).
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "console/machine/console.h"
#include "console/machine/screen_image.h"

namespace velk {
namespace {

std::unique_ptr<Console> BattleLikeScreen() {
  auto screen = std::make_unique<Console>();
  for (int y = 1; y <= 50; ++y) {
    for (int x = 50; x <= 200; ++x) screen->graphics.pages[0][y * kPlaneWidth + x] = (x / 3 + y / 3) % 8;
  }
  for (int row = 4; row < 12; ++row) {
    for (int column = 0; column + 1 < 60; column += 2) {
      if (row % 2 == 0) {
        screen->text.cells[row][column] = {0x82, 7, CellKind::kLead};
        screen->text.cells[row][column + 1] = {static_cast<uint8_t>(0xA0 + column), 7, CellKind::kTrail};
      } else {
        screen->text.cells[row][column] = {static_cast<uint8_t>('A' + column % 26), 7, CellKind::kSingle};
        screen->text.cells[row][column + 1] = {'0', 12, CellKind::kSingle};
      }
    }
  }
  return screen;
}

void BM_ComposeScreen(benchmark::State& state) {
  const auto screen = BattleLikeScreen();
  std::vector<uint8_t> rgb;
  for (auto _ : state) {
    ComposeScreen(*screen, true, rgb);
    benchmark::DoNotOptimize(rgb.data());
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_ComposeScreen);

}  // namespace
}  // namespace velk
