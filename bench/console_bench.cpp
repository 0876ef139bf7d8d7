// The console's hot paths: the number form, reading lines and number fields from a large
// file, and filled boxes.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <random>
#include <vector>

#include "console/number_form.h"

namespace velk {
namespace {

// Random finite floats over the whole range, and small whole numbers as the game shows.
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

}  // namespace
}  // namespace velk
