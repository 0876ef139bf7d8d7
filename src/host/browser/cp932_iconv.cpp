// iconv(3) for the browser build, whose C library has no CP932: the two conversions the
// console opens (UTF-8 to CP932 and back) over the generated tables. Any other pair is
// refused as an unknown one (EINVAL), as iconv_open refuses a character set it lacks.
#include <iconv.h>

#include <cerrno>
#include <cstring>

#include "console/services/cp932_codec.h"

namespace {

iconv_t HandleOf(velk::cp932::Direction direction) {
  return reinterpret_cast<iconv_t>(direction == velk::cp932::Direction::kToCp932 ? 1 : 2);
}

bool IsUtf8(const char* name) {
  return std::strcmp(name, "UTF-8") == 0 || std::strcmp(name, "UTF8") == 0;
}
bool IsCp932(const char* name) { return std::strcmp(name, "CP932") == 0; }

}  // namespace

extern "C" {

iconv_t iconv_open(const char* to, const char* from) {
  if (IsCp932(to) && IsUtf8(from)) return HandleOf(velk::cp932::Direction::kToCp932);
  if (IsUtf8(to) && IsCp932(from)) return HandleOf(velk::cp932::Direction::kFromCp932);
  errno = EINVAL;
  return reinterpret_cast<iconv_t>(-1);
}

size_t iconv(iconv_t cd, char** __restrict in, size_t* __restrict inLeft, char** __restrict out,
             size_t* __restrict outLeft) {
  const auto direction = cd == HandleOf(velk::cp932::Direction::kToCp932)
                             ? velk::cp932::Direction::kToCp932
                             : velk::cp932::Direction::kFromCp932;
  return velk::cp932::Convert(direction, in, inLeft, out, outLeft);
}

int iconv_close(iconv_t) { return 0; }

}  // extern "C"
