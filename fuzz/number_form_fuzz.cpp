// The number form: any single-precision value written in the number form reads back, by
// the number reading rule, to the value the form shows (writing it again gives the same
// form), and the form has its shape: a sign place, at most 7 significant digits, one
// trailing blank. The rest of the input is read as a number field against a reading
// worked out independently.
#include <cmath>
#include <cstring>
#include <string>

#include "console/machine/number_form.h"
#include "console/services/run_end.h"
#include "fuzz_support.h"

namespace velk::fuzz {
namespace {

void CheckForm(float value) {
  std::string form;
  try {
    form = NumberForm(value);
  } catch (const FatalError& error) {
    VELK_FUZZ_CHECK(error.number == 6 && !std::isfinite(value));
    return;
  }
  VELK_FUZZ_CHECK(std::isfinite(value));
  VELK_FUZZ_CHECK(form.size() >= 3 && form.back() == ' ');
  VELK_FUZZ_CHECK(form[0] == (value < 0 ? '-' : ' '));
  int significant = 0;
  bool leading = true;
  for (size_t i = 1; i + 1 < form.size() && form[i] != 'E'; ++i) {
    if (form[i] == '.') continue;
    VELK_FUZZ_CHECK(form[i] >= '0' && form[i] <= '9');
    if (form[i] != '0') leading = false;
    if (!leading) ++significant;
  }
  VELK_FUZZ_CHECK(significant <= 7);
  // The text after the sign place is one whole number, up to the trailing blank.
  const std::string_view digits(form.data() + (value < 0 ? 0 : 1),
                                form.size() - (value < 0 ? 1 : 2));
  size_t taken = 0;
  float read;
  try {
    read = ParseNumberPrefix(digits, &taken);
  } catch (const FatalError&) {
    // Rounded to 7 digits, the largest values read back beyond the range.
    VELK_FUZZ_CHECK(std::fabs(value) > 3.4028e38f);
    return;
  }
  VELK_FUZZ_CHECK(taken == digits.size());
  VELK_FUZZ_CHECK(NumberForm(read) == form);
  // Whole numbers the game shows are written exactly.
  if (std::fabs(value) < 1e7f && value == std::trunc(value)) {
    VELK_FUZZ_CHECK(read == value);
  }
}

void CheckReading(std::string_view text) {
  size_t expectedTaken;
  const float expected = ReferenceNumber(text, expectedTaken);
  try {
    size_t taken = 99;
    const float got = ParseNumberPrefix(text, &taken);
    VELK_FUZZ_CHECK(!std::isinf(expected));
    VELK_FUZZ_CHECK(taken == expectedTaken);
    VELK_FUZZ_CHECK(std::memcmp(&got, &expected, sizeof got) == 0);
  } catch (const FatalError& error) {
    VELK_FUZZ_CHECK(error.number == 6 && std::isinf(expected));
  }
}

int Run(const uint8_t* data, size_t size) {
  if (size < 4) return 0;
  float value;
  std::memcpy(&value, data, sizeof value);
  CheckForm(value);
  CheckForm(std::nextafter(value, 0.0f));
  CheckReading(std::string_view(reinterpret_cast<const char*>(data + 4), size - 4));
  return 0;
}

}  // namespace
}  // namespace velk::fuzz

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  return velk::fuzz::Run(data, size);
}
