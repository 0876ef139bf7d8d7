// The locale's character set on a POSIX host, and velk's messages in it (iconv).
#include "console/services/encoding.h"

#include <iconv.h>
#include <langinfo.h>
#include <locale.h>
#include <sys/stat.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <optional>


namespace velk {

namespace {

// The locale name the environment gives the character classes: the first of LC_ALL,
// LC_CTYPE and LANG that is set and not empty, as setlocale takes it; none for "C".
const char* CharacterLocaleName() {
  for (const char* variable : {"LC_ALL", "LC_CTYPE", "LANG"}) {
    const char* value = std::getenv(variable);
    if (value != nullptr && *value != '\0') return value;
  }
  return nullptr;
}

// The character set of the locales whose set is known without loading them (loading one
// reads the alias list, maps its tables and opens the converters' cache: a tenth of a
// millisecond at every start): "C" and "POSIX" are ASCII, built into the C library, and
// C.UTF-8 is UTF-8 wherever it is installed, in the system's locale folder (LOCPATH, which
// can hold another C.UTF-8, left to the C library). Nothing for any other locale.
std::optional<std::string> KnownCodeset() {
  const char* name = CharacterLocaleName();
  if (name == nullptr || std::strcmp(name, "C") == 0 || std::strcmp(name, "POSIX") == 0) {
    return "ANSI_X3.4-1968";
  }
  const bool cUtf8 = std::strcmp(name, "C.UTF-8") == 0 || std::strcmp(name, "C.utf8") == 0;
  const char* folder = std::getenv("LOCPATH");
  struct stat facts;
  if (cUtf8 && (folder == nullptr || *folder == '\0') &&
      stat("/usr/lib/locale/C.utf8/LC_CTYPE", &facts) == 0 && S_ISREG(facts.st_mode)) {
    return "UTF-8";
  }
  return std::nullopt;
}

// The character set the environment's locale asks for, as nl_langinfo names it; with
// `outOfMemory` set when the locale could not be loaded for lack of memory. The program's
// own locale stays "C" (the window's title and every conversion go by their own rules), so
// the environment's is looked at apart.
std::string ReadLocaleCodeset(bool& outOfMemory) {
  outOfMemory = false;
  if (std::optional<std::string> known = KnownCodeset()) return *known;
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
