#include "console/services/messages.h"

#include <unistd.h>

#include <cerrno>
#include <clocale>
#include <cstdio>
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
#endif

}  // namespace

void StartMessages() {
#if VELK_HAVE_CATALOGS
  // Only the messages' category follows the environment: the program's own locale stays
  // "C" for everything else (numbers, character classes), whose rules are the game's.
  std::setlocale(LC_MESSAGES, "");
  // A build tree compiles its catalogs into locale/ beside the program (make play and the
  // tests run velk from there); an installed velk has them where it was installed.
  std::string folder = ProgramFolder() + "/locale";
  if (ProgramFolder().empty() || !IsFolder(folder)) folder = VELK_LOCALEDIR;
  bindtextdomain(kDomain, folder.c_str());
  bind_textdomain_codeset(kDomain, "UTF-8");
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

}  // namespace velk
