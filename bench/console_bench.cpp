// The console's hot paths: the number form, reading lines and number fields from files of
// a few hundred MB (compare the MB/s with `wc -l` on the same file), filled boxes, PRINT
// lines and picture rows.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "console/machine/console.h"
#include "console/machine/files.h"
#include "console/machine/graphics.h"
#include "console/machine/number_form.h"
#include "console/machine/text_screen.h"
#include "data/cell_picture.h"
#include "host/headless/headless_display.h"

namespace velk {
namespace {

// Random finite floats over the whole range, or small whole numbers as the game shows.
std::vector<float> SampleNumbers(bool wholeOnly) {
  std::mt19937 random(12345);
  std::vector<float> numbers;
  while (numbers.size() < 4096) {
    float value;
    if (wholeOnly) {
      value = static_cast<float>(std::uniform_int_distribution<int>(-9999, 99999)(random));
    } else {
      uint32_t bits = random();
      std::memcpy(&value, &bits, sizeof value);
      if (!std::isfinite(value)) continue;
    }
    numbers.push_back(value);
  }
  return numbers;
}

void BM_NumberForm(benchmark::State& state) {
  const std::vector<float> numbers = SampleNumbers(state.range(0) == 1);
  size_t i = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(NumberForm(numbers[i++ & 4095]));
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_NumberForm)->Arg(0)->Arg(1)->ArgName("whole");

// A console on the headless display, set up once for the file benchmarks.
void SetUpOnce() {
  static std::unique_ptr<Display> display = [] {
    auto made = MakeHeadlessDisplay("");
    SetUpConsole(*made, RunSettings{});
    return made;
  }();
}

// A generated file in the temporary directory, removed when the benchmarks end.
struct BenchFile {
  std::string path;
  size_t bytes = 0;
  size_t records = 0;  // lines or number fields
};

std::vector<std::string>& MadeFiles() {
  static std::vector<std::string> files;
  return files;
}

// VELK_BENCH_KEEP set: the files stay, for bench/run.sh to compare with `wc -l`.
void RemoveMadeFiles() {
  if (std::getenv("VELK_BENCH_KEEP") != nullptr) return;
  for (const std::string& path : MadeFiles()) unlink(path.c_str());
}

// VELK_BENCH_DIR, or the system's temporary directory.
std::string BenchDirectory() {
  const char* dir = std::getenv("VELK_BENCH_DIR");
  return dir != nullptr ? dir : P_tmpdir;
}

// Writes records made by `next` until the file holds about `targetBytes`.
template <typename Next>
BenchFile MakeFile(const char* name, size_t targetBytes, Next next) {
  BenchFile file;
  file.path = BenchDirectory() + "/velk-bench-" + std::to_string(getpid()) + "-" + name;
  std::FILE* out = std::fopen(file.path.c_str(), "wb");
  if (out == nullptr) std::abort();
  if (MadeFiles().empty()) std::atexit(RemoveMadeFiles);
  MadeFiles().push_back(file.path);
  std::string chunk;
  while (file.bytes < targetBytes) {
    chunk.clear();
    while (chunk.size() < (1 << 20) && file.bytes + chunk.size() < targetBytes) {
      next(chunk);
      ++file.records;
    }
    std::fwrite(chunk.data(), 1, chunk.size(), out);
    file.bytes += chunk.size();
  }
  std::fclose(out);
  std::printf("%s: %zu bytes, %zu records\n", file.path.c_str(), file.bytes, file.records);
  return file;
}

constexpr size_t kBigFile = 300u << 20;

const BenchFile& TextFile() {
  static const BenchFile file = MakeFile("lines.txt", kBigFile, [](std::string& out) {
    static std::mt19937 random(1);
    out.append(20 + random() % 60, static_cast<char>('a' + random() % 26));
    out += "\r\n";
  });
  return file;
}

const BenchFile& NumberFile() {
  static const BenchFile file = MakeFile("numbers.txt", kBigFile, [](std::string& out) {
    static std::mt19937 random(2);
    float value = std::ldexp(static_cast<float>(random() % 10000000), static_cast<int>(random() % 40) - 30);
    out += NumberForm(random() % 2 ? value : -value);
    out += "\r\n";
  });
  return file;
}

const BenchFile& OneLineFile() {
  static const BenchFile file = MakeFile("one-line.txt", 200u << 20, [](std::string& out) {
    out.append(1 << 20, 'x');
  });
  return file;
}

void ReadAll(benchmark::State& state, const BenchFile& file, bool numbers) {
  SetUpOnce();
  for (auto _ : state) {
    OpenForReading(file.path, 1);
    for (size_t i = 0; i < file.records; ++i) {
      if (numbers) {
        benchmark::DoNotOptimize(ReadNumberField(1));
      } else {
        benchmark::DoNotOptimize(ReadLine(1));
      }
    }
    CloseFile(1);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * file.bytes));
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * file.records));
}

void BM_ReadLine(benchmark::State& state) { ReadAll(state, TextFile(), false); }
BENCHMARK(BM_ReadLine)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_ReadNumberField(benchmark::State& state) { ReadAll(state, NumberFile(), true); }
BENCHMARK(BM_ReadNumberField)->Unit(benchmark::kMillisecond)->Iterations(3);

// One line of 200 MB: linear time, no quadratic growth.
void BM_ReadOneLongLine(benchmark::State& state) {
  const BenchFile& file = OneLineFile();
  SetUpOnce();
  for (auto _ : state) {
    OpenForReading(file.path, 1);
    benchmark::DoNotOptimize(ReadLine(1));
    CloseFile(1);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * file.bytes));
}
BENCHMARK(BM_ReadOneLongLine)->Unit(benchmark::kMillisecond)->Iterations(3);

// Boxes as the game draws them: a picture cell, a portrait-sized box, the whole plane, and
// a box with corners far off the plane.
void BM_FillBox(benchmark::State& state) {
  SetUpOnce();
  const float side = static_cast<float>(state.range(0));
  const float from = side > 1000 ? -side : 10.5f;
  const float to = side > 1000 ? side : from + side;
  for (auto _ : state) {
    FillBox(from, from, to, to, 5);
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_FillBox)->Arg(3)->Arg(50)->Arg(640)->Arg(1000000)->ArgName("side");


// A PRINT line of the mixed quest, on row 24 (each one scrolls the window), in ASCII and
// with kanji.
void BM_PrintLine(benchmark::State& state) {
  SetUpOnce();
  const std::string line = state.range(0) != 0
                               ? "\x93\x83\x82\xcd\x90\xc3\x82\xa9\x82\xbe Step 12 of the long road, line 3."
                               : "The tower is quiet. Step 12 of the long road, line 3.";
  for (auto _ : state) {
    PrintText(line, true);
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_PrintLine)->Arg(0)->Arg(1)->ArgName("kanji");

// A row of a 16 x 16 picture with cells of side 3, as a portrait's.
void BM_DrawPictureRow(benchmark::State& state) {
  SetUpOnce();
  const std::string row = "1234567012345670";
  long long r = 0;
  for (auto _ : state) {
    DrawPictureRow(row, r % 16 + 1, 16, 3);
    ++r;
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_DrawPictureRow);

}  // namespace
}  // namespace velk
