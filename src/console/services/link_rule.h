// Where velk follows a symbolic link: a character file is read and then written back after
// every won battle, so a link named as one is followed only to a regular file in the link's
// own folder or below it. A link to anywhere else (a file shipped in a quest archive as a
// link to /etc/passwd, say) would have velk overwrite that file with a character.
#pragma once

#include <string>

namespace velk {

// The path to read or write for a host path: the path itself when it is no symbolic link,
// the real path of its target when it is a link to a regular file in the link's folder or
// below it. Any other link: one line on stderr that names where it leads and how to play
// the file instead, then ERR=75.
std::string FollowLinkInItsFolder(const std::string& hostPath);

}  // namespace velk
