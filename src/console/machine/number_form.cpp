#include "console/machine/number_form.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "console/services/run_end.h"

namespace velk {
namespace {

// The exact digits of a value and the correctly rounded reading of digits: std::to_chars and
// std::from_chars where the C++ library has them for floating point; else (the browser
// build's library) the C library's printf and strtof, which are exact as well. The digits
// read never hold a decimal point, so the locale plays no part.
#if defined(__cpp_lib_to_chars) && __cpp_lib_to_chars >= 201611L
char* ScientificDigits(char* first, char* last, double value, int precision) {
  return std::to_chars(first, last, value, std::chars_format::scientific, precision).ptr;
}

// Digits and an exponent ("125e-2") as a float; false when out of its range at either end.
bool ReadFloat(const char* first, const char* last, float& value) {
  return std::from_chars(first, last, value).ec != std::errc::result_out_of_range;
}
#else
char* ScientificDigits(char* first, char* last, double value, int precision) {
  return first + std::snprintf(first, static_cast<size_t>(last - first), "%.*e", precision, value);
}

bool ReadFloat(const char* first, const char* last, float& value) {
  const std::string text(first, last);
  value = std::strtof(text.c_str(), nullptr);
  if (std::isinf(value)) return false;  // too large
  // Too small: digits that are not all 0 read as 0.
  const bool nonZero = text.find_first_of("123456789") < text.find('e');
  return !(nonZero && value == 0.0f);
}
#endif

// The first eight significant digits of the exact decimal expansion of a positive value,
// cut (not rounded), and the decimal exponent of the first digit.
void LeadingDigits(float magnitude, char digits[8], int& exponent) {
  // Seventeen significant digits, rounded: the first eight equal the cut expansion unless
  // the rounding carried into them, which leaves digits 9 to 17 all 0. Then the exact
  // expansion (at most 112 significant digits for a float) decides.
  char text[160];
  *ScientificDigits(text, text + sizeof text, static_cast<double>(magnitude), 16) = '\0';
  bool suspicious = true;
  for (int i = 9; i < 18; ++i) {  // text: d . dddddddddddddddd e...: digit k at text[k]
    if (text[i] != '0') suspicious = false;
  }
  if (suspicious) {
    *ScientificDigits(text, text + sizeof text, static_cast<double>(magnitude), 120) = '\0';
  }
  digits[0] = text[0];
  for (int i = 1; i < 8; ++i) digits[i] = text[i + 1];
  const char* e = std::strchr(text, 'e');
  exponent = std::atoi(e + 1);
}

}  // namespace

std::string NumberForm(float value) {
  std::string out;
  out.reserve(16);
  out.push_back(value < 0.0f ? '-' : ' ');
  float magnitude = std::fabs(value);
  if (!std::isfinite(magnitude)) RaiseFatal(6);  // an overflowed value has no number form
  if (magnitude == 0.0f) {
    out += "0 ";
    return out;
  }
  char digits[8];
  int firstExponent;
  LeadingDigits(magnitude, digits, firstExponent);
  // Seven significant digits, raised by one in the last place when the eighth is 5 or more.
  int kept[8];
  for (int i = 0; i < 7; ++i) kept[i] = digits[i] - '0';
  if (digits[7] >= '5') {
    int i = 6;
    while (i >= 0 && kept[i] == 9) kept[i--] = 0;
    if (i >= 0) {
      ++kept[i];
    } else {  // 9999999.5 and the like become 1000000 one place higher
      kept[0] = 1;
      for (int j = 1; j < 7; ++j) kept[j] = 0;
      ++firstExponent;
    }
  }
  int n = 7;
  while (n > 1 && kept[n - 1] == 0) --n;
  const int e = firstExponent - (n - 1);  // the exponent of the last digit
  if (e >= -7 && e <= 7 && n + e <= 7) {
    if (e >= 0) {
      for (int i = 0; i < n; ++i) out.push_back(static_cast<char>('0' + kept[i]));
      out.append(static_cast<size_t>(e), '0');
    } else if (n + e > 0) {
      for (int i = 0; i < n + e; ++i) out.push_back(static_cast<char>('0' + kept[i]));
      out.push_back('.');
      for (int i = n + e; i < n; ++i) out.push_back(static_cast<char>('0' + kept[i]));
    } else {
      out.push_back('.');
      out.append(static_cast<size_t>(-(n + e)), '0');
      for (int i = 0; i < n; ++i) out.push_back(static_cast<char>('0' + kept[i]));
    }
  } else {
    out.push_back(static_cast<char>('0' + kept[0]));
    if (n > 1) {
      out.push_back('.');
      for (int i = 1; i < n; ++i) out.push_back(static_cast<char>('0' + kept[i]));
    }
    out.push_back('E');
    out.push_back(firstExponent < 0 ? '-' : '+');
    int exponentMagnitude = std::abs(firstExponent);
    if (exponentMagnitude >= 100) out.push_back(static_cast<char>('0' + exponentMagnitude / 100));
    out.push_back(static_cast<char>('0' + exponentMagnitude / 10 % 10));
    out.push_back(static_cast<char>('0' + exponentMagnitude % 10));
  }
  out.push_back(' ');
  return out;
}

float ParseNumberPrefix(std::string_view text, size_t* consumed) {
  std::optional<float> value = ReadNumberPrefix(text, consumed);
  if (!value) RaiseFatal(6);
  return *value;
}

std::optional<float> ReadNumberPrefix(std::string_view text, size_t* consumed) {
  // The syntax: [+-]digits[.[digits]][(E|e)[+-]digits] or [+-].digits[(E|e)[+-]digits].
  // The digits are gathered into a short normalised form first, so that a field of any
  // length is read in one pass: the first 200 significant digits, then a 1 standing for
  // any non-zero digits beyond them (enough for correct rounding to single precision).
  size_t i = 0;
  const size_t size = text.size();
  bool negative = false;
  if (i < size && (text[i] == '+' || text[i] == '-')) {
    negative = text[i] == '-';
    ++i;
  }
  auto isDigit = [&](size_t at) { return at < size && text[at] >= '0' && text[at] <= '9'; };
  std::string significant;
  bool droppedNonZero = false;
  long long pointExponent = 0;  // decimal exponent contributed by the digit positions
  bool anyDigit = false;
  auto takeDigit = [&](char digit, bool afterPoint) {
    anyDigit = true;
    if (significant.empty() && digit == '0') {
      if (afterPoint) --pointExponent;
      return;
    }
    if (significant.size() < 200) {
      significant.push_back(digit);
      if (afterPoint) --pointExponent;
    } else {
      if (digit != '0') droppedNonZero = true;
      if (!afterPoint) ++pointExponent;
    }
  };
  while (isDigit(i)) takeDigit(text[i++], false);
  if (i < size && text[i] == '.' && (anyDigit || isDigit(i + 1))) {
    ++i;
    while (isDigit(i)) takeDigit(text[i++], true);
  }
  if (!anyDigit) {
    if (consumed != nullptr) *consumed = 0;
    return 0.0f;
  }
  long long exponent = 0;
  if (i < size && (text[i] == 'E' || text[i] == 'e')) {
    size_t j = i + 1;
    bool exponentNegative = false;
    if (j < size && (text[j] == '+' || text[j] == '-')) {
      exponentNegative = text[j] == '-';
      ++j;
    }
    if (isDigit(j)) {
      while (isDigit(j)) {
        if (exponent < 100000000) exponent = exponent * 10 + (text[j] - '0');
        ++j;
      }
      if (exponentNegative) exponent = -exponent;
      i = j;
    }
  }
  if (consumed != nullptr) *consumed = i;
  if (significant.empty()) return negative ? -0.0f : 0.0f;
  if (droppedNonZero) {  // one more digit, one place below the last kept one
    significant.push_back('1');
    --pointExponent;
  }
  // Past these exponents every value is infinite or rounds to zero.
  long long total = exponent + pointExponent;
  if (total > 1000) total = 1000;
  if (total < -1000) total = -1000;
  // The digits and the exponent, read by ReadFloat: correctly rounded, ties to even, the
  // same in every locale.
  char normal[224];
  std::memcpy(normal, significant.data(), significant.size());
  char* end = normal + significant.size();
  *end++ = 'e';
  end = std::to_chars(end, normal + sizeof normal, total).ptr;
  float result = 0.0f;
  if (!ReadFloat(normal, end, result)) {
    // Out of range at one end or the other: a value of 1 or more is too large, a smaller
    // one rounds to 0.
    if (total + static_cast<long long>(significant.size()) >= 1) return std::nullopt;
    result = 0.0f;
  }
  return negative ? -result : result;
}

int16_t WholeNumber(float value) {
  std::optional<int16_t> whole = MakeWhole(value);
  if (!whole) RaiseFatal(6);
  return *whole;
}

std::optional<int16_t> MakeWhole(float value) {
  if (!std::isfinite(value)) return std::nullopt;
  float rounded = std::nearbyint(value);  // the default rounding: halves to even
  if (rounded < -32768.0f || rounded > 32767.0f) return std::nullopt;
  return static_cast<int16_t>(rounded);
}

}  // namespace velk
