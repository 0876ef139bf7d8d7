/*
 * Leads from a CP932 file name to a host path, and from host failures to the program's error
 * numbers. A name is checked as CP932 bytes by CheckFileName, converted by HostPath, and then
 * matched against the folders by LookUpExisting. That lookup returns its error number, while
 * FindExisting raises it. The two errno tables only translate, which leaves the raising to their
 * callers.
 */
#include "console/host_files.h"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <vector>

#include "console/encoding.h"
#include "console/run_end.h"
#include "console/text_screen.h"

namespace velk {
namespace {

// Only a to z are folded, whatever the locale. Bytes from 0x80 up must match exactly, so UTF-8
// characters are never altered.
bool SameIgnoringAsciiCase(const std::string& a, const std::string& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    unsigned char x = static_cast<unsigned char>(a[i]), y = static_cast<unsigned char>(b[i]);
    if (x >= 'a' && x <= 'z') x = static_cast<unsigned char>(x - 32);
    if (y >= 'a' && y <= 'z') y = static_cast<unsigned char>(y - 32);
    if (x != y) return false;
  }
  return true;
}

bool Exists(const std::string& path) {
  struct stat info;
  // Only ENOENT means absent. A dangling link, or a path that fails for another reason such as
  // ENOTDIR, counts as present, so that opening it later reports the real cause.
  return lstat(path.c_str(), &info) == 0 || errno != ENOENT;
}

}  // namespace

bool HasExtension(const std::string& name, const std::string& extension) {
  const size_t point = name.rfind('.');
  // "a.b.DAT" has the extension "DAT"; a name without a point matches nothing, not even an empty
  // extension.
  return point != std::string::npos && SameIgnoringAsciiCase(name.substr(point + 1), extension);
}

bool ReadFolder(const std::string& folder, std::vector<std::string>& names) {
  names.clear();
  DIR* dir = opendir(folder.c_str());
  if (dir == nullptr) return false;
  while (dirent* entry = readdir(dir)) names.emplace_back(entry->d_name);
  const int savedErrno = errno;
  closedir(dir);
  errno = savedErrno;
  return true;
}

std::vector<std::string> FilesWithExtension(const std::string& extension) {
  std::vector<std::string> names, files;
  // An unreadable folder leaves the names empty, and so the result.
  ReadFolder(".", names);
  for (const std::string& name : names) {
    struct stat info;
    // stat follows links, so a link to a regular file is listed too.
    if (HasExtension(name, extension) && stat(name.c_str(), &info) == 0 && S_ISREG(info.st_mode)) {
      files.push_back(name);
    }
  }
  std::sort(files.begin(), files.end());
  return files;
}

void CheckFileName(const std::string& name) {
  for (size_t i = 0; i < name.size(); ++i) {
    unsigned char byte = static_cast<unsigned char>(name[i]);
    // The trail byte must be skipped: it can be 0x7C, which alone would be "|". A lead byte at the
    // very end is checked as a single byte.
    if (IsLeadByte(byte) && i + 1 < name.size()) {
      ++i;
      continue;
    }
    if (byte < 0x20 || byte == '*' || byte == '?' || byte == '"' || byte == '<' || byte == '>' ||
        byte == '|') {
      RaiseFatal(64);
    }
  }
}

std::optional<std::string> RealPath(const std::string& path) {
  char* real = realpath(path.c_str(), nullptr);
  if (real == nullptr) return std::nullopt;
  std::string out = real;
  std::free(real);
  return out;
}

std::string HostPath(const std::string& cp932Name) { return Utf8FromCp932(cp932Name); }

int LookUpExisting(const std::string& path, std::string& found) {
  if (path.empty()) return 53;
  if (Exists(path)) {
    found = path;
    return 0;
  }
  std::vector<std::string> parts;
  size_t start = 0;
  // The "<=" keeps the empty part after a final slash: "DATA/" gives "DATA" and "", so DATA is not
  // the last part and its absence gives 76.
  while (start <= path.size()) {
    size_t slash = path.find('/', start);
    if (slash == std::string::npos) slash = path.size();
    parts.push_back(path.substr(start, slash - start));
    start = slash + 1;
  }
  found.clear();
  // An absolute path starts from an empty string, since each part brings its own slash. For
  // "data/a.txt" with DATA/A.TXT on disk, found goes from "." to "./DATA" to "./DATA/A.TXT", and
  // loses its "./" at the end.
  if (path[0] != '/') found.push_back('.');
  for (size_t i = 0; i < parts.size(); ++i) {
    const bool last = i + 1 == parts.size();
    const std::string& part = parts[i];
    if (part.empty() && i == 0) continue;  // the root of an absolute path
    if (part.empty() || part == ".") continue;
    std::string candidate = found + "/" + part;
    if (Exists(candidate)) {
      found = candidate;
      continue;
    }
    std::vector<std::string> names, matches;
    if (ReadFolder(found.empty() ? "/" : found, names)) {
      for (const std::string& name : names) {
        if (SameIgnoringAsciiCase(name, part)) matches.push_back(name);
      }
    } else if (errno == ENOENT || errno == ENOTDIR) {
      return 76;
    }
    // A folder that cannot be read for another reason, such as missing permission, also ends here,
    // as one without a match.
    if (matches.empty()) return last ? 53 : 76;
    // Folder order is arbitrary; sorting makes the choice repeatable, with "SAVE.DAT" before
    // "save.dat".
    std::sort(matches.begin(), matches.end());
    found += "/" + matches.front();
  }
  // The name as given, with its parts replaced by the names found.
  if (path[0] != '/' && found.rfind("./", 0) == 0) found.erase(0, 2);
  return 0;
}

std::string FindExisting(const std::string& path) {
  std::string found;
  if (int error = LookUpExisting(path, found)) RaiseFatal(error);
  return found;
}

std::string DirectoryOf(const std::string& path) {
  const size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

int ReadErrorNumber(int errorNumber) {
  switch (errorNumber) {
    case ENOENT:
      return 53;
    case ENOTDIR:
      return 76;
    case EISDIR:
    case EACCES:
    case EPERM:
    case ELOOP:
      return 75;
    case EMFILE:
    case ENFILE:
      return 67;
    case ENAMETOOLONG:
      return 64;
    case ENOMEM:
      return 7;
    default:
      return 72;
  }
}

// The same errno can give another number than in reading: EACCES is 70 here and 75 there, ENOENT
// 76 here and 53 there.
int WriteErrorNumber(int errorNumber) {
  switch (errorNumber) {
    case ENOSPC:
    case EDQUOT:
    case EFBIG:
      return 61;
    case EROFS:
    case EACCES:
    case EPERM:
    case ETXTBSY:
      return 70;
    case ENOENT:
    case ENOTDIR:
      return 76;
    case EISDIR:
    case ELOOP:  // a symbolic link where the file itself was opened
      return 75;
    case EMFILE:
    case ENFILE:
      return 67;
    case ENAMETOOLONG:
      return 64;
    case ENOMEM:
      return 7;
    default:
      return 72;
  }
}

}  // namespace velk
