// The number form: how a number is written on the screen and in files, how it is read
// back, and the whole-number conversion.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace velk {

// The sign place (a blank, or "-" below zero), at most 7 significant digits in plain or
// exponent notation, and one blank.
std::string NumberForm(float value);

// Reads the longest number at the start of the text; a text that does not start with a
// number gives 0. Sets `consumed` to the bytes the number took (0 when none). A value too
// large for single precision: ERR=6.
float ParseNumberPrefix(std::string_view text, size_t* consumed = nullptr);

// The same reading for the tools that only look at a file: nothing for a value too large.
std::optional<float> ReadNumberPrefix(std::string_view text, size_t* consumed = nullptr);

// Rounds to the nearest whole number, halves to the even neighbour; outside -32768 to
// 32767, an infinity or NaN: ERR=6.
int16_t WholeNumber(float value);

// The same conversion for the tools: nothing where WholeNumber stops the run.
std::optional<int16_t> MakeWhole(float value);

}  // namespace velk
