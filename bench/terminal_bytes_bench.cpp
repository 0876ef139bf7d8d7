// The bytes the terminal display writes for common screens: a full clear, a
// 40-character line of text, and the text rows scrolled up by one. The counter
// "bytes" is what reaches the terminal; the time is the writer's.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "console/machine/console.h"
#include "host/terminal/terminal_screen.h"

namespace velk::terminal {
namespace {

void PutLine(Console &console, int row, const std::string &text, int colour = 7) {
  for (size_t i = 0; i < text.size() && i < kTextColumns; ++i) {
    TextCell &cell = console.text.cells[row][i];
    cell.byte = static_cast<uint8_t>(text[i]);
    cell.colour = static_cast<uint8_t>(colour);
    cell.kind = CellKind::kSingle;
  }
}

// Rows of text that differ all along, as a story does.
std::string LineOf(int n) {
  static const char *const kWords[] = {"the",  "party",  "walks", "on",    "through", "a",
                                       "dark", "forest", "and",   "meets", "slimes",  "again"};
  std::string line;
  for (int k = 0; line.size() < 50; ++k) line += std::string(kWords[(n * 5 + k * 7) % 12]) + ' ';
  return line;
}

void FullText(Console &console) {
  for (int row = 0; row < 24; ++row) PutLine(console, row, LineOf(row));
}

// The bytes of one render of the screen after `change`, from the screen `setup`
// makes (or, with fromInvalid, from a terminal whose content is not known).
template <typename Setup, typename Change>
void MeasureChange(benchmark::State &state, bool fromInvalid, Setup setup, Change change) {
  auto console = std::make_unique<Console>();
  Frame frame;
  size_t bytes = 0;
  for (auto _ : state) {
    state.PauseTiming();
    *console = Console{};
    setup(*console);
    ScreenWriter writer;
    std::string out;
    BuildFrame(*console, false, frame);
    writer.Render(frame, out);
    if (fromInvalid) writer.Invalidate();
    change(*console);
    BuildFrame(*console, false, frame);
    out.clear();
    state.ResumeTiming();
    writer.Render(frame, out);
    bytes = out.size();
    benchmark::DoNotOptimize(out);
  }
  state.counters["bytes"] = static_cast<double>(bytes);
}

void BM_TerminalBytesClearFullScreen(benchmark::State &state) {
  MeasureChange(state, false, FullText, [](Console &console) { console.text = TextScreen{}; });
}
BENCHMARK(BM_TerminalBytesClearFullScreen)->Iterations(2000);

void BM_TerminalBytesBlankScreenAfterInvalidate(benchmark::State &state) {
  MeasureChange(state, true, FullText, [](Console &console) { console.text = TextScreen{}; });
}
BENCHMARK(BM_TerminalBytesBlankScreenAfterInvalidate)->Iterations(2000);

void BM_TerminalBytesPrint40(benchmark::State &state) {
  MeasureChange(
      state, false, [](Console &) {},
      [](Console &console) { PutLine(console, 9, "The party walks on through the forest..."); });
}
BENCHMARK(BM_TerminalBytesPrint40)->Iterations(2000);

void BM_TerminalBytesScroll(benchmark::State &state) {
  MeasureChange(state, false, FullText, [](Console &console) {
    for (int row = 0; row < 23; ++row) console.text.cells[row] = console.text.cells[row + 1];
    console.text.cells[23] = {};
    PutLine(console, 23, LineOf(24));
  });
}
BENCHMARK(BM_TerminalBytesScroll)->Iterations(2000);

}  // namespace
}  // namespace velk::terminal
