#include "console/services/link_rule.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "console/services/escaped_text.h"
#include "console/services/host_files.h"
#include "console/services/run_end.h"

namespace velk {
namespace {

// The real path of an existing path, or nothing (errno tells why).
bool RealPath(const std::string& path, std::string& real) {
  char* resolved = realpath(path.c_str(), nullptr);
  if (resolved == nullptr) return false;
  real = resolved;
  std::free(resolved);
  return true;
}

// The text of the link itself, for a link that leads nowhere.
std::string LinkText(const std::string& path) {
  std::vector<char> text(PATH_MAX + 1);
  const ssize_t length = readlink(path.c_str(), text.data(), PATH_MAX);
  return length < 0 ? path : std::string(text.data(), static_cast<size_t>(length));
}

bool IsWithin(const std::string& path, const std::string& folder) {
  if (folder == "/") return true;
  return path.size() > folder.size() && path.compare(0, folder.size(), folder) == 0 &&
         path[folder.size()] == '/';
}

// A path as a shell word, quoted when it holds anything but plain name characters.
std::string ShellWord(const std::string& path) {
  const char* plain = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789._/+-,:@%=";
  if (!path.empty() && path.find_first_not_of(plain) == std::string::npos) return path;
  std::string quoted = "'";
  for (char byte : path) quoted += byte == '\'' ? std::string("'\\''") : std::string(1, byte);
  return quoted + "'";
}

[[noreturn]] void Refuse(const std::string& link, const std::string& why) {
  std::fprintf(stderr, "velk: %s is a symbolic link to %s\n", EscapeControls(link).c_str(),
               EscapeControls(why).c_str());
  RaiseFatal(75);
}

}  // namespace

std::string FollowLinkInItsFolder(const std::string& path) {
  struct stat info;
  if (lstat(path.c_str(), &info) != 0 || !S_ISLNK(info.st_mode)) return path;
  std::string target, folder;
  if (!RealPath(path, target)) {
    const std::string reason = std::strerror(errno);
    Refuse(path, LinkText(path) + ", which cannot be followed (" + reason + ")");
  }
  if (stat(target.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) {
    Refuse(path, target + ", which is not a regular file: velk reads and saves a character "
                          "only in a regular file");
  }
  if (!RealPath(DirectoryOf(path), folder) || !IsWithin(target, folder)) {
    Refuse(path, target + ", outside the link's folder: velk saves the character after "
                          "every won battle and writes through a link only to a file in the "
                          "link's folder or below it; to play this character, copy the file "
                          "in place of the link: cp --remove-destination " +
                          ShellWord(target) + " " + ShellWord(path));
  }
  return target;
}

}  // namespace velk
