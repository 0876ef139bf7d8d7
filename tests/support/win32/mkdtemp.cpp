/*
 * Writes random letters and digits over the six X at the end of the caller's pattern and creates
 * that folder, drawing again while the name is taken.
 */
#include "support/win32/mkdtemp.h"

#include <direct.h>

#include <cerrno>
#include <cstring>
#include <random>

extern "C" char* mkdtemp(char* pattern) {
  const size_t length = std::strlen(pattern);
  if (length < 6 || std::strcmp(pattern + length - 6, "XXXXXX") != 0) {
    errno = EINVAL;
    return nullptr;
  }
  static std::mt19937 random{std::random_device{}()};
  static constexpr char kLetters[] = "abcdefghijklmnopqrstuvwxyz0123456789";
  for (int tries = 0; tries < 100; ++tries) {
    for (size_t i = length - 6; i < length; ++i) pattern[i] = kLetters[random() % 36];
    if (_mkdir(pattern) == 0) return pattern;
    // Only a taken name is worth another draw.
    if (errno != EEXIST) return nullptr;
  }
  return nullptr;
}
