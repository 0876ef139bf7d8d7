/*
 * Decides which file a path stands for when the path may be a symbolic link. A path that is no
 * link comes back unchanged; a link is resolved to its end, and the target must be a regular file
 * in the link's real folder or below it. Anything else ends the run with a message on stderr and
 * fatal error 75, so a caller that gets a path back needs no failure check.
 */
#include "console/services/link_rule.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "console/services/encoding.h"
#include "console/services/escaped_text.h"
#include "console/services/host_files.h"
#include "console/services/messages.h"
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
  // readlink writes no end mark, so the returned length bounds the text; when it fails, the path
  // itself is shown.
  const ssize_t length = readlink(path.c_str(), text.data(), PATH_MAX);
  return length < 0 ? path : std::string(text.data(), static_cast<size_t>(length));
}

// Both must be real paths. The byte after the folder's name must be "/": "/a/bc" starts with
// "/a/b" but is not within it. The root needs its own case, as in "/etc" the byte after "/" is
// "e".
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
  // A single quote cannot stand inside single quotes, so each one closes them, adds an escaped
  // quote and opens them again: it's becomes 'it'\''s'.
  for (char byte : path) quoted += byte == '\'' ? std::string("'\\''") : std::string(1, byte);
  return quoted + "'";
}

// Says the whole line (a message whose first value is the link) and stops the run.
[[noreturn]] void Refuse(const std::string& line) {
  std::fputs(LocaleFromUtf8(line).c_str(), stderr);
  RaiseFatal(75);
}

}  // namespace

std::string FollowLinkInItsFolder(const std::string& path) {
  struct stat info;
  if (lstat(path.c_str(), &info) != 0 || !S_ISLNK(info.st_mode)) return path;
  std::string target, folder;
  if (!RealPath(path, target)) {
    // Taken before LinkText, whose readlink may change errno.
    const std::string reason = std::strerror(errno);
    Refuse(FormatText(_("velk: %s is a symbolic link to %s, which cannot be followed (%s)\n"),
                      EscapeControls(path).c_str(), EscapeControls(LinkText(path)).c_str(),
                      reason.c_str()));
  }
  if (stat(target.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) {
    Refuse(FormatText(_("velk: %s is a symbolic link to %s, which is not a regular file: velk "
                        "reads and saves a character only in a regular file\n"),
                      EscapeControls(path).c_str(), EscapeControls(target).c_str()));
  }
  // The folder is resolved too, since the target is a real path: a relative folder, or one reached
  // through a link, would not match its start.
  if (!RealPath(DirectoryOf(path), folder) || !IsWithin(target, folder)) {
    // With --remove-destination cp takes the link away first; otherwise it would follow the link
    // back to the source.
    const std::string copy = "cp --remove-destination " + ShellWord(target) + " " + ShellWord(path);
    Refuse(FormatText(_("velk: %s is a symbolic link to %s, outside the link's folder: velk "
                        "saves the character after every won battle and writes through a link "
                        "only to a file in the link's folder or below it; to play this "
                        "character, copy the file in place of the link: %s\n"),
                      EscapeControls(path).c_str(), EscapeControls(target).c_str(),
                      EscapeControls(copy).c_str()));
  }
  // The caller gets the target's real path, so a save that renames over it replaces the target and
  // leaves the link.
  return target;
}

}  // namespace velk
