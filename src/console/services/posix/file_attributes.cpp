#include "console/services/file_attributes.h"

#include <sys/xattr.h>

#include <algorithm>
#include <cerrno>
#include <string>
#include <vector>

namespace velk {
namespace {

// The names of the file's extended attributes; false when they cannot be listed. A file
// system without them has none.
bool NamesOf(int fd, std::vector<std::string>& names) {
  names.clear();
  const ssize_t size = flistxattr(fd, nullptr, 0);
  if (size < 0) return errno == ENOTSUP;
  std::vector<char> list(static_cast<size_t>(size));
  const ssize_t got = flistxattr(fd, list.data(), list.size());
  if (got < 0) return false;
  for (size_t start = 0; start < static_cast<size_t>(got);) {
    names.emplace_back(list.data() + start);
    start += names.back().size() + 1;
  }
  return true;
}

bool ValueOf(int fd, const std::string& name, std::string& value) {
  const ssize_t size = fgetxattr(fd, name.c_str(), nullptr, 0);
  if (size < 0) return false;
  value.resize(static_cast<size_t>(size));
  const ssize_t got = fgetxattr(fd, name.c_str(), value.data(), value.size());
  if (got < 0) return false;
  value.resize(static_cast<size_t>(got));
  return true;
}

}  // namespace

bool CopyExtendedAttributes(int from, int to) {
  std::vector<std::string> wanted, present;
  if (!NamesOf(from, wanted) || !NamesOf(to, present)) return false;
  for (const std::string& name : present) {
    const bool keep = std::find(wanted.begin(), wanted.end(), name) != wanted.end();
    if (!keep && fremovexattr(to, name.c_str()) != 0) return false;
  }
  for (const std::string& name : wanted) {
    std::string value, already;
    if (!ValueOf(from, name, value)) return false;
    // A label the new file has already (a security label given by the folder) stays.
    if (ValueOf(to, name, already) && already == value) continue;
    if (fsetxattr(to, name.c_str(), value.data(), value.size(), 0) != 0) return false;
  }
  return true;
}

}  // namespace velk
