// Links on Windows: velk.exe reads and writes the path it is given. A symbolic link there
// needs rights a player seldom has, and a quest archive unpacked on Windows holds none.
#include "console/services/link_rule.h"

#include <string>

namespace velk {

std::string FollowLinkInItsFolder(const std::string& hostPath) { return hostPath; }

}  // namespace velk
