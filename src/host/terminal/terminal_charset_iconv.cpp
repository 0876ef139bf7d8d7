#include <iconv.h>

#include <array>
#include <cerrno>

#include "host/terminal/terminal_charset_convert.h"

namespace velk::terminal {
namespace {

// The iconv names of the sets: Shift_JIS terminals get the program's own CP932 bytes;
// EUC-JP-MS is the EUC-JP that holds CP932's NEC and IBM characters too.
const char* IconvName(Charset charset) {
  return charset == Charset::kShiftJis ? "CP932"
         : charset == Charset::kEucJp  ? "EUC-JP-MS"
                                       : "UTF-8";
}

}  // namespace

// Each direction's converter is opened once; one that cannot be opened converts nothing.
bool Convert(Charset charset, bool toTerminal, std::string_view in, std::string& out) {
  static std::array<iconv_t, 6> converters = [] {
    std::array<iconv_t, 6> none;
    none.fill(reinterpret_cast<iconv_t>(-1));
    return none;
  }();
  static std::array<bool, 6> tried{};
  const size_t index = static_cast<size_t>(charset) * 2 + (toTerminal ? 1 : 0);
  if (!tried[index]) {
    tried[index] = true;
    converters[index] = toTerminal ? iconv_open(IconvName(charset), "UTF-8")
                                   : iconv_open("UTF-8", IconvName(charset));
  }
  iconv_t cd = converters[index];
  out.clear();
  if (cd == reinterpret_cast<iconv_t>(-1)) return false;
  iconv(cd, nullptr, nullptr, nullptr, nullptr);
  char* inPtr = const_cast<char*>(in.data());
  size_t inLeft = in.size();
  std::array<char, 64> buffer;
  while (inLeft > 0) {
    char* outPtr = buffer.data();
    size_t outLeft = buffer.size();
    const size_t done = iconv(cd, &inPtr, &inLeft, &outPtr, &outLeft);
    out.append(buffer.data(), static_cast<size_t>(outPtr - buffer.data()));
    if (done == static_cast<size_t>(-1) && errno != E2BIG) return false;
  }
  return true;
}

}  // namespace velk::terminal
