#include "console/services/encoding.h"

#include <fcntl.h>
#include <iconv.h>
#include <langinfo.h>
#include <locale.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdlib>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <unordered_map>

#include "console/services/cp932_converter.h"
#include "console/services/run_end.h"

namespace velk {
namespace {

// Whether the process has no descriptor left. iconv_open reports every failure to load
// its tables as EINVAL, so the question is put to open().
bool OutOfDescriptors() {
  const int fd = open("/dev/null", O_RDONLY | O_CLOEXEC);
  if (fd >= 0) {
    close(fd);
    return false;
  }
  return errno == EMFILE || errno == ENFILE;
}

// One converter for each direction, opened once; the table is Microsoft's CP932. Loading
// it takes a descriptor: without one the run stops with ERR=67 (too many files), without
// memory with ERR=7.
iconv_t Converter(const char* to, const char* from) {
  iconv_t cd = iconv_open(to, from);
  if (cd != reinterpret_cast<iconv_t>(-1)) return cd;
  if (errno == ENOMEM) RaiseFatal(7);
  if (OutOfDescriptors()) RaiseFatal(67);
  throw std::runtime_error("iconv CP932 is missing");
}

// A converter that could not be opened is tried again at its next use.
iconv_t ToCp932() {
  static iconv_t cd = Converter("CP932", "UTF-8");
  return cd;
}

iconv_t FromCp932() {
  static iconv_t cd = Converter("UTF-8", "CP932");
  return cd;
}

// Both are opened at program start, when the process holds the fewest descriptors, so that
// a run that later uses up its descriptors can still convert every text, its error stop's
// too. A failure here comes again at the first use.
[[maybe_unused]] const bool openedAtStart = [] {
  try {
    ToCp932();
    FromCp932();
  } catch (...) {
  }
  return true;
}();

// Converts the whole input; false when any of it does not convert.
bool ConvertExactly(iconv_t cd, std::string_view in, std::string& out) {
  iconv(cd, nullptr, nullptr, nullptr, nullptr);
  out.clear();
  if (in.empty()) return true;
  std::array<char, 64> buffer;
  char* inPtr = const_cast<char*>(in.data());
  size_t inLeft = in.size();
  while (inLeft > 0) {
    char* outPtr = buffer.data();
    size_t outLeft = buffer.size();
    size_t done = iconv(cd, &inPtr, &inLeft, &outPtr, &outLeft);
    out.append(buffer.data(), static_cast<size_t>(outPtr - buffer.data()));
    if (done == static_cast<size_t>(-1) && errno != E2BIG) return false;
  }
  char* outPtr = buffer.data();
  size_t outLeft = buffer.size();
  if (iconv(cd, nullptr, nullptr, &outPtr, &outLeft) == static_cast<size_t>(-1)) return false;
  out.append(buffer.data(), static_cast<size_t>(outPtr - buffer.data()));
  return true;
}

}  // namespace

bool ConvertCp932(cp932::Direction direction, std::string_view in, std::string& out) {
  return ConvertExactly(direction == cp932::Direction::kToCp932 ? ToCp932() : FromCp932(), in, out);
}

namespace {

// The character set the environment's locale asks for, as nl_langinfo names it; with
// `outOfMemory` set when the locale could not be loaded for lack of memory. The program's
// own locale stays "C" (the window's title and every conversion go by their own rules), so
// the environment's is looked at apart.
std::string ReadLocaleCodeset(bool& outOfMemory) {
  errno = 0;
  locale_t locale = newlocale(LC_CTYPE_MASK, "", static_cast<locale_t>(0));
  outOfMemory = locale == static_cast<locale_t>(0) && errno == ENOMEM;
  if (locale == static_cast<locale_t>(0)) return "ANSI_X3.4-1968";
  std::string codeset = nl_langinfo_l(CODESET, locale);
  freelocale(locale);
  return codeset;
}

// The environment's locale as last looked at: the variables that choose it, its character
// set, and a converter from UTF-8 to that set. Loading a locale or a converter's table takes
// memory, comparing the variables does not: so both are loaded when the program starts and
// again only when the variables change, and a run that has used up its memory still writes
// its error stop's line in the locale's set.
struct LocaleCharset {
  static constexpr std::array<const char*, 3> kVariables = {"LC_ALL", "LC_CTYPE", "LANG"};
  std::array<std::optional<std::string>, 3> values;
  bool known = false;
  std::string codeset;
  iconv_t fromUtf8 = reinterpret_cast<iconv_t>(-1);  // none for UTF-8, or when it cannot open
};

std::mutex localeMutex;

// The locale as the environment now chooses it; localeMutex is held.
const LocaleCharset& CurrentLocale() {
  static LocaleCharset held;
  bool same = held.known;
  for (size_t i = 0; i < held.values.size() && same; ++i) {
    const char* value = std::getenv(LocaleCharset::kVariables[i]);
    const std::optional<std::string>& was = held.values[i];
    same = value == nullptr ? !was.has_value() : was.has_value() && *was == value;
  }
  if (same) return held;
  if (held.fromUtf8 != reinterpret_cast<iconv_t>(-1)) iconv_close(held.fromUtf8);
  held.fromUtf8 = reinterpret_cast<iconv_t>(-1);
  for (size_t i = 0; i < held.values.size(); ++i) {
    const char* value = std::getenv(LocaleCharset::kVariables[i]);
    held.values[i] = value == nullptr ? std::nullopt : std::optional<std::string>(value);
  }
  bool outOfMemory = false;
  held.codeset = ReadLocaleCodeset(outOfMemory);
  if (held.codeset != "UTF-8") {
    held.fromUtf8 = iconv_open((held.codeset + "//TRANSLIT").c_str(), "UTF-8");
    if (held.fromUtf8 == reinterpret_cast<iconv_t>(-1) && errno == ENOMEM) outOfMemory = true;
  }
  held.known = !outOfMemory;  // else looked at again at the next use
  return held;
}

[[maybe_unused]] const bool localeAtStart = [] {
  const std::lock_guard<std::mutex> lock(localeMutex);
  CurrentLocale();
  return true;
}();

}  // namespace

std::string LocaleCodeset() {
  const std::lock_guard<std::mutex> lock(localeMutex);
  return CurrentLocale().codeset;
}

std::string LocaleFromUtf8(std::string_view utf8) {
  const std::lock_guard<std::mutex> lock(localeMutex);
  const LocaleCharset& locale = CurrentLocale();
  if (locale.codeset == "UTF-8" || utf8.empty()) return std::string(utf8);
  iconv_t cd = locale.fromUtf8;
  if (cd == reinterpret_cast<iconv_t>(-1)) return std::string(utf8);
  iconv(cd, nullptr, nullptr, nullptr, nullptr);
  std::string out;
  char* in = const_cast<char*>(utf8.data());
  size_t inLeft = utf8.size();
  std::array<char, 256> buffer;
  while (inLeft > 0) {
    char* outPtr = buffer.data();
    size_t outLeft = buffer.size();
    const size_t done = iconv(cd, &in, &inLeft, &outPtr, &outLeft);
    out.append(buffer.data(), static_cast<size_t>(outPtr - buffer.data()));
    if (done == static_cast<size_t>(-1) && errno != E2BIG) {
      // A character with no form at all, even transliterated: "?" in its place.
      out.push_back('?');
      const size_t length = std::max<size_t>(Utf8SequenceLength(static_cast<unsigned char>(*in)), 1);
      in += std::min(length, inLeft);
      inLeft -= std::min(length, inLeft);
    }
  }
  return out;
}

}  // namespace velk
