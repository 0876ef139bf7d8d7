#include "console/services/messages.h"

#include <unistd.h>

#include <cerrno>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#if defined(__EMSCRIPTEN__)
#define VELK_HAVE_CATALOGS 0
#else
#define VELK_HAVE_CATALOGS 1
#include <libintl.h>
#include <sys/stat.h>
#endif

namespace velk {
namespace {

#if VELK_HAVE_CATALOGS
constexpr const char* kDomain = "velk";

// The folder the program itself is in, from /proc/self/exe; empty where that cannot be read.
std::string ProgramFolder() {
  std::vector<char> path(4096);
  const ssize_t length = readlink("/proc/self/exe", path.data(), path.size() - 1);
  if (length <= 0) return {};
  std::string program(path.data(), static_cast<size_t>(length));
  const size_t slash = program.rfind('/');
  return slash == std::string::npos ? std::string() : program.substr(0, slash);
}

bool IsFolder(const std::string& path) {
  struct stat facts;
  return stat(path.c_str(), &facts) == 0 && S_ISDIR(facts.st_mode);
}

bool IsSet(const char* value) { return value != nullptr && *value != '\0'; }

// Whether the environment can name a catalog for the messages. The messages' locale is the
// first of LC_ALL, LC_MESSAGES and LANG that is set; under "C" or "POSIX" (or none) gettext
// gives every message its English and passes over LANGUAGE, and C.UTF-8 has no catalog of
// its own, only LANGUAGE's. Where it cannot, the messages' locale stays "C": nothing is
// loaded or looked up, at start or at any message.
bool MessagesCanBeTranslated() {
  const char* name = nullptr;
  for (const char* variable : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
    name = std::getenv(variable);
    if (IsSet(name)) break;
  }
  if (!IsSet(name)) return false;
  const std::string locale = name;
  if (locale == "C" || locale == "POSIX") return false;
  if (locale == "C.UTF-8" || locale == "C.utf8") return IsSet(std::getenv("LANGUAGE"));
  return true;
}
#endif

}  // namespace

void StartMessages() {
#if VELK_HAVE_CATALOGS
  // Only the messages' category follows the environment: the program's own locale stays
  // "C" for everything else (numbers, character classes), whose rules are the game's.
  if (!MessagesCanBeTranslated()) {
    std::setlocale(LC_MESSAGES, "C");
    return;
  }
  std::setlocale(LC_MESSAGES, "");
  // A build tree compiles its catalogs into locale/ beside the program (make play and the
  // tests run velk from there); an installed velk has them where it was installed.
  std::string folder = ProgramFolder() + "/locale";
  if (ProgramFolder().empty() || !IsFolder(folder)) folder = VELK_LOCALEDIR;
  bindtextdomain(kDomain, folder.c_str());
  bind_textdomain_codeset(kDomain, "UTF-8");
  // The C library's own messages (strerror's reasons, which velk's messages quote) in UTF-8
  // too: in the "C" character set of the rest of the locale, Japanese would come as "?".
  bind_textdomain_codeset("libc", "UTF-8");
  textdomain(kDomain);
#endif
}

const char* Translated(const char* english) {
#if VELK_HAVE_CATALOGS
  const int saved = errno;  // gettext may set it; a caller reporting errno keeps its own
  const char* said = dgettext(kDomain, english);
  errno = saved;
  return said;
#else
  return english;
#endif
}

const char* TranslatedPlural(const char* one, const char* many, unsigned long count) {
#if VELK_HAVE_CATALOGS
  const int saved = errno;
  const char* said = dngettext(kDomain, one, many, count);
  errno = saved;
  return said;
#else
  return count == 1 ? one : many;
#endif
}

// The "C" locale's messages are the untranslated ones, and under it gettext passes over
// LANGUAGE too.
EnglishMessages::EnglishMessages() {
#if VELK_HAVE_CATALOGS
  if (const char* now = std::setlocale(LC_MESSAGES, nullptr)) was_ = now;
  std::setlocale(LC_MESSAGES, "C");
#endif
}

EnglishMessages::~EnglishMessages() {
#if VELK_HAVE_CATALOGS
  if (!was_.empty()) std::setlocale(LC_MESSAGES, was_.c_str());
#endif
}

}  // namespace velk
