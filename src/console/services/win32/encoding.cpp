// Shift_JIS on Windows: the CP932 tables generated from the native build's iconv, so that
// velk.exe converts every character as velk does on Linux (Windows' own code page 932
// differs from it in a few). velk.exe runs with UTF-8 as its code page (its manifest), so
// what it writes to standard error is UTF-8 as it is.
#include <cerrno>
#include <string>
#include <string_view>

#include "console/services/cp932_converter.h"
#include "console/services/encoding.h"

namespace velk {

bool ConvertCp932(cp932::Direction direction, std::string_view in, std::string& out) {
  out.clear();
  char* inAt = const_cast<char*>(in.data());
  size_t inLeft = in.size();
  char buffer[64];
  while (inLeft > 0) {
    char* outAt = buffer;
    size_t outLeft = sizeof buffer;
    const size_t done = cp932::Convert(direction, &inAt, &inLeft, &outAt, &outLeft);
    out.append(buffer, static_cast<size_t>(outAt - buffer));
    if (done == static_cast<size_t>(-1) && errno != E2BIG) return false;
  }
  return true;
}

std::string LocaleCodeset() { return "UTF-8"; }

std::string LocaleFromUtf8(std::string_view utf8) { return std::string(utf8); }

}  // namespace velk
