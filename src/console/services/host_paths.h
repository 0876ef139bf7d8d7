// How the host spells its paths, for the lookup of host_files.cpp: what parts a path, where
// a path's root ends, whether a name is there. Each kind of host has its own.
#pragma once

#include <cstddef>
#include <string>

namespace velk {

// Whether the character parts a path: "/" everywhere, "\" on Windows too.
bool IsPathSeparator(char c);

// The length of the path's root, 0 for a relative path: "/" (1), and on Windows a drive
// ("Z:\" 3, "Z:" 2) or a server's share.
size_t PathRootLength(const std::string& path);

// Whether something has the name (a link itself, not its target): false only when
// nothing has it.
bool PathExists(const std::string& path);

}  // namespace velk
