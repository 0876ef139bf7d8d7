// Writes the number form of many floats and the reading of many number texts, one a line,
// so that the native build and the browser's (whose C++ library has no floating-point
// charconv and goes through printf and strtof) can be compared byte for byte
// (tests/scripts/web_number_forms.sh).
#include <cinttypes>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <optional>
#include <string>

#include "console/machine/number_form.h"

namespace {

uint32_t BitsOf(float value) {
  uint32_t bits;
  std::memcpy(&bits, &value, sizeof bits);
  return bits;
}

float FloatOf(uint32_t bits) {
  float value;
  std::memcpy(&value, &bits, sizeof value);
  return value;
}

void Read(const std::string& text) {
  size_t consumed = 0;
  const std::optional<float> value = velk::ReadNumberPrefix(text, &consumed);
  if (value) {
    std::printf("read %s = %08" PRIx32 " (%zu)\n", text.c_str(), BitsOf(*value), consumed);
  } else {
    std::printf("read %s = too large\n", text.c_str());
  }
}

}  // namespace

int main() {
  // Floats spread over every exponent (a multiplicative walk through the bit patterns),
  // the whole numbers of the game's range, and halves and tenths around them.
  uint32_t bits = 1;
  for (int i = 0; i < 300000; ++i) {
    bits = bits * 2654435761u + 12345u;
    const float value = FloatOf(bits);
    if (!std::isfinite(value)) continue;
    const std::string form = velk::NumberForm(value);
    std::printf("%08" PRIx32 " %s\n", bits, form.c_str());
    Read(form);
  }
  for (int whole = -40000; whole <= 40000; whole += 7) {
    for (float value : {static_cast<float>(whole), whole + 0.5f, whole / 10.0f, whole * 1.1f}) {
      std::printf("%08" PRIx32 " %s\n", BitsOf(value), velk::NumberForm(value).c_str());
    }
  }
  // Texts at the edges of reading: long digit runs, exponents past the range, signs.
  const char* texts[] = {"0",
                         "-0",
                         "1e38",
                         "3.4028235e38",
                         "3.4028236e38",
                         "1e39",
                         "1e-45",
                         "7e-46",
                         "1.4e-45",
                         "1e-50",
                         "123456789012345678901234567890",
                         "0.000000000000000000000000000000000000000000001",
                         "16777217",
                         "16777219",
                         "0.1",
                         "  12",
                         "-3.5E+2",
                         ".5",
                         "5.",
                         "1e",
                         "+7",
                         "9999999",
                         "2.5e-38",
                         "1.17549435e-38",
                         "1.1754942e-38"};
  for (const char* text : texts) Read(text);
  return 0;
}
