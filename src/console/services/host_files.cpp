#include "console/services/host_files.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <string>
#include <vector>

#include "console/services/encoding.h"
#include "console/services/host_paths.h"
#include "console/services/run_end.h"

namespace velk {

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

namespace {

// The same for two Shift_JIS texts: the byte after a lead byte is half of its character,
// never a letter (0x83 0x41 is ア, 0x83 0x61 another character).
bool SameCharactersIgnoringAsciiCase(const std::string& a, const std::string& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    const unsigned char x = static_cast<unsigned char>(a[i]);
    if (IsLeadByte(x) && i + 1 < a.size()) {
      if (a.compare(i, 2, b, i, 2) != 0) return false;
      ++i;
    } else if (!SameIgnoringAsciiCase(a.substr(i, 1), b.substr(i, 1))) {
      return false;
    }
  }
  return true;
}

// A path's parts between its separators; an absolute path starts with an empty part.
std::vector<std::string> PartsOf(const std::string& path) {
  std::vector<std::string> parts;
  size_t start = 0;
  while (start <= path.size()) {
    size_t slash = start;
    while (slash < path.size() && !IsPathSeparator(path[slash])) ++slash;
    parts.push_back(path.substr(start, slash - start));
    start = slash + 1;
  }
  return parts;
}

// A name in the folder ("" for the root of a POSIX path, "Z:" for a drive's root).
std::string InFolder(const std::string& folder, const std::string& name) {
  return folder + "/" + name;
}

// Each part of a path, converted.
template <typename Convert>
std::string EachPart(const std::string& path, Convert convert) {
  std::string out;
  for (const std::string& part : PartsOf(path)) {
    out += convert(part);
    out += '/';
  }
  out.pop_back();
  return out;
}

std::string Cp932OfHostPart(const std::string& part) {
  return IsUtf8(part) ? Cp932FromUtf8(part) : part;
}

// How the parts of a looked-up path are named: by the run (Shift_JIS) or by the host.
enum class Naming { kCp932, kHost };

// The names on disk that are exactly this part, in the order they are tried.
std::vector<std::string> ExactForms(const std::string& part, Naming naming) {
  if (naming == Naming::kHost) return {part};
  const std::string utf8 = Utf8FromCp932(part);
  if (utf8 == part) return {part};
  return {utf8, part};
}

// The first of the forms that is in the folder ("" for the root), or "".
std::string ExactOnDisk(const std::string& folder, const std::vector<std::string>& forms) {
  for (const std::string& form : forms) {
    if (PathExists(InFolder(folder, form))) return form;
  }
  return "";
}

// The folder's name whose Shift_JIS reading is the part whatever its ASCII case, the first
// in byte order; "" when there is none, with errno set when the folder cannot be read.
std::string ReadingOnDisk(const std::string& folder, const std::string& reading, bool& unreadable) {
  std::vector<std::string> names;
  std::string first;
  unreadable = !ReadFolder(folder.empty() || folder.back() == ':' ? folder + "/" : folder, names);
  for (const std::string& name : names) {
    if ((first.empty() || name < first) &&
        SameCharactersIgnoringAsciiCase(Cp932OfHostPart(name), reading)) {
      first = name;
    }
  }
  if (first.empty()) return "";
  // Two names may read alike (a UTF-8 name and its Shift_JIS bytes): the one the reading
  // names exactly is taken, so that looking the found name up again finds the same file.
  const std::string exact = ExactOnDisk(folder, ExactForms(Cp932OfHostPart(first), Naming::kCp932));
  return exact.empty() ? first : exact;
}

// A path looked up part by part, exactly and then by reading (LookUpExisting); or, with
// `exactOnly`, exactly alone, a part that is not there taking its first form.
int LookUp(const std::string& path, Naming naming, bool exactOnly, std::string& found) {
  found.clear();
  if (path.empty()) return 53;
  // The root as given ("/" is the empty part before the first separator), the parts after it.
  size_t root = PathRootLength(path);
  if (root > 0 && IsPathSeparator(path[root - 1])) --root;
  const std::vector<std::string> parts = PartsOf(path.substr(root));
  found = root > 0 ? path.substr(0, root) : std::string(IsPathSeparator(path[0]) ? "" : ".");
  bool missing = false;
  for (size_t i = 0; i < parts.size(); ++i) {
    const std::string& part = parts[i];
    if (part.empty() || part == ".") continue;  // the root of an absolute path, or "a//b"
    const std::vector<std::string> forms = ExactForms(part, naming);
    std::string name = missing ? "" : ExactOnDisk(found, forms);
    if (name.empty() && exactOnly) {
      missing = true;
      name = forms.front();
    } else if (name.empty()) {
      const std::string reading = naming == Naming::kHost ? Cp932OfHostPart(part) : part;
      bool unreadable;
      name = ReadingOnDisk(found, reading, unreadable);
      if (name.empty() && unreadable && (errno == ENOENT || errno == ENOTDIR)) return 76;
      if (name.empty()) return i + 1 == parts.size() ? 53 : 76;
    }
    found = InFolder(found, name);
  }
  // The name as given, with its parts replaced by the names found.
  if (root == 0 && !IsPathSeparator(path[0]) && found.rfind("./", 0) == 0) found.erase(0, 2);
  return 0;
}

}  // namespace

bool HasExtension(const std::string& name, const std::string& extension) {
  const size_t point = name.rfind('.');
  return point != std::string::npos && SameIgnoringAsciiCase(name.substr(point + 1), extension);
}

std::vector<std::string> FilesWithExtension(const std::string& extension) {
  std::vector<std::string> names, files;
  ReadFolder(".", names);
  for (const std::string& name : names) {
    struct stat info;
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

std::string Cp932OfHostName(const std::string& hostName) {
  return EachPart(hostName, Cp932OfHostPart);
}

std::string Utf8OfHostName(const std::string& hostName) {
  return EachPart(
      hostName, [](const std::string& part) { return IsUtf8(part) ? part : Utf8FromCp932(part); });
}

std::string HostPath(const std::string& cp932Name) {
  std::string found;
  LookUp(cp932Name, Naming::kCp932, true, found);
  return found;
}

int LookUpExisting(const std::string& cp932Name, std::string& found) {
  return LookUp(cp932Name, Naming::kCp932, false, found);
}

int LookUpHostPath(const std::string& hostPath, std::string& found) {
  return LookUp(hostPath, Naming::kHost, false, found);
}

std::string FindExisting(const std::string& cp932Name) {
  std::string found;
  if (int error = LookUpExisting(cp932Name, found)) RaiseFatal(error);
  return found;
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

int WriteErrorNumber(int errorNumber) {
  switch (errorNumber) {
    case ENOSPC:
#ifdef EDQUOT  // not in every C library (MinGW's)
    case EDQUOT:
#endif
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
