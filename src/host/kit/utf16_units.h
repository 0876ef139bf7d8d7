// The characters of a Windows device come as UTF-16 code units, one message or input record
// each: gathered here into UTF-8 characters.
#pragma once

#include <cstdint>
#include <string>

namespace velk {

class Utf16Units {
 public:
  // The UTF-8 of the character this unit completes; empty while the first half of a
  // surrogate pair is held, and for a half without its other half.
  std::string Take(uint16_t unit);

 private:
  uint16_t high_ = 0;
};

// The UTF-8 of one code point.
void AppendUtf8(uint32_t code, std::string& out);

}  // namespace velk
